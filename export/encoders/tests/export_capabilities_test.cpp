#include "export/encoders/export_capabilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace rhv::exporting {
namespace {

// A probe answering from tables, recording what it was asked.
struct TableProbe {
  std::map<ExportVideoCodec, std::string> video = {{1, "libx264"}, {2, "libx265"}, {3, "prores_ks"},
                                                   {4, "dnxhd"},   {5, "ffv1"},    {21, "gif"}};
  std::map<ExportAudioCodec, std::string> audio = {{1, "aac"}, {2, "pcm_s16le"}};
  std::set<std::pair<ExportContainer, ExportVideoCodec>> rejectedVideo;
  std::set<std::pair<ExportContainer, ExportAudioCodec>> rejectedAudio;
  std::vector<ExportVideoCodec> videoAsked;
  std::vector<ExportVideoCodec> hardwareAsked;

  EncoderProbe Probe() {
    EncoderProbe probe;
    probe.videoEncoder = [this](ExportVideoCodec codec) {
      videoAsked.push_back(codec);
      auto it = video.find(codec);
      return it == video.end() ? std::string() : it->second;
    };
    probe.audioEncoder = [this](ExportAudioCodec codec) {
      auto it = audio.find(codec);
      return it == audio.end() ? std::string() : it->second;
    };
    probe.containerAcceptsVideo = [this](ExportContainer c, ExportVideoCodec v) {
      return !rejectedVideo.contains({c, v});
    };
    probe.containerAcceptsAudio = [this](ExportContainer c, ExportAudioCodec a) {
      return !rejectedAudio.contains({c, a});
    };
    probe.hardwareEncoder = [this](ExportVideoCodec codec) {
      hardwareAsked.push_back(codec);
      HardwareEncoderAnswer answer;
      answer.supported = codec == 1 || codec == 2;
      answer.available = false;
      answer.reason = u"This format has no hardware encoder path.";
      return answer;
    };
    probe.environmentKey = [] { return std::u16string(u"Software Adapter|ffmpeg 5.1"); };
    return probe;
  }
};

TEST(ExportCapabilitiesTest, EveryFormatAvailableWhenTheBuildHasEverything) {
  TableProbe table;
  const ExportCapabilities caps = BuildExportCapabilities(table.Probe());
  EXPECT_TRUE(caps.probed);
  EXPECT_GE(caps.probeMilliseconds, 0.0);
  EXPECT_EQ(caps.environmentKey, u"Software Adapter|ffmpeg 5.1");
  ASSERT_EQ(caps.entries.size(), ExportFormats().size());
  for (std::size_t i = 0; i < caps.entries.size(); ++i) {
    const FormatCapability& entry = caps.entries[i];
    EXPECT_EQ(entry.formatId, ExportFormats()[i].id);
    EXPECT_EQ(entry.availability, FormatAvailability::kAvailable) << entry.formatId;
    EXPECT_TRUE(entry.message.empty());
    EXPECT_TRUE(entry.hardwareReason.empty() == (ExportFormats()[i].videoCodec == 0))
        << entry.formatId;
  }
  EXPECT_EQ(caps.OfferedEntries().size(), caps.entries.size());
  EXPECT_EQ(caps.FindEntry("hevc-mp4")->videoEncoder, "libx265");
  EXPECT_TRUE(caps.FindEntry("hevc-mp4")->hardwareSupported);
  EXPECT_EQ(caps.FindEntry("HEVC-MP4"), nullptr);
  EXPECT_EQ(caps.FindEntryForVideoCodec(21)->formatId, "gif");
  EXPECT_EQ(caps.FindEntryForVideoCodec(0), nullptr);
  EXPECT_EQ(caps.FindEntryForVideoCodec(7), nullptr);
  // Audio-only formats ask for neither a video encoder nor a hardware answer.
  const std::set<ExportVideoCodec> asked(table.videoAsked.begin(), table.videoAsked.end());
  EXPECT_FALSE(asked.contains(0));
  EXPECT_EQ(table.hardwareAsked.size(), 6u);
}

TEST(ExportCapabilitiesTest, EachReasonAFormatIsNotOffered) {
  struct Case {
    const char* formatId;
    std::function<void(TableProbe&)> change;
    FormatAvailability availability;
    std::u16string message;
    std::size_t notOffered = 1;
  };
  const std::vector<Case> cases = {
      {"hevc-mp4", [](TableProbe& t) { t.video.erase(2); }, FormatAvailability::kNoVideoEncoder,
       u"HEVC MP4 is not in this build of FFmpeg. Choose another format."},
      {"aac", [](TableProbe& t) { t.audio.erase(1); }, FormatAvailability::kNoAudioEncoder,
       u"AAC Audio has no audio encoder in this build of FFmpeg. Choose another format.", 3},
      {"dnxhr-mxf",
       [](TableProbe& t) {
         t.rejectedVideo.insert({2, 4});
       },
       FormatAvailability::kContainerRejectsVideo,
       u"DNxHR MXF cannot be written to this container. Choose another format."},
      {"wav",
       [](TableProbe& t) {
         t.rejectedAudio.insert({4, 2});
       },
       FormatAvailability::kContainerRejectsAudio,
       u"WAV Audio cannot carry its audio in this container. Choose another format."},
      // The first reason wins.
      {"h264-mp4",
       [](TableProbe& t) {
         t.video.erase(1);
         t.audio.erase(1);
       },
       FormatAvailability::kNoVideoEncoder,
       u"H.264 MP4 is not in this build of FFmpeg. Choose another format.", 3},
  };
  for (const Case& c : cases) {
    TableProbe table;
    c.change(table);
    const ExportCapabilities caps = BuildExportCapabilities(table.Probe());
    const FormatCapability* entry = caps.FindEntry(c.formatId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->availability, c.availability) << c.formatId;
    EXPECT_EQ(entry->message, c.message) << c.formatId;
    EXPECT_EQ(caps.OfferedEntries().size(), caps.entries.size() - c.notOffered) << c.formatId;
  }
  // A format without a video encoder is not asked about hardware.
  TableProbe table;
  table.video.erase(2);
  const ExportCapabilities caps = BuildExportCapabilities(table.Probe());
  EXPECT_EQ(std::count(table.hardwareAsked.begin(), table.hardwareAsked.end(), 2), 0);
  EXPECT_FALSE(caps.FindEntry("hevc-mp4")->hardwareSupported);
}

TEST(ExportCapabilitiesTest, AProbeWithAMemberMissingProbesNothing) {
  for (int missing = 0; missing < 6; ++missing) {
    TableProbe table;
    EncoderProbe probe = table.Probe();
    switch (missing) {
      case 0:
        probe.videoEncoder = nullptr;
        break;
      case 1:
        probe.audioEncoder = nullptr;
        break;
      case 2:
        probe.containerAcceptsVideo = nullptr;
        break;
      case 3:
        probe.containerAcceptsAudio = nullptr;
        break;
      case 4:
        probe.hardwareEncoder = nullptr;
        break;
      default:
        probe.environmentKey = nullptr;
        break;
    }
    const ExportCapabilities caps = BuildExportCapabilities(probe);
    EXPECT_FALSE(caps.probed) << missing;
    EXPECT_TRUE(caps.entries.empty()) << missing;
    EXPECT_TRUE(caps.environmentKey.empty()) << missing;
    EXPECT_TRUE(table.videoAsked.empty()) << missing;
  }
}

TEST(ExportCapabilitiesTest, AvailabilityNames) {
  const std::pair<int, std::string_view> names[] = {{0, "available"},
                                                    {1, "held"},
                                                    {2, "unprobed"},
                                                    {3, "no_video_encoder"},
                                                    {4, "no_audio_encoder"},
                                                    {5, "container_rejects_video"},
                                                    {6, "container_rejects_audio"},
                                                    {7, "unprobed"},
                                                    {-1, "unprobed"}};
  for (const auto& [value, name] : names) {
    EXPECT_EQ(FormatAvailabilityName(static_cast<FormatAvailability>(value)), name) << value;
  }
}

// Readers keep the snapshot they took while installs replace it from another thread.
TEST(ExportCapabilitiesTest, SnapshotsStayWholeWhileReplaced) {
  ExportCapabilityRegistry registry;
  EXPECT_EQ(registry.Snapshot(), nullptr);
  TableProbe table;
  const ExportCapabilities built = BuildExportCapabilities(table.Probe());
  registry.Install(built);
  const auto first = registry.Snapshot();
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      ExportCapabilities next = built;
      next.environmentKey = u"key " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
      registry.Install(std::move(next));
    }
    stop = true;
  });
  while (!stop) {
    const auto snapshot = registry.Snapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->entries.size(), ExportFormats().size());
  }
  writer.join();
  EXPECT_EQ(first->environmentKey, u"Software Adapter|ffmpeg 5.1");
  EXPECT_EQ(registry.EnvironmentKey(), registry.Snapshot()->environmentKey);
}

TEST(ExportCapabilitiesTest, TheProcessRegistryIsOne) {
  EXPECT_EQ(&ExportCapabilities::Instance(), &ExportCapabilities::Instance());
  TableProbe table;
  ExportCapabilities::Install(BuildExportCapabilities(table.Probe()));
  ASSERT_NE(ExportCapabilities::Snapshot(), nullptr);
  EXPECT_TRUE(ExportCapabilities::Snapshot()->probed);
}

}  // namespace
}  // namespace rhv::exporting
