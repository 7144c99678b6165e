#include "ui/core/containers.h"

#include <gtest/gtest.h>

#include "ui/core/scroll_viewer.h"
#include "ui/core/tests/fake_window.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

using testing::Box;

std::shared_ptr<Box> Child(float w, float h, float grow = 0, float shrink = 1) {
  auto b = std::make_shared<Box>(Size{w, h});
  b->flex[0] = grow;
  b->flex[1] = shrink;
  return b;
}

TEST(StackPanelTest, InvisibleChildrenAddNoSpacing) {
  StackPanel s(1);
  s.SetSpacing(4);
  auto a = Child(10, 20), b = Child(10, 30), c = Child(10, 0);
  s.AddChild(a);
  s.AddChild(b);
  s.AddChild(c);
  c->SetVisible(false);
  EXPECT_FLOAT_EQ(s.Measure({0, 500, 0, 500}).height, 54);
}

struct FlexCase {
  float width;
  float w1, w2;
  float g1, g2;
  float minWidth;
  float expect1, expect2;
};

TEST(StackPanelTest, GrowAndShrinkShareTheDifference) {
  const FlexCase cases[] = {
      {300, 100, 100, 1, 2, 0, 133.333f, 166.667f},
      {100, 80, 80, 0, 0, 0, 50, 50},
      {100, 80, 80, 0, 0, 70, 70, 70},  // the minimum wins; the stack overflows
  };
  for (const FlexCase& c : cases) {
    StackPanel s(0);
    auto a = Child(c.w1, 10, c.g1), b = Child(c.w2, 10, c.g2);
    a->minimumSize.width = b->minimumSize.width = c.minWidth;
    s.AddChild(a);
    s.AddChild(b);
    s.Measure({0, 100000, 0, 100});
    s.Arrange({0, 0, c.width, 10});
    EXPECT_NEAR(a->bounds.width, c.expect1, 0.01) << c.width;
    EXPECT_NEAR(b->bounds.width, c.expect2, 0.01) << c.width;
  }
}

TEST(StackPanelTest, CrossAlignmentCentresAndTokensReplaceTheOwnSpacing) {
  StackPanel s(1);
  s.crossAlignment = 1;
  auto a = Child(50, 10);
  s.AddChild(a);
  s.Measure({0, 200, 0, 200});
  s.Arrange({0, 0, 200, 200});
  EXPECT_EQ(a->bounds, (Rect{75, 0, 50, 10}));
  s.SetSpacingTokens(style_token::spaceS, style_token::spaceM);
  EXPECT_FLOAT_EQ(s.Spacing(), CurrentStyle().spaceS + CurrentStyle().spaceM);
  s.SetSpacing(3);
  EXPECT_EQ(s.spacingTokens[0], -1);
  EXPECT_FLOAT_EQ(s.Spacing(), 3);
}

TEST(AnchorPanelTest, TakesWhatItIsOffered) {
  AnchorPanel p;
  EXPECT_EQ(p.Measure({0, 400, 0, 300}), (Size{400, 300}));
  EXPECT_FLOAT_EQ(p.Measure({0, 1e9f, 0, 300}).width, 1);
  p.SetUnboundedSize(240, 120);
  EXPECT_EQ(p.Measure({0, 1e9f, 0, 1e9f}), (Size{240, 120}));
  EXPECT_EQ(p.Measure({0, 400, 0, 300}), (Size{400, 300})) << "a bound still wins";
}

TEST(DockPanelTest, StripsAreTakenInChildOrderAndTheLastFillWins) {
  DockPanel d;
  auto top = Child(10, 30), left = Child(100, 10), fillA = Child(1, 1), fillB = Child(1, 1);
  d.AddChild(top);
  d.AddChild(left);
  d.AddChild(fillA);
  d.AddChild(fillB);
  d.SetDock(top.get(), 1);
  d.SetDock(left.get(), 0);
  fillA->bounds = {9, 9, 9, 9};
  d.Measure({0, 400, 0, 300});
  d.Arrange({0, 0, 400, 300});
  EXPECT_EQ(top->bounds, (Rect{0, 0, 400, 30}));
  EXPECT_EQ(left->bounds, (Rect{0, 30, 100, 270}));
  EXPECT_EQ(fillB->bounds, (Rect{100, 30, 300, 270}));
  EXPECT_EQ(fillA->bounds, (Rect{9, 9, 9, 9}));
}

TEST(GridTest, TracksAreFixedAutoAndStar) {
  Grid g;
  g.SetColumns({{1, 100}, {0, 0}, {2, 1}, {2, 3}});
  g.SetSpacing(10, 0);
  auto wide = Child(80, 10);
  g.AddChild(wide);
  g.SetCell(wide.get(), 1, 0, 1, 1);
  g.Measure({0, 600, 0, 100});
  const auto cols = g.TrackSizes(true, 600);
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_FLOAT_EQ(cols[1], 80);
  EXPECT_FLOAT_EQ(cols[2], 97.5f);
  EXPECT_FLOAT_EQ(cols[3], 292.5f);
}

TEST(GridTest, SpansUseTheSpacingBetweenTracksAndUnboundedStarsMeasure200) {
  Grid g;
  g.SetColumns({{1, 50}, {1, 70}});
  g.SetRows({{1, 20}});
  g.SetSpacing(5, 0);
  auto c = Child(1, 1);
  g.AddChild(c);
  g.SetCell(c.get(), 0, 0, 2, 1);
  g.Measure({0, 500, 0, 500});
  g.Arrange({0, 0, 500, 500});
  EXPECT_FLOAT_EQ(c->bounds.width, 125);
  Grid star;
  EXPECT_FLOAT_EQ(star.Measure({0, 1e9f, 0, 50}).width, 200);
}

TEST(ScrollViewerTest, OffsetsClampAndNotchesAddToTheAnimationTarget) {
  SetAnimationsEnabled(true);
  auto viewer = std::make_shared<ScrollViewer>();
  auto content = Child(100, 1000);
  viewer->SetContent(content);
  viewer->Measure({0, 300, 0, 400});
  viewer->Arrange({0, 0, 300, 400});
  viewer->ScrollTo(0, 700);
  viewer->Arrange({0, 0, 300, 400});
  EXPECT_FLOAT_EQ(viewer->offset.y, 600);
  viewer->ScrollTo(0, 0);
  PointerEvent notch;
  notch.wheelDelta[0] = -1;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(viewer->OnPointerWheel(notch));
  EXPECT_FLOAT_EQ(viewer->motion.target, 144);
  EXPECT_TRUE(viewer->Registered());
  PointerEvent precise;
  precise.precise = true;
  precise.pixelDelta[0] = -10;
  EXPECT_TRUE(viewer->OnPointerWheel(precise));
  EXPECT_FLOAT_EQ(viewer->offset.y, 10);
  SetAnimationsEnabled(false);
  EXPECT_TRUE(viewer->OnPointerWheel(notch));
  EXPECT_FLOAT_EQ(viewer->offset.y, 58);
  SetAnimationsEnabled(true);
}

TEST(ScrollViewerTest, ShortContentLeavesTheWheelToTheParentAndOnlyMiddlePans) {
  auto viewer = std::make_shared<ScrollViewer>();
  viewer->SetContent(Child(100, 100));
  viewer->Measure({0, 300, 0, 400});
  viewer->Arrange({0, 0, 300, 400});
  PointerEvent e;
  e.wheelDelta[0] = -1;
  EXPECT_FALSE(viewer->OnPointerWheel(e));
  e.button = 3;
  EXPECT_FALSE(viewer->OnPointerDown(e));
  viewer->SetContent(Child(100, 1000));
  viewer->Measure({0, 300, 0, 400});
  viewer->Arrange({0, 0, 300, 400});
  e.button = 1;
  EXPECT_FALSE(viewer->OnPointerDown(e));
  e.button = 3;
  EXPECT_TRUE(viewer->OnPointerDown(e));
  EXPECT_EQ(viewer->GetCursor({}, 0), 22);
}

TEST(ScrollViewerTest, ScrollIntoViewBringsTheBottomToTheViewportBottom) {
  auto viewer = std::make_shared<ScrollViewer>();
  auto content = std::make_shared<Element>();
  auto item = Child(10, 10);
  content->AddChild(Child(10, 395));
  content->AddChild(item);
  viewer->SetContent(content);
  viewer->Measure({0, 300, 0, 400});
  viewer->Arrange({0, 0, 300, 400});
  ScrollViewer::ScrollIntoView(item.get());
  viewer->Arrange({0, 0, 300, 400});
  EXPECT_FLOAT_EQ(viewer->offset.y, 5);
}

TEST(ScrollAreaTest, TheBarShowsOnlyBeyondHalfAUnit) {
  Element view;
  ScrollArea area;
  area.Attach(&view, 1);
  area.SetRange(100.4f, 100);
  EXPECT_FALSE(area.IsBarShown());
  area.SetRange(100.6f, 100);
  EXPECT_TRUE(area.IsBarShown());
  const Rect rest = area.Arrange({0, 0, 200, 100});
  EXPECT_FLOAT_EQ(rest.width, 200 - ScrollBarThickness());
}

}  // namespace
}  // namespace crl::ui
