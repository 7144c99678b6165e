#include <gtest/gtest.h>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

struct ViewFixture {
  EditorContext context{nullptr};
  int views = 0;
  int snapping = 0;
  EditorContext::Subscription a =
      context.Subscribe(EditorEvent::TimelineViewChanged, [this] { ++views; });
  EditorContext::Subscription b =
      context.Subscribe(EditorEvent::TimelineSnappingChanged, [this] { ++snapping; });
};

TEST(EditorTimelineViewTest, ZoomAndScrollStayInRange) {
  ViewFixture f;
  f.context.SetTimelineZoom(10);
  EXPECT_EQ(f.context.TimelineView().zoom, 1000.0);
  f.context.SetTimelineZoom(1e15);
  EXPECT_EQ(f.context.TimelineView().zoom, 1e12);
  f.context.SetTimelineScroll(-5);
  EXPECT_EQ(f.context.TimelineView().scroll, 0);
  f.context.SetTimelineVerticalScroll(-3.0f);
  EXPECT_EQ(f.context.TimelineView().verticalScroll, 0.0f);
  EXPECT_EQ(f.views, 2);
}

TEST(EditorTimelineViewTest, ScrollAnimatesOnTheTickOrJumpsWithoutMotion) {
  ViewFixture f;
  f.context.ScrollTimelineTo(0);
  EXPECT_EQ(f.views, 0);
  f.context.ScrollTimelineTo(1000000);
  EXPECT_EQ(f.views, 1);
  EXPECT_EQ(f.context.TimelineView().scroll, 0);
  // A 0.5 s frame counts as 100 ms: 160 ms take two frames.
  EXPECT_TRUE(f.context.AdvanceTimelineAnimation(0.5));
  const std::int64_t halfway = f.context.TimelineView().scroll;
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 1000000);
  EXPECT_FALSE(f.context.AdvanceTimelineAnimation(0.5));
  EXPECT_EQ(f.context.TimelineView().scroll, 1000000);
  EXPECT_FALSE(f.context.AdvanceTimelineAnimation(0.5));

  f.context.SetInterfaceMotion(false, 160);
  const int before = f.views;
  f.context.ScrollTimelineTo(5);
  EXPECT_EQ(f.context.TimelineView().scroll, 5);
  EXPECT_EQ(f.views, before + 1);
}

TEST(EditorTimelineViewTest, ZoomAroundKeepsTheAnchorUnderItsPixel) {
  ViewFixture f;
  f.context.SetTimelineZoom(1e6);
  f.context.SetTimelineScroll(100000000);
  // The anchor sits a quarter into a 100-pixel view; it stays there on every frame.
  const std::int64_t anchor = 100000000 + 25 * 1000000;
  f.context.ZoomTimelineAround(4e6, anchor, 100.0f, false);
  for (int frame = 0; frame < 3; ++frame) {
    f.context.AdvanceTimelineAnimation(1.0 / 60);
    const TimelineViewState& view = f.context.TimelineView();
    const double fraction = (anchor - view.scroll) / (view.zoom * 100.0);
    EXPECT_GT(view.zoom, 1e6);
    EXPECT_NEAR(fraction, 0.25, 1e-6);
  }
  // Left of the view: the view's left edge stays put.
  ViewFixture g;
  g.context.SetInterfaceMotion(false, 160);
  g.context.SetTimelineZoom(1e6);
  g.context.SetTimelineScroll(50000000);
  g.context.ZoomTimelineAround(2e6, 0, 100.0f, true);
  EXPECT_EQ(g.context.TimelineView().scroll, 0);
  g.context.ZoomToSequence(100.0f);
  // An empty sequence fits ten and a half seconds.
  EXPECT_DOUBLE_EQ(g.context.TimelineView().zoom, static_cast<double>(2667168000000) / 100.0);
}

TEST(EditorTimelineViewTest, DragSnappingOverrideLastsOneDrag) {
  ViewFixture f;
  f.context.SetDragSnapOverride(true);
  EXPECT_FALSE(f.context.TimelineView().dragSnapOverride);
  f.context.SetTimelineGestureActive(true);
  f.context.SetTimelineGestureActive(false);
  EXPECT_EQ(f.snapping, 0);
  f.context.SetTimelineGestureActive(true);
  f.context.SetDragSnapOverride(true);
  EXPECT_EQ(f.snapping, 1);
  f.context.SetTimelineGestureActive(false);
  EXPECT_EQ(f.snapping, 2);
  EXPECT_FALSE(f.context.TimelineView().dragSnapOverride);
  f.context.SetSnapTarget(2, false);
  EXPECT_EQ(f.context.TimelineView().snapTargets, 29u);
  f.context.SetSnapTarget(2, true);
  f.context.SetSnapTarget(2, true);
  EXPECT_EQ(f.snapping, 4);
  f.context.SetWaveformBands(7);
  EXPECT_EQ(f.context.TimelineView().waveformStyle, 0);
}

}  // namespace
}  // namespace rhv::app
