#include "ui/controls/views/canvas_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"

namespace crl::ui {
namespace {

class CanvasViewTest : public testing::ControlsTest {
 protected:
  CanvasViewTest() {
    view = std::make_shared<CanvasView>();
    view->onSelectionChanged = [this](int32_t f) { changes.push_back(f); };
    view->onItemsMoved = [this](const std::vector<int32_t>& indices, Point offset) {
      moved.push_back({indices, offset});
    };
    Show(view, 500, 500);
    view->Arrange({0, 0, 400, 300});
    view->SetItems({{0, 0, 50, 50}, {100, 0, 50, 50}, {0, 100, 50, 50}});
    view->fitPending = false;
    view->pan = {0, 0};
    view->zoom = 1;
  }
  void Press(Point p, int32_t button = 1, KeyMod mods = 0) {
    PointerEvent e = PointerAt(p, button, mods);
    view->OnPointerDown(e);
  }
  void Move(Point p, KeyMod mods = 0) {
    PointerEvent e = PointerAt(p, 1, mods);
    view->OnPointerMove(e);
  }
  void Release(Point p) {
    PointerEvent e = PointerAt(p);
    view->OnPointerUp(e);
  }
  struct Move_ {
    std::vector<int32_t> indices;
    Point offset;
  };
  std::shared_ptr<CanvasView> view;
  std::vector<int32_t> changes;
  std::vector<Move_> moved;
};

TEST_F(CanvasViewTest, DraggingASelectedItemMovesTheWholeSelectionOnce) {
  view->SetSelection({0, 1}, 0, false);
  Press({120, 20});
  EXPECT_EQ(view->SelectedIndices(), (std::vector<int32_t>{0, 1}));
  Move({140, 30});
  Move({150, 35});
  Release({150, 35});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].indices, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(moved[0].offset.x, 30);
  EXPECT_EQ(moved[0].offset.y, 15);
  Press({120, 20});
  Move({140, 30});
  Move({120.3f, 20.2f});
  Release({120.3f, 20.2f});
  EXPECT_EQ(moved.size(), 1u) << "back at the start: nothing to report";
}

TEST_F(CanvasViewTest, AltSnapsWithinEightScreenUnits) {
  struct Case {
    float zoom;
    float screenGap;
    bool snaps;
  };
  const Case cases[] = {{1, 6, true}, {2, 6, true}, {1, 9, false}, {2, 9, false}};
  for (const Case& c : cases) {
    view->zoom = c.zoom;
    view->SetSelectedIndex(0, false);
    // Item 0's right edge (50) moved to within screenGap of item 1's left edge (100).
    const float canvasGap = c.screenGap / c.zoom;
    const Point snapped = view->SnapDragOffset({50 - canvasGap, 0});
    EXPECT_EQ(snapped.x == 50, c.snaps) << c.zoom << " " << c.screenGap;
  }
}

TEST_F(CanvasViewTest, EscapeDuringAMarqueeRestoresWithoutACallback) {
  view->SetSelectedIndex(2, false);
  Press({300, 250}, 1, kModCtrl);
  Move({10, 10});
  EXPECT_EQ(view->SelectedIndices(), (std::vector<int32_t>{0, 1, 2}));
  changes.clear();
  KeyEvent escape = Key(27);
  EXPECT_TRUE(view->OnKeyDown(escape));
  EXPECT_EQ(view->SelectedIndices(), std::vector<int32_t>{2});
  EXPECT_TRUE(changes.empty());
}

TEST_F(CanvasViewTest, ZoomToFitStopsAt125AndCopesWithTinyViews) {
  view->SetItems({{0, 0, 100, 100}});
  view->Arrange({0, 0, 1000, 1000});
  view->ZoomToFit();
  EXPECT_FLOAT_EQ(view->zoom, 1.25f);
  view->Arrange({0, 0, 40, 40});
  view->ZoomToFit();
  EXPECT_FLOAT_EQ(view->zoom, 0.25f) << "1 / 100, clamped";
  EXPECT_FLOAT_EQ(view->pan.x, -88);
}

TEST_F(CanvasViewTest, ZoomIsClampedAndAnchored) {
  std::vector<float> zooms;
  view->onZoomChanged = [&](float z) { zooms.push_back(z); };
  view->ZoomAt({100, 100}, 10);
  EXPECT_EQ(view->zoom, 4);
  view->ZoomAt({100, 100}, 1);
  view->ZoomAt({100, 100}, 1.00005f);
  EXPECT_EQ(zooms.size(), 2u);
  const Point before = view->ToCanvas({200, 120});
  const Point anchor{200, 120};
  view->ZoomBySteps(2, &anchor);
  EXPECT_NEAR(view->zoom, 1.3225f, 1e-5);
  const Point after = view->ToCanvas({200, 120});
  EXPECT_NEAR(after.x, before.x, 1e-3);
  EXPECT_NEAR(after.y, before.y, 1e-3);
}

TEST_F(CanvasViewTest, ArrowsFromNoFocusPickTheReadingOrderEnds) {
  KeyEvent right = Key(39);
  EXPECT_TRUE(view->OnKeyDown(right));
  EXPECT_EQ(view->focusIndex, 0);
  view->SetSelectedIndex(-1, false);
  KeyEvent left = Key(37);
  view->OnKeyDown(left);
  EXPECT_EQ(view->focusIndex, 2);
  KeyEvent up = Key(38);
  view->OnKeyDown(up);
  EXPECT_EQ(view->focusIndex, 0) << "the aligned item above";
  view->OnKeyDown(right);
  EXPECT_EQ(view->focusIndex, 1);
}

TEST_F(CanvasViewTest, WheelPansByNotchesAndAltZoomsPerHundredTwenty) {
  view->zoom = 2;
  PointerEvent notch = PointerAt({100, 100});
  notch.wheelDelta[0] = -1;
  EXPECT_TRUE(view->OnPointerWheel(notch));
  EXPECT_FLOAT_EQ(view->pan.y, 24) << "48 screen units at zoom 2";
  PointerEvent pad = PointerAt({100, 100});
  pad.precise = true;
  pad.modifiers = kModAlt;
  pad.pixelDelta[0] = 40;  // 100 of 120
  view->OnPointerWheel(pad);
  EXPECT_EQ(view->zoom, 2);
  view->OnPointerWheel(pad);
  EXPECT_NEAR(view->zoom, 2 * 1.15f, 1e-5);
  EXPECT_NEAR(view->wheelAccumulator, 80, 1e-6);
}

TEST_F(CanvasViewTest, TheSpatialIndexStartsAt64Items) {
  std::vector<Rect> many;
  for (int i = 0; i < 63; ++i) many.push_back({static_cast<float>(i * 20), 0, 10, 10});
  ASSERT_TRUE(view->SetItems(many));
  EXPECT_TRUE(view->cells.empty());
  many.push_back({0, 500, 10, 10});
  ASSERT_TRUE(view->SetItems(many));
  EXPECT_FALSE(view->cells.empty());
  view->pan = {0, 0};
  view->zoom = 1;
  const std::vector<int32_t> shown = view->PaintList();
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_EQ(std::find(shown.begin(), shown.end(), 63), shown.end()) << "below the view";
}

// Positions come from project files: values that are not numbers are refused whole, and huge
// ones are indexed without converting out-of-range floats.
TEST_F(CanvasViewTest, ItemsThatAreNotFiniteAreRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float big = std::numeric_limits<float>::max();
  struct Case {
    Rect bad;
    bool accepted;
  };
  const Case cases[] = {{{nan, 0, 10, 10}, false}, {{0, inf, 10, 10}, false}, {{0, 0, nan, 10}, false},
                        {{big, 0, big, 10}, false}, {{-big / 2, -big / 2, big / 4, big / 4}, true},
                        {{1e30f, 1e30f, 1, 1}, true}};
  for (const Case& c : cases) {
    std::vector<Rect> list(70, Rect{0, 0, 10, 10});
    list[5] = c.bad;
    // Opposite ends of the float range: each item finite, their union wider than a float holds.
    list[6] = {big * 0.75f, 0, 1, 1};
    list[7] = {-big * 0.75f, 0, 1, 1};
    view->SetItems({{1, 1, 1, 1}});
    EXPECT_EQ(view->SetItems(list), c.accepted);
    EXPECT_EQ(view->items.size(), c.accepted ? 70u : 1u) << "a refused list changes nothing";
    (void)view->PaintList();
    (void)view->IndexAt({10, 10});
  }
}

}  // namespace
}  // namespace crl::ui
