#include <gtest/gtest.h>

#include "ui/core/element.h"
#include "ui/core/tests/fake_window.h"

namespace crl::ui {
namespace {

using testing::Box;

TEST(MeasureTest, MarginsAreAddedAfterFittingTheConstraints) {
  Box e({100, 20});
  for (float& m : e.margin) m = 5;
  const Size s = e.Measure({0, 100, 0, 100});
  EXPECT_EQ(s, (Size{110, 30}));
  EXPECT_EQ(e.desiredSize, s);
  EXPECT_EQ(e.dirty & kDirtyMeasure, 0u);
}

TEST(MeasureTest, InvisibleChildrenMeasureZeroAndAreSkipped) {
  auto parent = std::make_shared<Element>();
  auto a = std::make_shared<Box>(Size{40, 10});
  auto b = std::make_shared<Box>(Size{60, 15});
  parent->AddChild(a);
  parent->AddChild(b);
  b->SetVisible(false);
  EXPECT_EQ(parent->Measure({0, 500, 0, 500}), (Size{40, 10}));
  EXPECT_EQ(b->Measure({0, 500, 0, 500}), Size{});
  parent->Arrange({0, 0, 500, 500});
  EXPECT_EQ(b->bounds, Rect{});
}

TEST(MeasureTest, PreferredMinimumAndMaximumSizesApplyInOrder) {
  Box e({50, 50});
  e.preferredSize = {80, 0};
  e.maximumSize = {70, 1e9f};
  e.minimumSize = {0, 60};
  EXPECT_EQ(e.Measure({0, 1000, 0, 1000}), (Size{70, 60}));
}

struct AnchorCase {
  ElementLayout layout;
  Rect expected;
};

TEST(ArrangeTest, AnchoredChildrenArePlacedByTheirBlocks) {
  ElementLayout point;
  point.anchored = true;
  point.anchorMin[0] = point.anchorMin[1] = 0.5f;
  point.anchorMax[0] = point.anchorMax[1] = 0.5f;
  point.pivot[0] = point.pivot[1] = 0.5f;
  point.fixedSize[0] = 100;
  point.fixedSize[1] = 40;
  ElementLayout stretched;
  stretched.anchored = true;
  stretched.offsets[0] = 10;
  stretched.offsets[1] = 20;
  stretched.offsets[2] = 30;
  stretched.offsets[3] = 40;
  for (const AnchorCase& c : {AnchorCase{point, {150, 130, 100, 40}},
                              AnchorCase{stretched, {10, 20, 360, 240}}}) {
    auto parent = std::make_shared<Element>();
    auto child = std::make_shared<Box>(Size{5, 5});
    child->SetLayout(c.layout);
    parent->AddChild(child);
    parent->Measure({400, 400, 300, 300});
    parent->Arrange({0, 0, 400, 300});
    EXPECT_EQ(child->bounds, c.expected);
  }
}

TEST(ArrangeTest, UnanchoredChildrenStackWithTheirDesiredHeight) {
  auto parent = std::make_shared<Element>();
  auto a = std::make_shared<Box>(Size{10, 20});
  auto b = std::make_shared<Box>(Size{10, 30});
  parent->AddChild(a);
  parent->AddChild(b);
  parent->Measure({0, 200, 0, 200});
  parent->Arrange({0, 0, 200, 200});
  EXPECT_EQ(a->bounds, (Rect{0, 0, 200, 20}));
  EXPECT_EQ(b->bounds, (Rect{0, 20, 200, 30}));
  EXPECT_EQ(parent->dirty & kDirtyArrange, 0u);
  EXPECT_NE(parent->dirty & kDirtyPaint, 0u);
}

TEST(ArrangeTest, SafeAreaInsetsAreRemovedWhereTheyOverlap) {
  auto root = std::make_shared<Element>();
  root->safeAreaInsets[1] = 32;
  root->bounds = {0, 0, 800, 800};
  auto high = std::make_shared<Element>();
  auto low = std::make_shared<Element>();
  root->AddChild(high);
  root->AddChild(low);
  high->SetRespectsSafeArea(true);
  low->SetRespectsSafeArea(true);
  struct Probe {
    std::shared_ptr<Element> e;
    float y;
    float contentTop;
  };
  for (const Probe& p : {Probe{high, 10, 32}, Probe{low, 40, 40}}) {
    p.e->Arrange({0, p.y, 800, 100});
    // The content rectangle the element laid its children out in starts below the inset.
    auto child = std::make_shared<Box>(Size{1, 1});
    p.e->AddChild(child);
    p.e->Arrange({0, p.y, 800, 100});
    EXPECT_FLOAT_EQ(child->bounds.y, p.contentTop) << p.y;
  }
}

TEST(ArrangeTest, ContentRectNeverGoesNegative) {
  Element e;
  e.padding[0] = e.padding[2] = 30;
  e.borderWidth = 5;
  e.Arrange({0, 0, 20, 20});
  const Rect c = e.ContentRect();
  EXPECT_EQ(c.width, 0);
  EXPECT_EQ(c.height, 10);
}

}  // namespace
}  // namespace crl::ui
