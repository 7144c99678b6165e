#include "ui/core/scroll_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

// Writes each chrome part as "part state fill" so painting is checked as a list.
class PartLog : public ChromePainter {
 public:
  Rect PaintSurface(Renderer&, uint8_t part, const ChromeSurface& s) override {
    parts.push_back(std::to_string(part) + " " + std::to_string(s.state) + " " +
                    FormatCallColor(s.fill));
    return s.bounds;
  }
  bool FixedScrollThumb() const override { return fixedThumb; }
  bool HidesIdleScrollBar() const override { return hidesIdle; }
  std::vector<std::string> parts;
  bool fixedThumb = false;
  bool hidesIdle = false;
};

class ScrollBarTest : public ::testing::Test {
 protected:
  ScrollBarTest() : painter(std::make_shared<PartLog>()) { SetChromePainter(painter); }
  ~ScrollBarTest() override {
    SetChromePainter(nullptr);
    ApplyStyle(DefaultThemeStyle());
  }
  // A vertical bar 12 x 200 at the origin (a horizontal one 200 x 12) over `range` with `page`.
  std::shared_ptr<ScrollBar> Bar(float range, float page, int orientation = 0) {
    auto bar = std::make_shared<ScrollBar>(orientation);
    bar->Arrange(orientation == 0 ? Rect{0, 0, 12, 200} : Rect{0, 0, 200, 12});
    bar->SetRange(range, page);
    bar->onValueChanged = [this](float v) { notified.push_back(v); };
    return bar;
  }
  static PointerEvent At(float x, float y) {
    PointerEvent e;
    e.button = 1;
    e.position = {x, y};
    return e;
  }
  static void WithArrowButtons() {
    Style s = DefaultThemeStyle();
    s.scrollBarButtonLength = 16;
    ApplyStyle(s);
  }

  std::shared_ptr<PartLog> painter;
  std::vector<float> notified;
};

TEST_F(ScrollBarTest, RangesAndValuesStayWithinTheirLimitsWithoutNotifying) {
  auto bar = Bar(100, 100);
  EXPECT_FALSE(bar->IsScrollable());
  PointerEvent press = At(6, 100);
  EXPECT_FALSE(bar->OnPointerDown(press));
  KeyEvent end{vk::kEnd, 0, 0, false};
  EXPECT_FALSE(bar->OnKeyDown(end));
  EXPECT_FALSE(bar->OnPointerWheel(press));
  bar->SetRange(-5, -1);
  EXPECT_EQ(bar->range, 0);
  EXPECT_EQ(bar->page, 0);
  bar->SetRange(1000, 100);
  bar->SetValue(900, false);
  bar->SetRange(500, 100);
  EXPECT_EQ(bar->value, 400);
  EXPECT_TRUE(notified.empty());
  bar->SetValue(-3, true);
  EXPECT_EQ(notified, std::vector<float>{0});
}

TEST_F(ScrollBarTest, TheThumbIsProportionalButNeverShorterThanAControl) {
  struct Case {
    float range, page, value;
    Rect thumb;
  };
  for (const Case& c : {Case{1000, 100, 450, {2, 88, 8, 24}},  // 20 would be below 24
                        Case{400, 200, 100, {2, 50, 8, 100}},
                        Case{400, 200, 0, {2, 0, 8, 100}}}) {
    auto bar = Bar(c.range, c.page);
    bar->SetValue(c.value, false);
    EXPECT_EQ(bar->ThumbRect(), c.thumb) << c.range << " " << c.value;
  }
  painter->fixedThumb = true;
  auto bar = Bar(1000, 100);
  EXPECT_EQ(bar->ThumbRect().height, 12);
}

TEST_F(ScrollBarTest, AHeldArrowStepsAtOnceThenAfterFourTenthsThenEveryTwentieth) {
  WithArrowButtons();
  auto bar = Bar(10000, 100);
  EXPECT_EQ(bar->ArrowRect(1), (Rect{0, 184, 12, 16}));
  PointerEvent down = At(6, 190);
  ASSERT_TRUE(bar->OnPointerDown(down));
  EXPECT_EQ(bar->value, 24);
  bar->Advance(0.39);
  EXPECT_EQ(bar->value, 24);
  bar->Advance(0.01);
  EXPECT_EQ(bar->value, 48);
  bar->Advance(0.05);
  EXPECT_EQ(bar->value, 72);
  // Off the arrow nothing moves; back on it the missed steps come at once.
  PointerEvent away = At(6, 100);
  bar->OnPointerMove(away);
  bar->Advance(0.21);  // due: 0.5, 0.55, 0.6 and 0.65
  EXPECT_EQ(bar->value, 72);
  bar->OnPointerMove(down);
  bar->Advance(0.0);
  EXPECT_EQ(bar->value, 72 + 4 * 24);
  EXPECT_TRUE(bar->OnPointerUp(down));
  EXPECT_FALSE(bar->Advance(1.0));
  EXPECT_EQ(bar->value, 168);
}

TEST_F(ScrollBarTest, DraggingTheThumbFollowsThePointerAndEscapePutsItBack) {
  auto bar = Bar(400, 200);
  bar->SetValue(0, false);
  PointerEvent down = At(6, 10);
  ASSERT_TRUE(bar->OnPointerDown(down));
  ASSERT_TRUE(bar->Dragging());
  PointerEvent move = At(6, 60);  // half of the 100 units of travel
  bar->OnPointerMove(move);
  EXPECT_EQ(bar->value, 100);
  KeyEvent escape{vk::kEscape, 0, 0, false};
  EXPECT_TRUE(bar->OnKeyDown(escape));
  EXPECT_EQ(bar->value, 0);
  EXPECT_EQ(notified, (std::vector<float>{100, 0}));
  EXPECT_FALSE(bar->OnKeyDown(escape));  // no drag: Escape is someone else's
  // A press in the track below the thumb pages once.
  PointerEvent track = At(6, 150);
  ASSERT_TRUE(bar->OnPointerDown(track));
  EXPECT_EQ(bar->value, 200);
  EXPECT_FALSE(bar->Dragging());
}

TEST_F(ScrollBarTest, WheelScrollsThreeLinesANotchOrThePreciseDistance) {
  struct Case {
    int orientation;
    bool precise;
    float notches, pixelsY, pixelsX;
    float expected;
  };
  for (const Case& c : {Case{0, false, -1, 0, 0, 72}, Case{0, true, 0, -30, -50, 30},
                        Case{1, true, 0, -30, -50, 50}, Case{1, true, 0, -30, 0, 30},
                        Case{1, false, -2, 0, 0, 144}}) {
    auto bar = Bar(1000, 100, c.orientation);
    PointerEvent e;
    e.precise = c.precise;
    e.wheelDelta[0] = c.notches;
    e.pixelDelta[0] = c.pixelsY;
    e.pixelDelta[1] = c.pixelsX;
    EXPECT_TRUE(bar->OnPointerWheel(e));
    EXPECT_EQ(bar->value, c.expected) << c.orientation << c.precise;
  }
  auto bar = Bar(1000, 100);
  PointerEvent none;
  EXPECT_FALSE(bar->OnPointerWheel(none));
  PointerEvent up;
  up.wheelDelta[0] = 1;  // already at the top: still the bar's
  EXPECT_TRUE(bar->OnPointerWheel(up));
}

TEST_F(ScrollBarTest, KeysMoveAlongTheAxisOnlyAndNeverWithModifiers) {
  struct Case {
    int orientation;
    int32_t key;
    uint32_t mods;
    bool handled;
    float expected;
  };
  // Every case starts at value 400 of 0..900 with page 100.
  for (const Case& c : {Case{0, vk::kPageUp, 0, true, 300}, Case{0, vk::kPageDown, 0, true, 500},
                        Case{0, vk::kHome, 0, true, 0}, Case{0, vk::kEnd, 0, true, 900},
                        Case{0, vk::kUp, 0, true, 376}, Case{0, vk::kDown, 0, true, 424},
                        Case{0, vk::kLeft, 0, false, 400}, Case{1, vk::kLeft, 0, true, 376},
                        Case{1, vk::kRight, 0, true, 424}, Case{1, vk::kDown, 0, false, 400},
                        Case{0, vk::kPageDown, kModShift, false, 400},
                        Case{0, vk::kReturn, 0, false, 400}}) {
    auto bar = Bar(1000, 100, c.orientation);
    bar->SetValue(400, false);
    KeyEvent e{c.key, 0, c.mods, false};
    EXPECT_EQ(bar->OnKeyDown(e), c.handled) << c.key;
    EXPECT_EQ(bar->value, c.expected) << c.key;
  }
  auto bar = Bar(1000, 100);
  bar->SetValue(900, false);
  notified.clear();
  KeyEvent end{vk::kEnd, 0, 0, false};
  EXPECT_TRUE(bar->OnKeyDown(end));
  EXPECT_TRUE(notified.empty());
}

TEST_F(ScrollBarTest, PaintingAsksForTrackThumbAndItsStatesOrNothingWhenIdle) {
  RecordingRenderer r;
  auto bar = Bar(1000, 100);
  bar->OnPaint(r);
  EXPECT_EQ(painter->parts, (std::vector<std::string>{"15 0 #0E101399", "14 0 #33424E"}));
  painter->parts.clear();
  bar->hovered = true;
  bar->OnPaint(r);
  EXPECT_EQ(painter->parts.back(), "14 1 #58646E");
  painter->parts.clear();
  bar->SetEnabled(false);
  bar->OnPaint(r);
  EXPECT_EQ(painter->parts.back(), "14 8 #788C98");
  painter->parts.clear();
  auto idle = Bar(100, 100);
  idle->OnPaint(r);
  EXPECT_EQ(painter->parts, std::vector<std::string>{"15 0 #0E101399"});
  painter->parts.clear();
  painter->hidesIdle = true;
  idle->OnPaint(r);
  EXPECT_TRUE(painter->parts.empty());
}

}  // namespace
}  // namespace crl::ui
