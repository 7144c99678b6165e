#include "media/analyses/encoders/encoder_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "gpu/device/graphics_device.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::NarrowText;
using exporting::HardwareEncoderAnswer;

TEST(EncoderProbeTest, CacheKeyNamesAdapterDriverAndLibraries) {
  EXPECT_THAT(NarrowText(EncoderProbeCacheKey(u"", u"")),
              testing::MatchesRegex("probe/1\\|unknown-adapter\\|unknown-driver\\|avcodec/[0-9]+"
                                    "\\|avformat/[0-9]+"));
  EXPECT_THAT(NarrowText(EncoderProbeCacheKey(u"Software Adapter", u"31.0")),
              testing::StartsWith("probe/1|Software Adapter|31.0|avcodec/"));
  EXPECT_THAT(NarrowText(RealEncoderProbe(u"Software Adapter").environmentKey()),
              testing::StartsWith("probe/1|Software Adapter|unknown-driver|avcodec/"));
}

TEST(EncoderProbeTest, HardwareAnswersWalkTheCandidates) {
  struct Case {
    const char* name;
    std::vector<ListedEncoderCandidate> candidates;
    bool supported;
    bool available;
    const char* encoder;
    std::u16string reason;
  };
  const ListedEncoderCandidate software{"libx264", false, AV_PIX_FMT_YUV420P, false};
  const ListedEncoderCandidate mediaFoundation{"h264_mf", true, AV_PIX_FMT_NV12, false};
  const ListedEncoderCandidate missing{"h264_nosuch_nvenc", true, AV_PIX_FMT_NV12, false};
  // Debian's FFmpeg has the NVIDIA encoder, which opens on no computer without its GPU.
  const ListedEncoderCandidate unopenable{"h264_nvenc", true, AV_PIX_FMT_NONE, true};
  // A software encoder listed as hardware stands for one that opens.
  const ListedEncoderCandidate opens{"mpeg2video", true, AV_PIX_FMT_YUV420P, false};
  const Case cases[] = {
      {"software only", {software, mediaFoundation}, false, false, "",
       u"This format has no hardware encoder path."},
      {"no list", {}, false, false, "", u"This format has no hardware encoder path."},
      {"not in this build", {missing, software}, true, false, "",
       u"This build of FFmpeg has no hardware encoder for this format."},
      {"none opens", {missing, unopenable, mediaFoundation}, true, false, "",
       u"No hardware encoder on this computer accepted this format."},
      {"the first that opens", {mediaFoundation, unopenable, opens}, true, true, "mpeg2video", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HardwareEncoderAnswer answer = AnswerHardwareEncoder(c.candidates);
    EXPECT_EQ(answer.supported, c.supported);
    EXPECT_EQ(answer.available, c.available);
    EXPECT_EQ(answer.encoder, c.encoder);
    EXPECT_EQ(answer.reason, c.reason);
  }
  // The export's own lists name no hardware encoder on this platform.
  for (const exporting::ExportVideoCodec codec :
       {exporting::kExportVideoNone, exporting::kExportVideoH264, exporting::kExportVideoHevc,
        exporting::kExportVideoProRes}) {
    const HardwareEncoderAnswer answer = AnswerHardwareEncoder(codec, u"NVIDIA GeForce");
    EXPECT_FALSE(answer.supported);
    EXPECT_EQ(answer.reason, u"This format has no hardware encoder path.");
  }
}

TEST(EncoderProbeTest, EncodersAndContainersAreThoseOfThisBuild) {
  EXPECT_EQ(FindVideoEncoderName(exporting::kExportVideoNone, u""), "");
  EXPECT_EQ(FindVideoEncoderName(exporting::kExportVideoH264, u""), "libx264");
  EXPECT_EQ(FindVideoEncoderName(exporting::kExportVideoProRes, u""), "prores_ks");
  EXPECT_EQ(FindAudioEncoderName(exporting::kExportAudioAac), "aac");
  EXPECT_EQ(FindAudioEncoderName(exporting::kExportAudioPcm16), "pcm_s16le");
  EXPECT_EQ(FindAudioEncoderName(exporting::kExportAudioNone), "");
  EXPECT_EQ(FindAudioEncoderName(99), "");
  EXPECT_TRUE(ContainerAcceptsVideo(exporting::kExportContainerMatroska,
                                    exporting::kExportVideoH264, u""));
  EXPECT_FALSE(ContainerAcceptsVideo(99, exporting::kExportVideoH264, u""));
  EXPECT_FALSE(ContainerAcceptsVideo(exporting::kExportContainerMatroska,
                                     exporting::kExportVideoNone, u""));
  EXPECT_FALSE(
      ContainerAcceptsVideo(exporting::kExportContainerWav, exporting::kExportVideoH264, u""));
  EXPECT_TRUE(
      ContainerAcceptsAudio(exporting::kExportContainerMp4, exporting::kExportAudioAac));
  EXPECT_FALSE(ContainerAcceptsAudio(exporting::kExportContainerMp4, 99));
}

TEST(EncoderProbeTest, WarmUpInstallsTheProbeAndPrimesOnlyHardware) {
  crl::platform::testing::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  const std::shared_ptr<crl::ui::GraphicsDevice> software =
      crl::ui::GraphicsDevice::Create(true, true, 0);
  ASSERT_NE(software, nullptr);
  struct Case {
    const char* name;
    std::shared_ptr<crl::ui::GraphicsDevice> device;
    std::string key;
  };
  const Case cases[] = {
      {"no device", nullptr, "probe/1|unknown-adapter|"},
      {"software adapter", software, "probe/1|" + NarrowText(software->adapterDescription) + "|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exporting::ExportCapabilities::Install({});
    const EncoderWarmupResult result = WarmUpHardwareEncoder(c.device, temp.path() / "previews");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "No hardware GPU is available.");
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "previews"));
    const auto installed = exporting::ExportCapabilities::Snapshot();
    ASSERT_NE(installed, nullptr);
    EXPECT_TRUE(installed->probed);
    EXPECT_THAT(NarrowText(installed->environmentKey), testing::StartsWith(c.key));
    EXPECT_FALSE(installed->OfferedEntries().empty());
  }
}

TEST(EncoderProbeTest, WarmUpOnAHardwareAdapterRemovesItsFile) {
  crl::platform::testing::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, true, 0);
  ASSERT_NE(device, nullptr);
  device->hardware = true;
  std::ofstream(temp.path() / "blocked") << "a file where the folder goes";
  EXPECT_EQ(WarmUpHardwareEncoder(device, temp.path() / "blocked" / "previews").error,
            "The encoder warmup directory is unavailable.");
  const std::filesystem::path folder = temp.path() / "Cache" / "previews";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / ".rhv-encoder-warmup.mp4") << "stale";
  const EncoderWarmupResult result = WarmUpHardwareEncoder(device, folder);
  // No hardware encoder is listed here, so nothing is primed, but the attempt is timed and
  // leaves no file behind.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "This format has no hardware encoder path.");
  EXPECT_GE(result.elapsedMilliseconds, 0.0);
  EXPECT_FALSE(std::filesystem::exists(folder / ".rhv-encoder-warmup.mp4"));
}

}  // namespace
}  // namespace rhv::media
