#include "export/encoders/codec_levels.h"

#include <gtest/gtest.h>

namespace rhv::exporting {
namespace {

TEST(CodecLevelsTest, FitsAndPicks) {
  struct Case {
    ExportVideoCodec codec;
    std::int32_t width, height;
    crl::Rational rate;
    std::int32_t profile;
    std::int64_t bitRate;
    std::int32_t level;
    bool fits;
  };
  const Case cases[] = {
      // 1080p30 is 8,160 macroblocks: above level 3.2's 5,120, within 4.0's 8,192.
      {kExportVideoH264, 1920, 1080, {30, 1}, 2, 20000000, 40, true},
      {kExportVideoH264, 1920, 1080, {30, 1}, 2, 20000000, 32, false},
      {kExportVideoH264, 1920, 1080, {30, 1}, 2, 20000001, 40, false},
      // High lets the bit rate exceed the level's by a quarter.
      {kExportVideoH264, 1920, 1080, {30, 1}, 4, 25000000, 40, true},
      {kExportVideoH264, 1920, 1080, {30, 1}, 4, 50000000, 40, false},
      {kExportVideoH264, 1920, 1080, {30, 1}, 4, 50000000, 41, true},
      // A frame far wider than tall breaks the 8 x MaxFS bound on one side.
      {kExportVideoH264, 16 * 29, 16, {1, 1}, 0, 0, 10, false},
      {kExportVideoH264, 16 * 28, 16, {1, 1}, 0, 0, 10, true},
      {kExportVideoH264, 176, 144, {15, 1}, 0, 0, 10, true},
      {kExportVideoH264, 176, 144, {16, 1}, 0, 0, 10, false},
      {kExportVideoH264, 7680, 4320, {120, 1}, 0, 0, 62, true},
      {kExportVideoH264, 1920, 1080, {30, 1}, 0, 0, 43, false},  // not a level
      {kExportVideoHevc, 3840, 2160, {60, 1}, 0, 40000000, 150, false},
      {kExportVideoHevc, 3840, 2160, {60, 1}, 0, 40000000, 153, true},
      {kExportVideoHevc, 3840, 2160, {60, 1}, 0, 40000001, 153, false},
      {kExportVideoHevc, 1920, 1080, {30, 1}, 0, 0, 41, false},
      // Missing sizes or rates fit; broken rates do not.
      {kExportVideoH264, 0, 1080, {30, 1}, 0, 0, 10, true},
      {kExportVideoH264, 1920, 1080, {0, 1}, 0, 0, 10, true},
      {kExportVideoH264, 1920, 1080, {30, 0}, 0, 0, 51, false},
      {kExportVideoH264, 1920, 1080, {-30, 1}, 0, 0, 51, false},
      // Level 0 fits every codec; other codecs have no levels.
      {kExportVideoVp9, 1920, 1080, {30, 1}, 0, 0, 0, true},
      {kExportVideoVp9, 1920, 1080, {30, 1}, 0, 0, 41, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodecLevelFits(c.codec, c.level, c.width, c.height, c.rate, c.profile, c.bitRate),
              c.fits)
        << c.codec << " " << c.width << "x" << c.height << " level " << c.level;
  }

  struct Pick {
    ExportVideoCodec codec;
    std::int32_t width, height;
    crl::Rational rate;
    std::int32_t profile;
    std::int64_t bitRate;
    std::int32_t level;
  };
  const Pick picks[] = {
      {kExportVideoH264, 1920, 1080, {30, 1}, 2, 20000000, 40},
      {kExportVideoH264, 1920, 1080, {30, 1}, 4, 50000000, 41},
      {kExportVideoH264, 176, 144, {15, 1}, 0, 0, 10},
      {kExportVideoH264, 7680, 4320, {120, 1}, 0, 0, 62},
      {kExportVideoH264, 16384, 16384, {120, 1}, 0, 0, -1},
      {kExportVideoHevc, 3840, 2160, {60, 1}, 0, 40000000, 153},
      {kExportVideoHevc, 3840, 2160, {60, 1}, 0, 500000000, -1},
      {kExportVideoVp9, 1920, 1080, {30, 1}, 0, 0, 0},
      {kExportVideoH264, 0, 1080, {30, 1}, 0, 0, 0},
      {kExportVideoH264, 1920, 1080, {0, 1}, 0, 0, 0},
  };
  for (const Pick& p : picks) {
    EXPECT_EQ(PickCodecLevel(p.codec, p.width, p.height, p.rate, p.profile, p.bitRate), p.level)
        << p.codec << " " << p.width << "x" << p.height;
  }
}

TEST(CodecLevelsTest, LevelIdsOfEachCodec) {
  const std::int32_t h264[] = {10, 11, 12, 13, 20, 21, 22, 30, 31, 32,
                               40, 41, 42, 50, 51, 52, 60, 61, 62};
  const std::int32_t hevc[] = {30, 60, 63, 90, 93, 120, 123, 150, 153, 156, 180, 183, 186};
  int h264Count = 0, hevcCount = 0;
  for (std::int32_t level = 0; level <= 200; ++level) {
    h264Count += IsValidVideoLevel(kExportVideoH264, level) ? 1 : 0;
    hevcCount += IsValidVideoLevel(kExportVideoHevc, level) ? 1 : 0;
    EXPECT_EQ(IsValidVideoLevel(kExportVideoVp9, level), level == 0);
  }
  for (std::int32_t level : h264)
    EXPECT_TRUE(IsValidVideoLevel(kExportVideoH264, level));
  for (std::int32_t level : hevc)
    EXPECT_TRUE(IsValidVideoLevel(kExportVideoHevc, level));
  EXPECT_EQ(h264Count, 20);  // with 0
  EXPECT_EQ(hevcCount, 14);
}

}  // namespace
}  // namespace rhv::exporting
