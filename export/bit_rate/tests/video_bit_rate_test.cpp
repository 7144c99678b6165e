#include "export/bit_rate/video_bit_rate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace rhv::exporting {
namespace {

TEST(VideoBitRateTest, EstimatesFromSizeRateAndCodec) {
  struct Case {
    const char* what;
    std::int32_t width, height;
    crl::Rational rate;
    VideoCodecKind codec;
    std::int64_t expected;
  };
  const std::vector<Case> cases = {
      {"1080p at 29.97 H.264", 1920, 1080, {30000, 1001}, 1, 23615424},
      {"1080p, rate 0/0 counts as 30", 1920, 1080, {0, 0}, 1, 23639040},
      {"1080p at 25 HEVC", 1920, 1080, {25, 1}, kVideoCodecHevc, 13996800},
      {"2160p at 60 HEVC", 3840, 2160, {60, 1}, kVideoCodecHevc, 134369280},
      {"small frames reach the floor", 320, 240, {30, 1}, 1, 4000000},
      {"8K at 120 reaches the ceiling", 7680, 4320, {120, 1}, 1, 800000000},
      {"a width of 0 counts as 1 pixel", 0, 1080, {30, 1}, 1, 4000000},
      {"a negative rate gives the floor", 1920, 1080, {-30, 1}, 1, 4000000},
      {"a huge rate stays at the ceiling", 1920, 1080, {INT64_MAX, 1}, 3, 800000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefaultVideoBitRate(c.width, c.height, c.rate, c.codec), c.expected) << c.what;
}

}  // namespace
}  // namespace rhv::exporting
