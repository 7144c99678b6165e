#include "ui/views/color/tone_curve.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

// A 260 x 190 curve: the plot (12, 12, 236, 166).
class ToneCurveTest : public ::testing::Test {
 protected:
  ToneCurveTest() {
    ApplyStyle(DefaultThemeStyle());
    curve = std::make_shared<ToneCurve>();
    curve->Arrange({0, 0, 260, 190});
    curve->SetOnChange([this](const ToneCurveValues& v, bool final) { changes.push_back({v, final}); });
  }
  struct Change {
    ToneCurveValues values;
    bool final;
  };
  bool Pointer(bool (ToneCurve::*handler)(PointerEvent&), Point p) {
    PointerEvent e;
    e.position = p;
    e.button = 1;
    return ((*curve).*handler)(e);
  }
  bool Key(int32_t key, KeyMod mods = 0) {
    KeyEvent e{key, 0, mods, false};
    return curve->OnKeyDown(e);
  }
  std::shared_ptr<ToneCurve> curve;
  std::vector<Change> changes;
};

TEST_F(ToneCurveTest, EvaluateFollowsContrastFadeAndClamping) {
  struct Case {
    ToneCurveValues values;
    double x, y;
  };
  ToneCurveValues steep, faded;
  steep.contrast = 99;  // a slope of 199 about the pivot
  faded.fade = 100;
  for (const Case& c : {Case{{}, 0.25, 0.25}, Case{{}, 0.9, 0.9}, Case{steep, 0.435, 0.435},
                        Case{steep, 0.44, 1}, Case{steep, 0.43, 0}, Case{faded, 0, 0.16},
                        Case{faded, 1, 0.88}}) {
    curve->SetValues(c.values);
    EXPECT_NEAR(curve->Evaluate(c.x), c.y, 1e-9) << c.x;
  }
  ToneCurveValues out;
  out.pivot = 0;
  out.shoulderStart = 0;
  out.contrast = -500;
  curve->SetValues(out);
  EXPECT_EQ(curve->Values().pivot, 5);
  EXPECT_EQ(curve->Values().shoulderStart, 10);
  EXPECT_EQ(curve->Values().contrast, -99);
  EXPECT_TRUE(changes.empty());
}

TEST_F(ToneCurveTest, DragsCountFromThePressAndTheLastPointWorksTheShoulderBackwards) {
  // Outside the plot: not handled, no focus taken.
  EXPECT_FALSE(Pointer(&ToneCurve::OnPointerDown, {4, 4}));
  const Point last = curve->PlotPoint(1);
  ASSERT_TRUE(Pointer(&ToneCurve::OnPointerDown, {last.x - 2, last.y + 3}));
  EXPECT_EQ(curve->SelectedPoint(), 4);
  EXPECT_TRUE(changes.empty());
  // Down by a tenth of the plot raises the shoulder by 6.
  Pointer(&ToneCurve::OnPointerMove, {last.x, last.y + 3 + 16.6f});
  EXPECT_NEAR(curve->Values().shoulder, 6, 1e-4);
  Pointer(&ToneCurve::OnPointerMove, {last.x, last.y + 3 - 16.6f});
  EXPECT_EQ(curve->Values().shoulder, 0);  // upward lowers it, not below 0
  // Ending where it started still reports a final change with the press values.
  Pointer(&ToneCurve::OnPointerUp, {last.x - 2, last.y + 3});
  ASSERT_FALSE(changes.empty());
  EXPECT_TRUE(changes.back().final);
  EXPECT_EQ(changes.back().values, ToneCurveValues{});
  // The middle point is contrast; Escape puts the press values back.
  const Point middle = curve->PlotPoint(0.5);
  Pointer(&ToneCurve::OnPointerDown, middle);
  Pointer(&ToneCurve::OnPointerMove, {middle.x, middle.y - 16.6f});
  EXPECT_NEAR(curve->Values().contrast, 8, 1e-4);
  EXPECT_TRUE(Key(vk::kEscape));
  EXPECT_EQ(curve->Values().contrast, 0);
  EXPECT_TRUE(changes.back().final);
  EXPECT_FALSE(Key(vk::kEscape));
}

TEST_F(ToneCurveTest, KeysSelectAndNudgeThePoints) {
  int resets = 0;
  curve->SetOnReset([&] { ++resets; });
  EXPECT_EQ(curve->SelectedPoint(), 2);
  for (int i = 0; i < 4; ++i) Key(vk::kLeft);
  EXPECT_EQ(curve->SelectedPoint(), 0);
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(Key(vk::kUp, kModShift));
  EXPECT_NEAR(curve->Values().fade, 3, 1e-9);
  EXPECT_TRUE(Key(vk::kRight));
  EXPECT_TRUE(Key(vk::kDown));
  EXPECT_NEAR(curve->Values().shadows, -0.8, 1e-9);
  for (int i = 0; i < 6; ++i) Key(vk::kRight);
  EXPECT_EQ(curve->SelectedPoint(), 4);
  EXPECT_TRUE(Key(vk::kDelete));
  EXPECT_TRUE(Pointer(&ToneCurve::OnDoubleClick, {100, 100}));
  EXPECT_FALSE(Pointer(&ToneCurve::OnDoubleClick, {2, 2}));
  EXPECT_EQ(resets, 2);
  EXPECT_FALSE(Key(vk::kHome));
  EXPECT_EQ(changes.size(), 2u);
}

}  // namespace
}  // namespace crl::ui
