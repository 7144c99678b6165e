#include "audio/peaks/peak_pyramid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace crl::audio {
namespace {

using crl::platform::testing::ReadFile;
using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;

TEST(PeakPyramidBuilderTest, BlockSizesMustGrow) {
  PeakPyramidBuilder builder(48000, 1, {256, 0, 4096, 4096, 1024, 65536});
  const PeakPyramid y = builder.Finish(true);
  ASSERT_EQ(y.levels.size(), 3u);
  EXPECT_EQ(y.levels[0].blockSize, 256u);
  EXPECT_EQ(y.levels[1].blockSize, 4096u);
  EXPECT_EQ(y.levels[2].blockSize, 65536u);
  const PeakPyramid single = PeakPyramidBuilder(0, 0, {}).Finish(false);
  ASSERT_EQ(single.levels.size(), 1u);
  EXPECT_EQ(single.levels[0].blockSize, 1u);
  EXPECT_EQ(single.sampleRate, 1u);
  EXPECT_EQ(single.channels, 1u);
  EXPECT_TRUE(single.Empty());
  EXPECT_TRUE(IsValidPeakPyramid(single));
}

TEST(PeakPyramidBuilderTest, LastBlocksAreShorterAndBadSamplesCountAsZero) {
  PeakPyramidBuilder builder(48000, 2, {256, 4096});
  std::vector<float> samples(2000);
  for (size_t f = 0; f < 1000; ++f) {
    samples[2 * f] = f < 768 ? 0.5f : -0.25f;
    samples[2 * f + 1] = f == 900 ? NAN : (f == 901 ? INFINITY : 0.0f);
  }
  builder.Push(samples.data(), 600);
  const PeakPyramid partial = builder.Finish(false);
  EXPECT_FALSE(partial.complete);
  EXPECT_EQ(partial.levels[0].entries.size(), 3u * 2);
  builder.Push(samples.data() + 1200, 400);
  const PeakPyramid y = builder.Finish(true);
  EXPECT_TRUE(y.complete);
  EXPECT_EQ(y.frames, 1000u);
  ASSERT_EQ(y.levels[0].entries.size(), 4u * 2);
  ASSERT_EQ(y.levels[1].entries.size(), 1u * 2);
  const Peak* last = y.PeakAt(0, 3, 0);  // frames 768..999: 232 of them
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->min, -0.25f);
  EXPECT_EQ(last->max, -0.25f);
  EXPECT_FLOAT_EQ(last->rms, 0.25f);
  const Peak* whole = y.PeakAt(1, 0, 0);
  EXPECT_EQ(whole->min, -0.25f);
  EXPECT_EQ(whole->max, 0.5f);
  EXPECT_FLOAT_EQ(whole->rms, std::sqrt((768 * 0.25f + 232 * 0.0625f) / 1000.0f));
  const Peak* right = y.PeakAt(0, 3, 1);
  EXPECT_EQ(right->min, 0.0f);
  EXPECT_EQ(right->max, 0.0f);
  EXPECT_EQ(right->rms, 0.0f);
  EXPECT_EQ(y.PeakAt(0, 3, 2), nullptr);
  EXPECT_EQ(y.PeakAt(0, 4, 0), nullptr);
  EXPECT_EQ(y.PeakAt(2, 0, 0), nullptr);
  EXPECT_TRUE(IsValidPeakPyramid(y));
}

TEST(PeakPyramidTest, LevelsForScalesAndFrames) {
  const PeakPyramid y = PeakPyramidBuilder(48000, 1, {256, 4096, 65536}).Finish(true);
  const std::pair<double, size_t> scales[] = {{100, 0}, {4095.9, 0}, {4096, 1}, {1000000, 2}};
  for (const auto& [scale, level] : scales)
    EXPECT_EQ(y.LevelForScale(scale), level) << scale;
  EXPECT_EQ(y.BlockIndex(5000, 1), 1u);
  EXPECT_EQ(y.BlockIndex(5000, 9), 0u);  // clamped to the coarsest level
  EXPECT_EQ(y.BlockSize(7), 65536.0);
  EXPECT_EQ(PeakPyramid{}.BlockSize(0), 0.0);
  EXPECT_EQ(PeakPyramid{}.LevelForScale(1e9), 0u);
  EXPECT_TRUE(PeakPyramid{}.Empty());
}

PeakPyramid Sample(uint32_t channels) {
  PeakPyramidBuilder builder(48000, channels, {256, 4096});
  std::vector<float> samples(5000 * channels);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = std::sin(0.01f * i);
  builder.Push(samples.data(), 5000);
  return builder.Finish(true);
}

TEST(PeakFileTest, RoundTripsAndRefusesInvalidPyramidsWithoutTouchingTheFile) {
  TempFolder folder("crl-peaks");
  const auto path = folder / "deep/er/a.crpk";
  PeakPyramid y = Sample(2);
  y.complete = false;
  ASSERT_TRUE(WritePeakFile(path, y));
  const std::optional<PeakPyramid> back = ReadPeakFile(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->complete);
  EXPECT_EQ(back->frames, 5000u);
  ASSERT_EQ(back->levels.size(), 2u);
  EXPECT_EQ(std::memcmp(back->levels[0].entries.data(), y.levels[0].entries.data(),
                        y.levels[0].entries.size() * sizeof(Peak)),
            0);
  EXPECT_EQ(std::filesystem::file_size(path), 32u + 16 + 12 * 20 * 2 + 16 + 12 * 2 * 2);

  const std::string before = ReadFile(path);
  PeakPyramid wide = Sample(1);
  wide.channels = 65;
  EXPECT_FALSE(WritePeakFile(path, wide));
  PeakPyramid inverted = Sample(2);
  std::swap(inverted.levels[1].entries[0].min, inverted.levels[1].entries[0].max);
  EXPECT_FALSE(WritePeakFile(path, inverted));
  EXPECT_EQ(ReadFile(path), before);
}

// The bytes of a valid file, changed one way at a time, are all refused.
TEST(PeakFileTest, DamagedFilesAreRefused) {
  TempFolder folder("crl-peaks");
  ASSERT_TRUE(WritePeakFile(folder / "good", Sample(1)));
  const std::string good = ReadFile(folder / "good");
  const auto put32 = [](std::string bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string nan_entry = good;
  const float nan = NAN;
  std::memcpy(nan_entry.data() + 48, &nan, 4);
  const std::vector<Case> cases = {
      {"one extra byte", good + '\0'},
      {"truncated", good.substr(0, good.size() - 1)},
      {"short header", good.substr(0, 31)},
      {"foreign magic", "CRPX" + good.substr(4)},
      {"version 2", put32(good, 4, 2)},
      {"level count 33", put32(good, 24, 33)},
      {"complete 2", put32(good, 28, 2)},
      {"rate 0", put32(good, 8, 0)},
      {"reserved 1", put32(good, 36, 1)},
      {"wrong block count", put32(good, 40, 21)},
      {"a NaN entry", nan_entry},
      {"frames beyond the blocks", put32(good, 16, 9000)},
      {"huge block count", put32(put32(good, 40, 0xFFFFFFFF), 44, 0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    const auto path = folder / "bad";
    WriteText(path, c.bytes);
    EXPECT_FALSE(ReadPeakFile(path).has_value()) << c.what;
  }
  EXPECT_FALSE(ReadPeakFile(folder / "missing").has_value());
  WriteText(folder / "again", good);
  EXPECT_TRUE(ReadPeakFile(folder / "again").has_value());
}

TEST(BandPeakFileTest, ThreeBandsAtTheFixedCrossoversOnly) {
  TempFolder folder("crl-bandpeaks");
  for (const uint32_t channels : {2u, 4u}) {
    EXPECT_FALSE(WriteBandPeakFile(folder / "x", Sample(channels))) << channels;
  }
  PeakPyramid bands = Sample(3);
  bands.complete = false;
  const auto path = folder / "b.crbp";
  ASSERT_TRUE(WriteBandPeakFile(path, bands));
  const std::optional<PeakPyramid> back = ReadBandPeakFile(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->complete);
  EXPECT_EQ(back->channels, 3u);
  EXPECT_FALSE(ReadPeakFile(path).has_value()) << "a band-peak file is not a peak file";

  const std::string good = ReadFile(path);
  const auto with_float = [&](size_t at, float v) {
    std::string bytes = good;
    std::memcpy(bytes.data() + at, &v, 4);
    return bytes;
  };
  const std::string cases[] = {with_float(36, 3999.0f), with_float(32, NAN), good.substr(0, 39),
                               good + "x"};
  for (const std::string& bytes : cases) {
    WriteText(folder / "bad", bytes);
    EXPECT_FALSE(ReadBandPeakFile(folder / "bad").has_value());
  }
}

}  // namespace
}  // namespace crl::audio
