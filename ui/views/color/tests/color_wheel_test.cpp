#include "ui/views/color/color_wheel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/cursor_kind.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

// A 112 x 150 wheel without a label: the wheel square (0, 0, 112, 112), radius 56 about
// (56, 56), the slider track (6, 118, 100, 10).
class ColorWheelTest : public ::testing::Test {
 protected:
  ColorWheelTest() {
    ApplyStyle(DefaultThemeStyle());
    wheel = std::make_shared<ColorWheel>(u"");
    wheel->Arrange({0, 0, 112, 150});
    wheel->SetOnChange([this](double h, double s, double l, bool final) { changes.push_back({h, s, l, final}); });
    wheel->SetOnReset([this] { ++resets; });
  }
  struct Change {
    double hue, strength, luma;
    bool final;
  };
  bool Pointer(bool (ColorWheel::*handler)(PointerEvent&), Point p, int32_t button = 1) {
    PointerEvent e;
    e.position = p;
    e.button = button;
    return ((*wheel).*handler)(e);
  }
  bool Key(int32_t key, KeyMod mods = 0) {
    KeyEvent e{key, 0, mods, false};
    return wheel->OnKeyDown(e);
  }

  std::shared_ptr<ColorWheel> wheel;
  std::vector<Change> changes;
  int resets = 0;
};

TEST_F(ColorWheelTest, TheWheelPicksHueAndStrengthFromAnyPointNotOnTheSlider) {
  EXPECT_EQ(wheel->SliderTrackRect(), (Rect{6, 118, 100, 10}));
  // The corner beside the disc: beyond the rim, so full strength toward the upper left.
  ASSERT_TRUE(Pointer(&ColorWheel::OnPointerDown, {2, 2}));
  EXPECT_NEAR(wheel->Hue(), 135, 1e-9);
  EXPECT_EQ(wheel->Strength(), 100);
  EXPECT_EQ(wheel->GetCursor({2, 2}, 0), kCursorHand);
  // Halfway out from the inner circle, to the right.
  Pointer(&ColorWheel::OnPointerMove, {56 + 16.8f + 19.6f, 56});
  EXPECT_NEAR(wheel->Hue(), 0, 1e-9);
  EXPECT_NEAR(wheel->Strength(), 50, 1e-3);
  // Inside the inner circle: no strength, the hue stays.
  Pointer(&ColorWheel::OnPointerUp, {60, 50});
  EXPECT_EQ(wheel->Strength(), 0);
  EXPECT_NEAR(wheel->Hue(), 0, 1e-9);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_FALSE(changes[1].final);
  EXPECT_TRUE(changes[2].final);
  EXPECT_FALSE(Pointer(&ColorWheel::OnPointerMove, {10, 10}));
}

TEST_F(ColorWheelTest, TheSliderSetsLumaAndEscapeRestoresThePressValues) {
  wheel->SetValues(40, 60, 10);
  ASSERT_TRUE(Pointer(&ColorWheel::OnPointerDown, {106, 123}));
  EXPECT_EQ(wheel->Luma(), 100);
  EXPECT_EQ(wheel->GetCursor({0, 0}, 0), kCursorResizeHorizontal);
  Pointer(&ColorWheel::OnPointerMove, {31, 140});
  EXPECT_EQ(wheel->Luma(), -50);
  EXPECT_TRUE(Key(vk::kEscape));
  EXPECT_EQ(wheel->Luma(), 10);
  EXPECT_EQ(wheel->Strength(), 60);
  EXPECT_TRUE(changes.back().final);
  EXPECT_FALSE(Key(vk::kEscape));  // no drag
  EXPECT_FALSE(wheel->OnPointerCaptureLost());
  EXPECT_FALSE(Pointer(&ColorWheel::OnPointerDown, {56, 56}, 2));
}

TEST_F(ColorWheelTest, KeysStepWrapAndClampAndResetAsksTheOwner) {
  struct Case {
    double hue, strength, luma;
    int32_t key;
    KeyMod mods;
    double toHue, toStrength, toLuma;
  };
  for (const Case& c : {Case{359.5, 0, 0, vk::kLeft, 0, 0.5, 0, 0}, Case{0.5, 0, 0, vk::kRight, 0, 359.5, 0, 0},
                        Case{10, 95, 0, vk::kUp, kModCtrl, 10, 100, 0}, Case{10, 5, 0, vk::kDown, kModCtrl, 10, 0, 0},
                        Case{10, 5, 95, vk::kRight, kModShift | kModCtrl, 10, 5, 100},
                        Case{10, 5, -99.5, vk::kLeft, kModShift, 10, 5, -100}}) {
    wheel->SetValues(c.hue, c.strength, c.luma);
    changes.clear();
    EXPECT_TRUE(Key(c.key, c.mods));
    EXPECT_NEAR(wheel->Hue(), c.toHue, 1e-9) << c.key;
    EXPECT_EQ(wheel->Strength(), c.toStrength) << c.key;
    EXPECT_EQ(wheel->Luma(), c.toLuma) << c.key;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].final);
  }
  EXPECT_FALSE(Key(vk::kHome));
  EXPECT_TRUE(Key(vk::kDelete));
  EXPECT_TRUE(Key(vk::kBackspace));
  EXPECT_TRUE(Pointer(&ColorWheel::OnDoubleClick, {100, 140}));
  EXPECT_EQ(resets, 3);
  changes.clear();
  wheel->SetValues(-30, 150, 0);
  EXPECT_EQ(wheel->Hue(), 330);
  EXPECT_EQ(wheel->Strength(), 100);
  EXPECT_TRUE(changes.empty());
}

TEST_F(ColorWheelTest, PaintingShowsSeventyTwoSpokesTheHandleAndTheLumaBar) {
  RecordingRenderer renderer;
  auto count = [](const std::vector<std::string>& calls, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  };
  wheel->OnPaint(renderer);
  std::vector<std::string> calls = renderer.TakeCalls();
  EXPECT_EQ(count(calls, "DrawLine"), 73u);  // the spokes and the slider's centre mark
  EXPECT_EQ(count(calls, "FillRect"), 0u);   // no luma, no bar
  // Without strength the handle sits in the centre, unfilled.
  EXPECT_EQ(count(calls, "FillCircle 56 56 7.84 #0080FF00"), 1u);  // hue 210
  wheel->SetValues(0, 100, 50);
  wheel->OnPaint(renderer);
  calls = renderer.TakeCalls();
  EXPECT_EQ(count(calls, "FillCircle 112 56 7.84 #FF0000"), 1u);
  EXPECT_EQ(count(calls, "FillRect 56 120 25 6 "), 1u);
}

}  // namespace
}  // namespace crl::ui
