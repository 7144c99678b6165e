#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/render/cursor_kind.h"
#include "ui/theme/style.h"
#include "ui/views/list/list_view.h"
#include "ui/views/list/tests/list_test_metrics.h"

namespace crl::ui {
namespace {

using testing::kHeader;
using testing::kRow;

// Twenty rows in a list 300 x (26 + 5 rows): a fixed "name" column 100 wide (8..108) and a
// flexible "path" column (108..288, beside the scroll bar).
class ListPointerTest : public ::testing::Test {
 protected:
  ListPointerTest() {
    ApplyStyle(DefaultThemeStyle());
    list = std::make_shared<ListView>();
    ListView::Column name, path;
    name.key = u"name";
    name.width = name.minWidth = 100;
    path.key = u"path";
    path.width = 1;
    path.minWidth = 50;
    path.flex = true;
    list->SetColumns({name, path});
    list->SetRowCount(20);
    list->Measure({0, 300, 0, kHeader + 5 * kRow});
    list->Arrange({0, 0, 300, kHeader + 5 * kRow});
    list->onSelectionChanged = [this](int32_t row) { selections.push_back(row); };
  }
  static PointerEvent At(float x, float y, int32_t button = 1, KeyMod mods = 0) {
    PointerEvent e;
    e.position = {x, y};
    e.button = button;
    e.modifiers = mods;
    return e;
  }
  // The middle of a row where it is now (selecting may have scrolled it).
  float RowY(int32_t row) const {
    const Rect r = list->RowRect(row);
    return r.y + r.height / 2;
  }
  bool Down(float x, float y, int32_t button = 1, KeyMod mods = 0) {
    PointerEvent e = At(x, y, button, mods);
    return list->OnPointerDown(e);
  }
  bool Move(float x, float y) {
    PointerEvent e = At(x, y, 0);
    return list->OnPointerMove(e);
  }
  bool Up(float x, float y, int32_t button = 1) {
    PointerEvent e = At(x, y, button);
    return list->OnPointerUp(e);
  }
  void Click(int32_t row, KeyMod mods = 0) {
    Down(20, RowY(row), 1, mods);
    Up(20, RowY(row));
  }

  std::shared_ptr<ListView> list;
  std::vector<int32_t> selections;
};

TEST_F(ListPointerTest, ClicksSelectWithShiftAndCtrlAndNarrowAMultipleSelectionOnRelease) {
  // Shift with neither anchor nor current row: just the row.
  Click(3, kModShift);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{3}));
  Click(1, kModShift);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{1, 2, 3}));
  // Ctrl on the only selected row leaves it selected.
  Click(0);
  Click(0, kModCtrl);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{0}));
  list->SetSelectedRows({0, 1, 2, 3, 4}, 0, false);
  // A press inside a multiple selection keeps it until the release.
  EXPECT_TRUE(Down(20, RowY(2)));
  EXPECT_EQ(list->SelectedCount(), 5u);
  EXPECT_EQ(list->CurrentRow(), 2);
  EXPECT_FALSE(Up(20, RowY(2)));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{2}));
  // Dragging instead keeps all five for the drag.
  list->SetSelectedRows({0, 1, 2, 3, 4}, 0, false);
  std::vector<int32_t> dragged;
  list->onDragStart = [&](int32_t row, Point) { dragged.push_back(row); };
  Down(20, RowY(2));
  EXPECT_TRUE(Move(20, RowY(2) + 3));  // within the slop: still a press
  EXPECT_TRUE(dragged.empty());
  EXPECT_FALSE(Move(20, RowY(2) + 7));
  EXPECT_EQ(dragged, (std::vector<int32_t>{2}));
  Up(20, RowY(3));
  EXPECT_EQ(list->SelectedCount(), 5u);
}

TEST_F(ListPointerTest, ReorderingReportsTheFinalIndexAndLosingTheCaptureRestores) {
  std::vector<std::pair<int32_t, int32_t>> moves;
  list->onRowsMoved = [&](int32_t from, int32_t to) { moves.push_back({from, to}); };
  struct Case {
    int32_t source, insertion;
    bool reported;
    int32_t to;
  };
  for (const Case& c : {Case{2, 5, true, 4}, Case{2, 2, false, 0}, Case{2, 3, false, 0},
                        Case{3, 0, true, 0}}) {
    moves.clear();
    Down(20, RowY(c.source));
    const float y = list->RowRect(c.insertion).y;
    Move(20, y + 1);
    ASSERT_EQ(list->ReorderInsertionIndex(), c.insertion) << c.source << "->" << c.insertion;
    Up(20, y + 1);
    EXPECT_EQ(list->ReorderInsertionIndex(), -1);
    ASSERT_EQ(moves.size(), c.reported ? 1u : 0u) << c.source << "->" << c.insertion;
    if (c.reported) {
      EXPECT_EQ(moves[0], (std::pair<int32_t, int32_t>{c.source, c.to}));
    }
  }
  // A press that changed the selection and then lost the capture puts the selection back.
  list->SelectRow(7, false);
  selections.clear();
  Down(20, RowY(6));
  EXPECT_TRUE(list->OnPointerCaptureLost());
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{7}));
  EXPECT_EQ(selections, (std::vector<int32_t>{6, 7}));
  EXPECT_FALSE(list->OnPointerCaptureLost());
}

TEST_F(ListPointerTest, BorderDragsKeepBothMinimumsAndEscapeRestoresBothWidths) {
  int changed = 0;
  list->onColumnsChanged = [&] { ++changed; };
  EXPECT_EQ(list->GetCursor({108, 10}, 0), kCursorResizeHorizontal);
  EXPECT_EQ(list->GetCursor({60, 10}, 0), kCursorArrow);
  struct Case {
    float toX, name;
  };
  // Beside the scroll bar name is 100 (min 100) and path 180 (min 50): name may grow to 230,
  // never shrink.
  for (const Case& c : {Case{50, 100}, Case{208, 200}, Case{400, 230}}) {
    ASSERT_TRUE(Down(108, 10));
    Move(c.toX, 10);
    EXPECT_FLOAT_EQ(list->Columns()[0].width, c.name) << c.toX;
    EXPECT_TRUE(list->OnPointerCaptureLost());
    EXPECT_FLOAT_EQ(list->Columns()[0].width, 100);
    EXPECT_TRUE(list->Columns()[1].flex);
  }
  EXPECT_EQ(changed, 0);
  Down(108, 10);
  Move(158, 10);
  Up(158, 10);
  EXPECT_EQ(changed, 1);
  EXPECT_FLOAT_EQ(list->Columns()[0].width, 150);
  // Two flexible neighbours: the dragged one becomes fixed, the other stays flexible.
  ListView::Column a, b;
  a.key = u"a";
  b.key = u"b";
  a.width = b.width = 1;
  a.minWidth = b.minWidth = 40;
  a.flex = b.flex = true;
  list->SetColumns({a, b});
  list->Arrange({0, 0, 300, kHeader + 5 * kRow});
  const float border = 8 + list->LayoutColumnWidths()[0];
  Down(border, 10);
  Move(border + 20, 10);
  Up(border + 20, 10);
  EXPECT_FALSE(list->Columns()[0].flex);
  EXPECT_TRUE(list->Columns()[1].flex);
  EXPECT_FLOAT_EQ(list->Columns()[0].width, border + 20 - 8);
}

TEST_F(ListPointerTest, AHeaderClickReportsAndAHeaderDragReorders) {
  std::vector<std::u16string> clicked;
  int changed = 0;
  list->onHeaderClicked = [&](const ListView::Column& c) { clicked.push_back(c.key); };
  list->onColumnsChanged = [&] { ++changed; };
  Down(200, 10);
  Move(204, 10);
  Up(204, 10);
  EXPECT_EQ(clicked, (std::vector<std::u16string>{u"path"}));
  Down(200, 10);
  Move(150, 10);
  EXPECT_TRUE(list->HeaderDragging());
  Up(20, 10);
  EXPECT_EQ(list->Columns()[0].key, u"path");
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(clicked.size(), 1u);
  // The header menu's toggles: the last visible column stays.
  std::vector<std::string> toggled;
  list->onColumnVisibilityChanged = [&](const ListView::Column& c, bool shown) {
    toggled.push_back(std::string(c.key.begin(), c.key.end()) + (shown ? "+" : "-"));
  };
  list->ToggleColumnFromMenu(1);
  list->ToggleColumnFromMenu(2);
  list->ToggleColumnFromMenu(1);
  list->ToggleColumnFromMenu(9);
  EXPECT_EQ(toggled, (std::vector<std::string>{"path-", "path+"}));
  EXPECT_EQ(changed, 3);
}

TEST_F(ListPointerTest, PanningAndTheWheelScrollAndCancellingAPanGoesBack) {
  list->SetScrollOffset(56);
  ASSERT_TRUE(Down(20, 100, 3));
  Move(20, 60);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 96);
  EXPECT_TRUE(list->OnPointerCaptureLost());
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 56);
  // Two quick notches aim six rows from where the scroll started, eased.
  list->SetScrollOffset(0);
  PointerEvent wheel = At(20, 100, 0);
  wheel.wheelDelta[0] = -1;
  ASSERT_TRUE(list->OnPointerWheel(wheel));
  list->Advance(0.03);
  const float partway = list->ScrollOffset();
  EXPECT_GT(partway, 0);
  EXPECT_LT(partway, 3 * kRow);
  ASSERT_TRUE(list->OnPointerWheel(wheel));
  list->Advance(1);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 6 * kRow);
  // A precise delta moves at once.
  PointerEvent pixels = At(20, 100, 0);
  pixels.precise = true;
  pixels.pixelDelta[0] = 20;
  list->OnPointerWheel(pixels);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 6 * kRow - 20);
  // With every row in view the middle button has nothing to pan.
  list->SetRowCount(3);
  EXPECT_FALSE(Down(20, 60, 3));
}

TEST_F(ListPointerTest, ARubberBandSweepsRowsAndLosingTheCaptureRestoresTheSelection) {
  list->SetRowCount(3);  // rows 26..110, empty space below
  list->SelectRow(2, false);
  ASSERT_TRUE(Down(200, 150));
  EXPECT_EQ(list->SelectedCount(), 0u);  // without Ctrl the band starts from nothing
  Move(200, 148);                        // within the slop
  EXPECT_FALSE(list->RubberBandVisible());
  Move(150, 60);
  EXPECT_TRUE(list->RubberBandVisible());
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(list->CurrentRow(), 2);
  EXPECT_TRUE(list->OnPointerCaptureLost());
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{2}));
  // With Ctrl the rows already selected stay.
  list->SelectRow(0, false);
  Down(200, 150, 1, kModCtrl);
  Move(150, 100);
  Up(150, 100);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{0, 2}));
  EXPECT_FALSE(list->RubberBandVisible());
}

TEST_F(ListPointerTest, ABandHeldAtTheListsEdgeScrollsAndSweepsRowsIn) {
  list->SetRowCount(3);  // empty space below the rows to start the band in
  ASSERT_TRUE(Down(200, 140));
  Move(200, 160);
  ASSERT_TRUE(list->RubberBandVisible());
  list->SetRowCount(20);  // the owner adds rows while the band is out
  Move(200, kHeader + 5 * kRow - 2);  // deep in the bottom edge zone
  EXPECT_TRUE(list->Advance(0.016));
  const float scrolled = list->ScrollOffset();
  EXPECT_GT(scrolled, 0);
  // The band stays where it is on the screen, so the rows scrolled under it are selected.
  EXPECT_EQ(list->SelectedRows().back(), list->RowAtY(kHeader + 5 * kRow - 2));
  // Away from the edges nothing moves; the band still keeps the animation alive.
  Move(200, 100);
  EXPECT_TRUE(list->Advance(0.016));
  EXPECT_FLOAT_EQ(list->ScrollOffset(), scrolled);
  // Near the top it scrolls back, not beyond the first row.
  Move(200, kHeader + 1);
  for (int i = 0; i < 100; ++i) list->Advance(0.05);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 0);
  Up(200, kHeader + 1);
  EXPECT_FALSE(list->Advance(0.016));
}

TEST_F(ListPointerTest, TooltipsShowOnlyTextsThatWereCut) {
  list->cellText = [](size_t row, const std::u16string&) {
    return row == 0 ? std::u16string(u"short") : std::u16string(60, u'w');
  };
  EXPECT_TRUE(list->GetTooltipText({20, RowY(0)}).empty());
  EXPECT_EQ(list->GetTooltipText({20, RowY(1)}), std::u16string(60, u'w'));
  EXPECT_TRUE(list->GetTooltipText({20, 5}).empty());  // the header
  list->cellTooltip = [](size_t, const std::u16string& key) { return u"tip " + key; };
  EXPECT_EQ(list->GetTooltipText({200, RowY(0)}), u"tip path");
}

}  // namespace
}  // namespace crl::ui
