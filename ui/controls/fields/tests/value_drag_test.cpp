#include "ui/controls/fields/value_drag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

TEST(ValueDragTest, ThresholdAndFinish) {
  ValueDrag d;
  EXPECT_FALSE(d.Finish());
  d.Begin(5, {100, 100});
  EXPECT_FALSE(d.Finish()) << "a click";
  EXPECT_FALSE(d.Finish());
  d.Begin(5, {100, 100});
  EXPECT_FALSE(d.Update({103, 100}, 0, 1, 0, 100)) << "exactly 3 x scale is not a drag";
  EXPECT_FALSE(d.Update({100, 300}, 0, 1, 0, 100)) << "vertical movement never counts";
  ASSERT_TRUE(d.Update({103.5f, 100}, 0, 1, 0, 100));
  EXPECT_TRUE(d.Update({100, 100}, 0, 1, 0, 100)) << "once dragging, every update answers";
  EXPECT_TRUE(d.Finish());
  EXPECT_FALSE(d.Update({200, 100}, 0, 1, 0, 100)) << "disarmed";
  EXPECT_EQ(d.Cancel(), 5);
}

TEST(ValueDragTest, LinearValuesAndDetent) {
  struct Case {
    float dx;
    KeyMod mods;
    double step;
    std::optional<double> detent;
    double expected;
  };
  const Case cases[] = {
      {10, 0, 0.5, std::nullopt, 5},
      {10, kModShift, 0.5, std::nullopt, 50},
      {10, kModCtrl, 1, std::nullopt, 1},
      {10, kModCtrl | kModShift, 1, std::nullopt, 100},  // Shift wins
      {500, 0, 1, std::nullopt, 100},                     // limited to the range
      {-500, 0, 1, std::nullopt, -100},
      {3.9f, 0, 1, 0, 0},                                 // within 4 of the detent
      {4.1f, 0, 1, 0, 4.1f},
      {3.9f, kModAlt, 1, 0, 3.9f},                        // Alt turns the detent off
      {3.9f, 0, 1, 500, 3.9f},                            // a detent outside the range
  };
  for (const Case& c : cases) {
    ValueDrag d;
    d.Begin(0, {0, 0});
    d.Update({10, 0}, 0, 0, -100, 100);  // pass the threshold first
    const auto v = d.UpdateWithDetent({c.dx, 0}, c.mods, c.step, 100, -100, c.detent);
    ASSERT_TRUE(v);
    EXPECT_NEAR(*v, c.expected, 1e-5) << c.dx;
  }
}

TEST(ValueDragTest, ExponentialFallsBackToLinearForNonPositiveInputs) {
  ValueDrag a, b;
  a.Begin(2, {0, 0});
  b.Begin(2, {0, 0});
  EXPECT_EQ(a.UpdateExponential({20, 0}, 0, 0.1, -5, 50), b.Update({20, 0}, 0, 0.1, -5, 50));
  ValueDrag e;
  e.Begin(2, {0, 0});
  const auto v = e.UpdateExponential({10, 0}, 0, 0.1, 0.5, 50);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*v, 2 * std::exp(1.0), 1e-9);
}

}  // namespace
}  // namespace crl::ui
