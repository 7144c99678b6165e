#include "ui/core/splitter.h"

#include <gtest/gtest.h>

#include "ui/core/tests/fake_window.h"

namespace crl::ui {
namespace {

using testing::Box;

TEST(SplitterTest, TheBarIsPlacedByRatioAndKeepsTheMinimumPanes) {
  struct Case {
    float width;
    float pos;
  };
  for (const Case& c : {Case{800, 197.5f}, Case{200, 120}}) {
    Splitter s(0);
    auto a = std::make_shared<Box>(), b = std::make_shared<Box>();
    s.SetFirst(a);
    s.SetSecond(b);
    s.Measure({c.width, c.width, 100, 100});
    s.Arrange({0, 0, c.width, 100});
    EXPECT_FLOAT_EQ(s.barRect.x, c.pos) << c.width;
    EXPECT_FLOAT_EQ(a->bounds.width, c.pos);
    EXPECT_FLOAT_EQ(b->bounds.x, c.pos + 5);
  }
}

TEST(SplitterTest, DraggingSetsTheRatioWithinLimitsAndOnePaneTakesEverything) {
  Splitter s(0);
  auto a = std::make_shared<Box>(), b = std::make_shared<Box>();
  s.SetFirst(a);
  s.SetSecond(b);
  s.Arrange({0, 0, 800, 100});
  PointerEvent e;
  e.button = 1;
  e.position = {s.barRect.x + 1, 50};
  ASSERT_TRUE(s.OnPointerDown(e));
  e.position.x = 5000;
  EXPECT_TRUE(s.OnPointerMove(e));
  EXPECT_FLOAT_EQ(s.ratio, 0.95f);
  EXPECT_EQ(s.GetCursor({0, 0}, 0), 4);
  EXPECT_TRUE(s.OnPointerUp(e));
  s.SetRatio(0.01f);
  EXPECT_FLOAT_EQ(s.ratio, 0.05f);
  Splitter only(1);
  auto pane = std::make_shared<Box>();
  only.SetSecond(pane);
  only.Arrange({0, 0, 300, 200});
  EXPECT_EQ(pane->bounds, (Rect{0, 0, 300, 200}));
  EXPECT_EQ(only.barRect, Rect{});
}

TEST(CommandBarTest, ItemsHideByPriorityLaterFirstAndNeverAtZero) {
  CommandBar bar;
  std::vector<std::shared_ptr<Box>> ends;
  for (int32_t priority : {0, 1, 2, 2}) {
    auto item = std::make_shared<Box>();
    bar.AddChild(item);
    bar.SetItemPlacement(item.get(), 2, priority);
    ends.push_back(item);
  }
  // 4 items need 4 + 4 x 30 + 3 x 4 + 4 = 140; 3 need 106, which 110 holds.
  bar.Measure({110, 110, 40, 40});
  bar.Arrange({0, 0, 110, 38});
  EXPECT_TRUE(bar.items[ends[0].get()].shown);
  EXPECT_TRUE(bar.items[ends[1].get()].shown);
  EXPECT_TRUE(bar.items[ends[2].get()].shown);
  EXPECT_FALSE(bar.items[ends[3].get()].shown);  // the later of the two priority-2 items
  bar.Arrange({0, 0, 40, 38});
  EXPECT_TRUE(bar.items[ends[0].get()].shown);
  EXPECT_FALSE(bar.items[ends[1].get()].shown);
  EXPECT_FALSE(bar.items[ends[2].get()].shown);
  EXPECT_EQ(ends[3]->bounds, (Rect{0, 0, 0, 0}));
}

TEST(CommandBarTest, TwoRowsMoveTheEndGroupToTheSecondRowRightAligned) {
  CommandBar bar;
  bar.SetTwoRows(true);
  auto start = std::make_shared<Box>();
  auto end = std::make_shared<Box>();
  auto unplaced = std::make_shared<Box>();
  bar.AddChild(start);
  bar.AddChild(end);
  bar.AddChild(unplaced);  // no placement: an end item never hidden
  bar.SetItemPlacement(start.get(), 0, 0);
  bar.SetItemPlacement(end.get(), 2, 0);
  EXPECT_FLOAT_EQ(bar.HeightForWidth(80), 4 + 4 + 30 + 30 + 4);
  bar.Arrange({0, 0, 80, 80});
  EXPECT_FLOAT_EQ(start->bounds.y, 4);
  EXPECT_FLOAT_EQ(end->bounds.y, 4 + 30 + 4);
  EXPECT_FLOAT_EQ(unplaced->bounds.x + unplaced->bounds.width, 80 - 4);
}

}  // namespace
}  // namespace crl::ui
