#include "graphics/svg/svg_numbers.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

TEST(SvgNumbersTest, ReadsNumberSyntax) {
  struct Case {
    const char* text;
    double value;
    std::size_t used;
  } const cases[] = {
      {"12", 12.0, 2},       {"-1.5", -1.5, 4},     {"+.25", 0.25, 4},    {"3.", 3.0, 2},
      {"1e2", 100.0, 3},     {"1E-2x", 0.01, 4},    {"2em", 2.0, 1},      {"2ex", 2.0, 1},
      {"1e", 1.0, 2},        {".", 0.0, 1},         {"-", 0.0, 1},        {"abc", 0.0, 0},
      {"10-5", 10.0, 2},     {"0.5.5", 0.5, 3},
  };
  for (const Case& c : cases) {
    double value = -99.0;
    EXPECT_EQ(ReadSvgNumber(c.text, value), c.used) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
}

TEST(SvgNumbersTest, LongDigitRunsNeitherOverflowNorWrap) {
  // Twenty integer digits overflow a 64-bit integer; the kept text converts as a whole.
  double value = 0.0;
  ReadSvgNumber("99999999999999999999.5", value);
  EXPECT_NEAR(value, 1e20, 1e6);
  ReadSvgNumber("0.00000000000000000000123", value);
  EXPECT_NEAR(value, 1.23e-21, 1e-30);
  // Beyond 63 kept characters the rest of the digits is consumed but not kept.
  const std::string longRun = "1" + std::string(80, '0');
  EXPECT_EQ(ReadSvgNumber(longRun, value), longRun.size());
  EXPECT_DOUBLE_EQ(value, 1e62);
  ReadSvgNumber("1e400", value);
  EXPECT_TRUE(std::isinf(value));
  ReadSvgNumber("-1e-400", value);
  EXPECT_EQ(value, 0.0);
  EXPECT_TRUE(std::isinf(LeadingSvgNumber("1e39")));
}

TEST(SvgNumbersTest, ConvertsEveryUnit) {
  struct Case {
    const char* text;
    float pixels;
  } const cases[] = {
      {"10", 10.0f},   {"10px", 10.0f},  {"72pt", 96.0f},   {"6pc", 96.0f},   {"25.4mm", 96.0f},
      {"2.54cm", 96.0f}, {"1in", 96.0f}, {"50%", 105.0f},  {"2em", 24.0f},   {"1ex", 6.24f},
      {"3pxx", 3.0f},  {"3q", 3.0f},     {"3 px", 3.0f},
  };
  for (const Case& c : cases) {
    // Origin 5 and reference length 200 for percentages, a font size of 12.
    EXPECT_NEAR(SvgLengthToPixels(LeadingSvgLength(c.text), 5.0f, 200.0f, 96.0f, 12.0f), c.pixels,
                1e-4f)
        << c.text;
  }
}

}  // namespace
}  // namespace rhv::media
