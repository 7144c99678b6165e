#include "ui/window/scroll_valuators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace crl::ui {
namespace {

using Direction = ScrollValuators::Direction;

TEST(ScrollValuatorsTest, ValuesBecomeNotchesPerDeviceAndAxis) {
  ScrollValuators scroll;
  scroll.AddAxis(2, 3, Direction::kVertical, 1);
  scroll.AddAxis(2, 2, Direction::kHorizontal, 15);
  scroll.AddAxis(5, 3, Direction::kVertical, -120);  // an inverted axis
  scroll.AddAxis(6, 3, Direction::kVertical, 0);     // no increment: not a scroll axis
  scroll.AddAxis(6, 4, Direction::kVertical, std::nan(""));
  struct Step {
    const char* what;
    uint16_t device, valuator;
    double value;
    bool forgetFirst;
    std::optional<std::pair<Direction, double>> expected;
  };
  const std::vector<Step> steps = {
      {"first value only sets the start", 2, 3, 10, false, std::nullopt},
      {"one notch down", 2, 3, 11, false, std::pair{Direction::kVertical, -1.0}},
      {"a quarter notch up, as a touchpad gives", 2, 3, 10.75, false,
       std::pair{Direction::kVertical, 0.25}},
      {"the horizontal axis has its own start", 2, 2, 100, false, std::nullopt},
      {"two notches right", 2, 2, 130, false, std::pair{Direction::kHorizontal, 2.0}},
      {"another device's axis of the same number", 5, 3, 0, false, std::nullopt},
      {"an inverted axis scrolls the other way", 5, 3, 60, false,
       std::pair{Direction::kVertical, 0.5}},
      {"a valuator that does not scroll", 2, 0, 400, false, std::nullopt},
      {"an axis without an increment", 6, 3, 1, false, std::nullopt},
      {"an axis whose increment is not a number", 6, 4, 1, false, std::nullopt},
      {"not a number is refused", 2, 3, std::nan(""), false, std::nullopt},
      {"and the last good value is kept", 2, 3, 12.75, false,
       std::pair{Direction::kVertical, -2.0}},
      {"after forgetting, no jump from the old value", 2, 3, 500, true, std::nullopt},
      {"then steps again", 2, 3, 499, false, std::pair{Direction::kVertical, 1.0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.forgetFirst) scroll.Forget();
    const auto got = scroll.Feed(s.device, s.valuator, s.value);
    ASSERT_EQ(got.has_value(), s.expected.has_value());
    if (got) {
      EXPECT_EQ(got->first, s.expected->first);
      EXPECT_DOUBLE_EQ(got->second, s.expected->second);
    }
  }
  scroll.Clear();
  EXPECT_TRUE(scroll.Empty());
  EXPECT_FALSE(scroll.Feed(2, 3, 1));
}

TEST(ScrollValuatorsTest, AMotionEventsMaskSaysWhichValuatorEachValueBelongsTo) {
  ScrollValuators scroll;
  scroll.AddAxis(9, 2, Direction::kHorizontal, 10);
  scroll.AddAxis(9, 3, Direction::kVertical, 10);
  scroll.AddAxis(9, 33, Direction::kVertical, 1);  // in the mask's second word
  struct Case {
    const char* what;
    std::vector<uint32_t> mask;
    std::vector<double> values;
    ScrollValuators::Motion expected;
  };
  const std::vector<Case> cases = {
      {"x, y and both scroll axes set the start", {0b1111}, {5, 6, 100, 200}, {true, 0, 0}},
      {"scrolling alone does not move the pointer", {0b1000}, {215}, {false, -1.5, 0}},
      {"x alone with the horizontal axis", {0b0101}, {7, 80}, {true, 0, -2}},
      {"a valuator in the second word", {0, 0b10}, {1}, {false, 0, 0}},
      {"and its step", {0, 0b10}, {4}, {false, -3, 0}},
      {"two vertical axes add up", {0b1000, 0b10}, {210, 6}, {false, 0.5 - 2, 0}},
      {"fewer values than bits stops at the values", {0b1100}, {70}, {false, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScrollValuators::Motion got = scroll.FeedMotion(9, c.mask, c.values);
    EXPECT_EQ(got.moved, c.expected.moved);
    EXPECT_DOUBLE_EQ(got.vertical, c.expected.vertical);
    EXPECT_DOUBLE_EQ(got.horizontal, c.expected.horizontal);
  }
}

}  // namespace
}  // namespace crl::ui
