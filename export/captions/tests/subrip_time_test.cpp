#include "export/captions/subrip_time.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "export/captions/tests/subrip_test_units.h"

namespace rhv::exporting {
namespace {


TEST(SubRipTimeTest, Parse) {
  struct Case {
    std::string_view text;
    std::optional<int64_t> milliseconds;
  };
  const Case cases[] = {
      {"00:00:01,000", 1000},
      {"00:00:01.5", 1500},
      {"00:00:02.25", 2250},
      {"01:02:03,004", 3723004},
      {" \t00:00:01,000\t ", 1000},
      {"100:00:00,000", 100LL * 3600 * 1000},
      {"00:00:02,000 X1:10 X2:20 Y1:5 Y2:9", 2000},
      {"10086:10:01,077", 36310201077},
      {"0:0:1,000", std::nullopt},  // 9 bytes
      {"00:60:00,000", std::nullopt},
      {"00:00:60,000", std::nullopt},
      {"10086:10:01,078", std::nullopt},  // one millisecond past the 64-bit tick range
      {"2147483648:00:00,000", std::nullopt},
      {"00:00:01,0000", std::nullopt},
      {"00:00:01,", std::nullopt},
      {"00:00:01,00x", std::nullopt},
      {"00:00:01;000", std::nullopt},
      {"0a:00:01,000", std::nullopt},
      {"-1:00:01,000", std::nullopt},
      {":00:00:01,000", std::nullopt},
      {"00:00:0 1,000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    int64_t tick = -7;
    EXPECT_EQ(ParseSubRipTime(c.text, &tick), c.milliseconds.has_value()) << c.text;
    EXPECT_EQ(tick, c.milliseconds ? *c.milliseconds * kMs : -7) << c.text;
  }
}

TEST(SubRipTimeTest, Format) {
  constexpr int64_t kHour = 3600 * 1000 * kMs;
  EXPECT_EQ(FormatSubRipTime(1), "00:00:00,000");
  EXPECT_EQ(FormatSubRipTime(0), "00:00:00,000");
  EXPECT_EQ(FormatSubRipTime(-kHour), "00:00:00,000");
  EXPECT_EQ(FormatSubRipTime(kMs - 1), "00:00:00,000");
  EXPECT_EQ(FormatSubRipTime(kMs), "00:00:00,001");
  EXPECT_EQ(FormatSubRipTime(kHour), "01:00:00,000");
  EXPECT_EQ(FormatSubRipTime(100 * kHour), "100:00:00,000");
  EXPECT_EQ(FormatSubRipTime(3723004 * kMs), "01:02:03,004");
  EXPECT_EQ(FormatSubRipTime(std::numeric_limits<int64_t>::max()), "10086:10:01,077");
}

TEST(SubRipTimeTest, TimingLine) {
  int64_t start = 0;
  int64_t end = 0;
  ASSERT_TRUE(ReadSubRipTimingLine("  00:00:01,000 --> 00:00:02,500 X1:3  ", &start, &end));
  EXPECT_EQ(start, 1000 * kMs);
  EXPECT_EQ(end, 2500 * kMs);
  EXPECT_TRUE(ReadSubRipTimingLine("00:00:01,000-->00:00:02,500", nullptr, nullptr));
  EXPECT_FALSE(ReadSubRipTimingLine("00:00:01,000 --> 00:00:01,000", nullptr, nullptr));
  EXPECT_FALSE(ReadSubRipTimingLine("00:00:02,000 --> 00:00:01,000", nullptr, nullptr));
  EXPECT_FALSE(ReadSubRipTimingLine("00:00:01,000 -> 00:00:02,000", nullptr, nullptr));
  EXPECT_FALSE(ReadSubRipTimingLine("-->", nullptr, nullptr));
}

}  // namespace
}  // namespace rhv::exporting
