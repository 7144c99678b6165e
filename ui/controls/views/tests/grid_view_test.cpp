#include "ui/controls/views/grid_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/motion.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

// Tiles of 64 with gaps of 6 in a 300-wide content: 4 columns (4 x 70 - 6 = 274).
class GridViewTest : public testing::ControlsTest {
 protected:
  GridViewTest() {
    grid = std::make_shared<GridView>();
    grid->onSelectionChanged = [this](int32_t f) { changes.push_back(f); };
    grid->label = [this](int32_t i) { return labels[static_cast<size_t>(i) % labels.size()]; };
    Show(grid, 400, 400);
    grid->SetItemCount(40);
    grid->Measure({300, 300, 200, 200});
    grid->Arrange({0, 0, 300, 200});
  }
  Point Centre(int32_t i) {
    const Rect r = grid->ItemRect(i);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void Press(Point p, int32_t button = 1, KeyMod mods = 0) {
    PointerEvent e = PointerAt(p, button, mods);
    grid->OnPointerDown(e);
  }
  void Move(Point p) {
    PointerEvent e = PointerAt(p);
    grid->OnPointerMove(e);
  }
  void Release(Point p, int32_t button = 1) {
    PointerEvent e = PointerAt(p, button);
    grid->OnPointerUp(e);
  }
  std::shared_ptr<GridView> grid;
  std::vector<int32_t> changes;
  std::vector<std::u16string> labels{u"apple", u"bread", u"butter", u"cheese", u"bowl"};
};

TEST_F(GridViewTest, ActivationPrefersTheCallbackWithModifiersWhichMayClearItself) {
  std::vector<std::string> calls;
  grid->onActivate = [&](int32_t i) { calls.push_back("plain " + std::to_string(i)); };
  grid->ActivateIndex(5);
  grid->onActivateWithModifiers = [&](int32_t i, KeyMod mods) {
    calls.push_back("mods " + std::to_string(i) + " " + std::to_string(mods));
    grid->onActivateWithModifiers = nullptr;  // the running callback is a copy
  };
  grid->ActivateIndex(7);
  grid->ActivateIndex(40);  // outside the items
  grid->ActivateIndex(8);
  EXPECT_EQ(calls, (std::vector<std::string>{"plain 5", "mods 7 0", "plain 8"}));
  EXPECT_EQ(grid->focusIndex, 8);
}

TEST_F(GridViewTest, LaysOutColumnsAndHitsOnlyTiles) {
  const GridView::Layout l = grid->ComputeLayout();
  EXPECT_EQ(l.columns, 4);
  EXPECT_TRUE(l.scrollBar);
  EXPECT_EQ(grid->IndexAt(Centre(5)), 5);
  EXPECT_EQ(grid->IndexAt({66, 10}), -1) << "the gap between tiles";
  grid->SetItemCount(10);
  grid->Arrange({0, 0, 300, 200});
  grid->SetCellSize(64, 64);
  EXPECT_EQ(grid->VisibleRange(), (std::pair<int32_t, int32_t>{0, 12 > 10 ? 10 : 12}));
}

TEST_F(GridViewTest, VisibleRangeCoversPartlyShownRows) {
  grid->SetItemCount(10);
  grid->SetCellSize(64, 64);
  grid->Arrange({0, 0, 216, 100});  // 3 columns, pitch 70, viewport 100
  EXPECT_EQ(grid->ComputeLayout().columns, 3);
  EXPECT_EQ(grid->VisibleRange(), (std::pair<int32_t, int32_t>{0, 6}));
}

TEST_F(GridViewTest, KeysFromNoFocus) {
  struct Case {
    int32_t key;
    int32_t expected;
  };
  const Case cases[] = {{39, 1}, {40, 4}, {37, 0}, {38, 0}, {35, 39}, {36, 0}};
  for (const Case& c : cases) {
    grid->SetSelectedIndex(-1, false);
    KeyEvent key = Key(c.key);
    EXPECT_TRUE(grid->OnKeyDown(key));
    EXPECT_EQ(grid->focusIndex, c.expected) << c.key;
    EXPECT_EQ(grid->SelectedIndices(), std::vector<int32_t>{c.expected});
  }
}

TEST_F(GridViewTest, ShiftExtendsFromTheAnchorAndWithoutOneClicksPlainly) {
  Press(Centre(6), 1, kModShift);
  Release(Centre(6));
  EXPECT_EQ(grid->SelectedIndices(), std::vector<int32_t>{6}) << "no anchor yet";
  Press(Centre(2), 1, kModShift);
  Release(Centre(2));
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<int32_t>{2, 3, 4, 5, 6}));
  Press(Centre(4), 1, kModCtrl);
  Release(Centre(4));
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<int32_t>{2, 3, 5, 6}));
}

TEST_F(GridViewTest, APressOnASelectedTileWaitsForTheReleaseOrDragsTheSelection) {
  grid->SetSelection({1, 2, 3}, 1, false);
  Press(Centre(2));
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<int32_t>{1, 2, 3}));
  Release(Centre(2));
  EXPECT_EQ(grid->SelectedIndices(), std::vector<int32_t>{2});
  grid->SetSelection({1, 2, 3}, 1, false);
  int dragged = -1;
  grid->onDragStart = [&](int32_t i) { dragged = i; };
  Press(Centre(2));
  Move({Centre(2).x + 5, Centre(2).y});
  EXPECT_EQ(dragged, 2);
  Release({Centre(2).x + 5, Centre(2).y});
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<int32_t>{1, 2, 3})) << "the drag took all";
}

TEST_F(GridViewTest, RightPressesSelectOnlyUnselectedTiles) {
  grid->SetSelection({1, 2}, 1, false);
  Press({296, 196}, 2);
  Release({296, 196}, 2);
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<int32_t>{1, 2})) << "empty space keeps it";
  Press(Centre(5), 2);
  Release(Centre(5), 2);
  EXPECT_EQ(grid->SelectedIndices(), std::vector<int32_t>{5});
}

TEST_F(GridViewTest, MarqueesAddWithCtrlAndEscapeRestores) {
  grid->SetItemCount(6);
  grid->Arrange({0, 0, 300, 200});
  grid->SetSelection({0, 5}, 0, false);
  // A press in the gap below the first row starts a marquee.
  Press({10, 66}, 1, kModCtrl);
  Move({150, 110});
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<int32_t>{0, 4, 5})) << "5 is not listed twice";
  Release({150, 110});
  Press({290, 190});
  EXPECT_TRUE(grid->SelectedIndices().empty()) << "a plain marquee starts empty";
  Move({10, 100});
  EXPECT_FALSE(grid->SelectedIndices().empty());
  changes.clear();
  KeyEvent escape = Key(27);
  EXPECT_TRUE(grid->OnKeyDown(escape));
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<int32_t>{0, 4, 5}));
}

TEST_F(GridViewTest, TypeAheadByLabel) {
  const auto type = [this](char16_t c) {
    KeyEvent e = Char(c);
    return grid->OnChar(e);
  };
  EXPECT_FALSE(type(u' ')) << "a first space is not consumed";
  EXPECT_TRUE(type(u'b'));
  EXPECT_EQ(grid->focusIndex, 1);
  EXPECT_TRUE(type(u'b'));
  EXPECT_EQ(grid->focusIndex, 2) << "the same letter again moves on";
  now += 1000;
  type(u'b');
  type(u'o');
  EXPECT_EQ(grid->focusIndex, 4);
  type(u'x');
  EXPECT_EQ(grid->typeAhead.typed, u"bo");
}

TEST_F(GridViewTest, FastNotchesScrollFromWhereTheFirstWasHeading) {
  SetAnimationsEnabled(true);
  PointerEvent wheel = PointerAt({50, 50});
  wheel.wheelDelta[0] = -1;
  EXPECT_TRUE(grid->OnPointerWheel(wheel));
  EXPECT_TRUE(grid->OnPointerWheel(wheel));
  EXPECT_FLOAT_EQ(grid->scrollMotion.target, 140);
  for (int i = 0; i < 5; ++i) grid->Advance(0.1);
  EXPECT_FLOAT_EQ(grid->scrollOffset, 140);
}

TEST_F(GridViewTest, AScrollBarOnlyForMoreThanHalfAUnit) {
  grid->SetItemCount(4);
  grid->Arrange({0, 0, 300, 63.5f});
  EXPECT_FALSE(grid->scrollBar->visible) << "64 is 0.5 taller than 63.5";
  grid->Arrange({0, 0, 300, 63.4f});
  EXPECT_TRUE(grid->scrollBar->visible);
}

TEST_F(GridViewTest, ItemCountAndSelectionSetters) {
  grid->SetItemCount(10);
  grid->SetSelectedIndex(7, false);
  grid->SetItemCount(5);
  EXPECT_TRUE(grid->SelectedIndices().empty());
  EXPECT_EQ(grid->focusIndex, -1);
  grid->SetItemCount(10);
  grid->SetSelectedIndex(3, false);
  grid->SetItemCount(5);
  EXPECT_EQ(grid->SelectedIndices(), std::vector<int32_t>{3});
  grid->SetSelection({9, 2}, -1, false);
  EXPECT_EQ(grid->SelectedIndices(), std::vector<int32_t>{2});
  EXPECT_EQ(grid->focusIndex, -1);
  EXPECT_EQ(grid->AccessibleItemName(1), u"bread");
  grid->label = nullptr;
  EXPECT_EQ(grid->AccessibleItemName(1), u"Row 1, column 2");
}

}  // namespace
}  // namespace crl::ui
