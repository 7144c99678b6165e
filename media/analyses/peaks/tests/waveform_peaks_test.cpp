#include "media/analyses/peaks/waveform_peaks.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

// Three seconds of a 440 Hz tone at 48 kHz: long enough for two snapshots.
project::MediaItem ThreeSecondTone() {
  static const crl::platform::testing::TempFolder folder("rhv-peaks");
  static const fs::path path = [] {
    const fs::path file = folder.path() / "tone.wav";
    EXPECT_TRUE(testing::RunFfmpeg({"-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2",
                                    file.string()}));
    return file;
  }();
  project::MediaItem item;
  item.path = path.u16string();
  return item;
}

float MeanRms(const crl::audio::PeakPyramid& pyramid, std::uint32_t channel) {
  const crl::audio::PeakLevel& level = pyramid.levels[1];
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = channel; i < level.entries.size(); i += pyramid.channels) {
    sum += level.entries[i].rms;
    ++count;
  }
  return static_cast<float>(sum / static_cast<double>(count));
}

TEST(WaveformPeaksTest, PlainPeaksWithSnapshotsOnTheWay) {
  std::vector<crl::audio::PeakPyramid> snapshots;
  std::string error;
  const std::optional<crl::audio::PeakPyramid> peaks = BuildWaveformPeaks(
      ThreeSecondTone(), -1, [&](const auto& snapshot) { snapshots.push_back(snapshot); },
      nullptr, &error);
  ASSERT_TRUE(peaks) << error;
  EXPECT_TRUE(peaks->complete);
  EXPECT_EQ(peaks->sampleRate, 48000u);
  EXPECT_EQ(peaks->channels, 1u);
  EXPECT_EQ(peaks->frames, 3u * 48000u);
  ASSERT_EQ(peaks->levels.size(), 3u);
  EXPECT_EQ(peaks->levels[0].blockSize, 256u);
  EXPECT_EQ(peaks->levels[1].blockSize, 4096u);
  EXPECT_EQ(peaks->levels[2].blockSize, 65536u);
  EXPECT_NEAR(peaks->levels[2].entries[0].max, 0.125f, 0.01f);  // the sine source's amplitude
  // A snapshot with the first block that reaches 51200 samples, then 51200 past it.
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_FALSE(snapshots[0].complete);
  EXPECT_EQ(snapshots[0].frames, 13u * 4096u);
  EXPECT_EQ(snapshots[1].frames, 26u * 4096u);
}

TEST(WaveformPeaksTest, BandsSplitTheSameSamples) {
  int peakSnapshots = 0;
  int bandSnapshots = 0;
  const std::optional<WaveformPeaksAndBands> both = BuildWaveformPeaksAndBands(
      ThreeSecondTone(), -1, [&](const auto&) { ++peakSnapshots; },
      [&](const auto& snapshot) {
        EXPECT_EQ(snapshot.channels, 3u);
        ++bandSnapshots;
      },
      nullptr, nullptr);
  ASSERT_TRUE(both);
  EXPECT_EQ(peakSnapshots, 2);
  EXPECT_EQ(bandSnapshots, 2);
  EXPECT_EQ(both->peaks.channels, 1u);
  EXPECT_EQ(both->bands.channels, 3u);
  EXPECT_TRUE(both->bands.complete);
  EXPECT_EQ(both->bands.frames, both->peaks.frames);
  // 440 Hz lies in the middle band.
  EXPECT_GT(MeanRms(both->bands, 1), 4 * MeanRms(both->bands, 0));
  EXPECT_GT(MeanRms(both->bands, 1), 4 * MeanRms(both->bands, 2));
}

TEST(WaveformPeaksTest, FailuresAndCancellation) {
  project::MediaItem missing;
  missing.path = u"/nonexistent/tone.wav";
  std::string error;
  EXPECT_FALSE(BuildWaveformPeaks(missing, -1, {}, nullptr, &error));
  EXPECT_NE(error, "");

  std::atomic<bool> cancel{true};
  error.clear();
  EXPECT_FALSE(BuildWaveformPeaksAndBands(ThreeSecondTone(), -1, {}, {}, &cancel, &error));
  EXPECT_EQ(error, "");
}

TEST(WaveformPeaksTest, CachePathNamesTheStream) {
  project::MediaItem item;
  item.identityHigh = 0x1;
  item.identityLow = 0xabc;
  item.fileSize = 1000;
  item.sourceWriteStamp = 0x2;
  item.sourceChangeStamp = 0x3;
  EXPECT_EQ(PeakCachePath(u"/peaks", item, 0),
            u"/peaks/00000000000000010000000000000abc_1000_0000000000000002_0000000000000003_0.fpk");
}

}  // namespace
}  // namespace rhv::media
