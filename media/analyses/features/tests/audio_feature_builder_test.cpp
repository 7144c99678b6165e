#include "media/analyses/features/audio_feature_builder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

std::string VadLittleEndian(std::uint64_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

std::string VadBytes(const std::string& magic, std::uint32_t version, std::uint32_t rate,
                     std::uint32_t complete, std::uint64_t samples, std::uint64_t count,
                     std::size_t frameBytes) {
  return magic + VadLittleEndian(version, 4) + VadLittleEndian(rate, 4) +
         VadLittleEndian(complete, 4) + VadLittleEndian(samples, 8) + VadLittleEndian(count, 8) +
         std::string(frameBytes, '\x40');
}

TEST(VadFileTest, WritesAndReadsBackTheTrack) {
  const crl::platform::testing::TempFolder folder;
  crl::audio::VadTrack track;
  track.sampleCount = 5000;
  track.complete = true;
  track.frames = {0, 17, 255, 128, 3, 99, 250, 1, 2, 9};
  const fs::path path = folder.path() / "deep/in/a.vad";
  ASSERT_TRUE(AudioFeatureBuilder::WriteVadToDisk(path, track));
  EXPECT_EQ(fs::file_size(path), kVadHeaderBytes + track.frames.size());
  const std::optional<crl::audio::VadTrack> back = ReadVadFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sampleRate, 16000u);
  EXPECT_EQ(back->sampleCount, 5000u);
  EXPECT_TRUE(back->complete);
  EXPECT_EQ(back->frames, track.frames);
  // The layout, field by field.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes.substr(0, 32), VadBytes("DAVF", 1, 16000, 1, 5000, 10, 0));
}

TEST(VadFileTest, RefusesTracksItCouldNotReadBack) {
  const crl::platform::testing::TempFolder folder;
  crl::audio::VadTrack otherRate;
  otherRate.sampleRate = 44100;
  crl::audio::VadTrack countedButEmpty;
  countedButEmpty.sampleCount = 512;
  crl::audio::VadTrack tooLong;
  tooLong.frames.resize(kVadMaxFrames + 1);
  crl::audio::VadTrack emptyComplete;
  emptyComplete.sampleCount = 512;
  emptyComplete.complete = true;
  const struct {
    const char* what;
    crl::audio::VadTrack track;
    bool writes;
  } cases[] = {
      {"another rate", otherRate, false},
      {"samples without frames, incomplete", countedButEmpty, false},
      {"more frames than a file may hold", tooLong, false},
      {"samples without frames, complete", emptyComplete, true},
      {"nothing at all", crl::audio::VadTrack{}, true},
  };
  for (const auto& c : cases) {
    const fs::path path = folder.path() / (std::string(c.what) + ".vad");
    EXPECT_EQ(AudioFeatureBuilder::WriteVadToDisk(path, c.track), c.writes) << c.what;
    EXPECT_EQ(ReadVadFile(path).has_value(), c.writes) << c.what;
  }
}

TEST(VadFileTest, DamagedFilesAreNotRead) {
  const crl::platform::testing::TempFolder folder;
  const struct {
    const char* what;
    std::string bytes;
    bool reads;
  } cases[] = {
      {"whole", VadBytes("DAVF", 1, 16000, 0, 1024, 2, 2), true},
      {"trailing bytes", VadBytes("DAVF", 1, 16000, 1, 1024, 2, 5), true},
      {"no samples, no frames", VadBytes("DAVF", 1, 16000, 0, 0, 0, 0), true},
      {"short header", VadBytes("DAVF", 1, 16000, 0, 1024, 2, 2).substr(0, 31), false},
      {"wrong magic", VadBytes("DAVG", 1, 16000, 0, 1024, 2, 2), false},
      {"version 2", VadBytes("DAVF", 2, 16000, 0, 1024, 2, 2), false},
      {"44100 Hz", VadBytes("DAVF", 1, 44100, 0, 1024, 2, 2), false},
      {"complete flag 2", VadBytes("DAVF", 1, 16000, 2, 1024, 2, 2), false},
      {"complete flag in a later byte", VadBytes("DAVF", 1, 16000, 0x100, 1024, 2, 2), false},
      {"N above ten million", VadBytes("DAVF", 1, 16000, 1, 1024, kVadMaxFrames + 1, 0), false},
      {"N far beyond the file", VadBytes("DAVF", 1, 16000, 1, 1024, ~0ull, 0), false},
      {"fewer than N bytes", VadBytes("DAVF", 1, 16000, 0, 1024, 3, 2), false},
      {"samples, no frames, incomplete", VadBytes("DAVF", 1, 16000, 0, 1024, 0, 0), false},
  };
  for (const auto& c : cases) {
    const fs::path path = folder.path() / "file.vad";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    EXPECT_EQ(ReadVadFile(path).has_value(), c.reads) << c.what;
  }
  EXPECT_FALSE(ReadVadFile(folder.path() / "missing.vad"));
}

TEST(FeatureCachePathTest, BothFilesShareTheIdentityName) {
  project::MediaItem item;
  item.identityHigh = 1;
  item.identityLow = 2;
  item.fileSize = 3;
  item.sourceWriteStamp = 4;
  item.sourceChangeStamp = 5;
  const std::u16string stem =
      u"/peaks/00000000000000010000000000000002_3_0000000000000004_0000000000000005_1";
  EXPECT_EQ(FeatureCachePath(u"/peaks", item, 1), stem + u".faf");
  EXPECT_EQ(VadCachePath(u"/peaks", item, 1), stem + u".vad");
}

// Five seconds of a tone: long enough for two progress marks.
const fs::path& FiveSecondTone() {
  static const crl::platform::testing::TempFolder folder("rhv-features");
  static const fs::path path = [] {
    const fs::path file = folder.path() / "tone.wav";
    EXPECT_TRUE(testing::RunFfmpeg({"-f", "lavfi", "-i",
                                    "sine=frequency=300:sample_rate=48000:duration=5", "-ac", "2",
                                    file.string()}));
    return file;
  }();
  return path;
}

TEST(AudioFeatureBuilderTest, OnePassGivesFeaturesSpeechAndProgress) {
  std::vector<double> marks;
  std::string error;
  crl::audio::VadTrack vad;
  const std::optional<crl::audio::FeatureTrack> track = AudioFeatureBuilder::Build(
      FiveSecondTone().u16string(), -1, 2, [&](double seconds) { marks.push_back(seconds); },
      nullptr, &error, nullptr, &vad);
  ASSERT_TRUE(track) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(track->sampleRate, 48000u);
  EXPECT_EQ(track->channels, 2u);
  EXPECT_EQ(track->totalSamples, 5u * 48000u);
  EXPECT_TRUE(vad.complete);
  EXPECT_EQ(vad.sampleCount, 5u * 16000u);
  EXPECT_EQ(vad.frames.size(), (5u * 16000u + 511u) / 512u);
  // Each mark comes with the first block that reaches 2 s past the previous one.
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_GE(marks[0], 2.0);
  EXPECT_LT(marks[0], 2.0 + 4096.0 / 48000.0);
  EXPECT_GE(marks[1], marks[0] + 2.0);
  EXPECT_LT(marks[1], marks[0] + 2.0 + 4096.0 / 48000.0);
}

TEST(AudioFeatureBuilderTest, ChannelsFollowTheMediaItem) {
  const struct {
    std::int32_t itemChannels;
    std::uint32_t decoded;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {6, 2}};
  for (const auto& c : cases) {
    project::MediaItem item;
    item.path = testing::Fixture("audio.wav").u16string();
    item.channelCount = c.itemChannels;
    const std::optional<crl::audio::FeatureTrack> track =
        AudioFeatureBuilder::BuildForMedia(item, -1, {}, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(track) << c.itemChannels;
    EXPECT_EQ(track->channels, c.decoded) << c.itemChannels;
  }
}

TEST(AudioFeatureBuilderTest, FailuresAndCancellation) {
  std::string error;
  EXPECT_FALSE(AudioFeatureBuilder::Build(u"/nonexistent/tone.wav", -1, 2, {}, nullptr, &error,
                                          nullptr, nullptr));
  EXPECT_NE(error, "");

  std::atomic<bool> cancel{true};
  error.clear();
  crl::audio::VadTrack vad;
  EXPECT_FALSE(AudioFeatureBuilder::Build(FiveSecondTone().u16string(), -1, 2, {}, &cancel, &error,
                                          nullptr, &vad));
  EXPECT_EQ(error, "");  // a cancelled build is no failure
  EXPECT_TRUE(vad.frames.empty());
}

}  // namespace
}  // namespace rhv::media
