#include "graphics/svg_media/smil_values.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

constexpr std::int64_t kSecond = kSmilTicksPerSecond;

TEST(SmilValuesTest, ReadsClockValues) {
  struct Case {
    const char* text;
    bool accepted;
    std::int64_t ticks;
  } const cases[] = {
      {"01:30", true, 90 * kSecond},
      {"0:01:30.5", true, 90 * kSecond + kSecond / 2},
      {"90s", true, 90 * kSecond},
      {"1.5min", true, 90 * kSecond},
      {"1500ms", true, 1500 * kSecond / 1000},
      {"0.025h", true, 90 * kSecond},
      {" 10 s ", true, 10 * kSecond},
      {"-1s", true, -kSecond},
      {"+2", true, 2 * kSecond},
      {"-00:01", true, -kSecond},
      {"1:30", false, 0},
      {"01:60", false, 0},
      {"00:59.", false, 0},
      {"1:02:03:04", false, 0},
      {"5 sec", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"1e300h", false, 0},
      {"nan", false, 0},
      {"++1s", false, 0},
      {"99999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "99999999999999999999999999999999999999999999999999999999999999999999:00:00",
       false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t ticks = -7;
    EXPECT_EQ(ParseSvgClockValue(c.text, ticks), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(ticks, c.ticks) << c.text;
    }
  }
}

TEST(SmilValuesTest, ValueListsShareOneUnit) {
  struct Case {
    const char* text;
    bool accepted;
    std::vector<double> values;
    const char* unit;
  } const cases[] = {
      {"0px;10px", true, {0, 10}, "px"},
      {" 1% ; +2.5e1 % ", true, {1, 25}, "%"},
      {"3;4", true, {3, 4}, ""},
      {"0;10px", false, {0}, ""},
      {"10 PX", false, {}, ""},
      {"1;2;", false, {1, 2}, ""},
      {"", false, {}, ""},
      {"1px 2", false, {}, ""},
      {"inf", false, {}, ""},
  };
  for (const Case& c : cases) {
    SmilValues values;
    EXPECT_EQ(ParseSvgValueList(c.text, values), c.accepted) << c.text;
    EXPECT_EQ(values.values, c.values) << c.text;
    if (c.accepted) {
      EXPECT_EQ(values.unit, c.unit) << c.text;
    }
  }
  std::string many;
  for (int i = 0; i < 4096; ++i) many += (i == 0 ? "" : ";") + std::string("1");
  SmilValues values;
  EXPECT_TRUE(ParseSvgValueList(many, values));
  values = {};
  EXPECT_FALSE(ParseSvgValueList(many + ";1", values));
}

TEST(SmilValuesTest, KeyTimesRiseWithinZeroToOne) {
  struct Case {
    const char* text;
    bool accepted;
  } const cases[] = {
      {"0;0.5;0.5;1", true}, {" 0 ; +0.25;1", true}, {"0;0.6;0.5;1", false},
      {"0;1.5", false},      {"0;1;", false},        {"-0.1;1", false},
      {"0 1", false},
  };
  for (const Case& c : cases) {
    std::vector<double> keyTimes;
    EXPECT_EQ(ParseSvgKeyTimes(c.text, keyTimes), c.accepted) << c.text;
  }
}

TEST(SmilValuesTest, KeySplinesHoldFourUnitNumbers) {
  struct Case {
    const char* text;
    bool accepted;
  } const cases[] = {
      {"0.42 0 0.58 1", true},      {"0.42,0,0.58,1", true},   {"+0.42, 0 ,0.58 ,1", true},
      {" 0 0 1 1 ", true},          {"0.42,,0,0.58,1", false}, {"0.42 0 0.58", false},
      {"0.42 0 0.58 1 1", false},   {"0.42 0 1.58 1", false},  {"0.4200.58 1", false},
  };
  for (const Case& c : cases) {
    std::vector<SmilKeySpline> splines;
    EXPECT_EQ(ParseSvgKeySpline(splines, c.text), c.accepted) << c.text;
    EXPECT_EQ(splines.size(), c.accepted ? 1u : 0u) << c.text;
  }
  std::vector<SmilKeySpline> splines;
  ASSERT_TRUE(ParseSvgKeySpline(splines, "+0.42, 0 ,0.58 ,1"));
  EXPECT_EQ(splines[0], (SmilKeySpline{0.42, 0, 0.58, 1}));
}

TEST(SmilValuesTest, NumbersAdvanceTheirView) {
  std::string_view view = "-1.5e2rest";
  double value = 0;
  ASSERT_TRUE(ParseSvgNumber(view, value));
  EXPECT_EQ(value, -150.0);
  EXPECT_EQ(view, "rest");
  for (std::string_view bad : {"+1", " 1", "", "x", "inf"}) {
    std::string_view copy = bad;
    EXPECT_FALSE(ParseSvgNumber(copy, value)) << bad;
  }
  std::string unit;
  EXPECT_TRUE(ParseSvgLength(" +3 em ", value, unit));
  EXPECT_EQ(unit, "em");
  EXPECT_FALSE(ParseSvgLength("3 em x", value, unit));
}

}  // namespace
}  // namespace rhv::media
