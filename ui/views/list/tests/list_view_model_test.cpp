#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/theme/style.h"
#include "ui/views/list/list_view.h"
#include "ui/views/list/tests/list_test_metrics.h"

namespace crl::ui {
namespace {

using testing::kHeader;
using testing::kRow;

class ListViewModelTest : public ::testing::Test {
 protected:
  ListViewModelTest() { ApplyStyle(DefaultThemeStyle()); }

  // A 300-wide list showing `rowsInView` whole rows below its header.
  std::shared_ptr<ListView> List(size_t rows, float rowsInView) {
    auto list = std::make_shared<ListView>();
    list->onSelectionChanged = [this](int32_t row) { notified.push_back(row); };
    list->SetRowCount(rows);
    list->Measure({0, 300, 0, kHeader + rowsInView * kRow});
    list->Arrange({0, 0, 300, kHeader + rowsInView * kRow});
    return list;
  }

  std::vector<int32_t> notified;
};

TEST_F(ListViewModelTest, TheFiveDefaultColumnsAreInstalled) {
  const ListView list;
  struct Expected {
    const char16_t* key;
    float width, minWidth;
    bool flex, elideStart;
  };
  const std::vector<Expected> expected = {{u"name", 280, 80, true, false},
                                          {u"duration", 64, 48, false, false},
                                          {u"format", 110, 48, false, false},
                                          {u"sampleRate", 72, 48, false, false},
                                          {u"path", 200, 60, true, true}};
  ASSERT_EQ(list.Columns().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ListView::Column& c = list.Columns()[i];
    EXPECT_EQ(c.key, expected[i].key);
    EXPECT_EQ(c.width, expected[i].width) << i;
    EXPECT_EQ(c.minWidth, expected[i].minWidth) << i;
    EXPECT_EQ(c.flex, expected[i].flex) << i;
    EXPECT_EQ(c.elideStart, expected[i].elideStart) << i;
    EXPECT_TRUE(c.visible && c.hideable && c.hidePriority == 0) << i;
  }
}

TEST_F(ListViewModelTest, RowCountChangesKeepTheSelectionInRangeWithoutNotifying) {
  auto list = List(10, 5);
  list->SetSelectedRows({2, 8, 9}, 9, false);
  list->SetHoverRow(9);
  list->rowFlashes.push_back({3, {}});
  // Shrinking below the current row moves it to the new last row; the bits still in range stay.
  list->SetRowCount(5);
  EXPECT_EQ(list->CurrentRow(), 4);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{2}));
  EXPECT_EQ(list->SelectedCount(), 1u);
  EXPECT_EQ(list->AnchorRow(), 4);
  EXPECT_EQ(list->HoverRow(), -1);
  EXPECT_TRUE(list->rowFlashes.empty());
  list->SelectOnly(4, false, 0);
  list->SetRowCount(3);
  EXPECT_EQ(list->CurrentRow(), 2);
  EXPECT_TRUE(list->IsRowSelected(2));
  EXPECT_EQ(list->SelectedCount(), 1u);
  list->SetScrollOffset(1000);
  list->SetRowCount(0);
  EXPECT_EQ(list->CurrentRow(), -1);
  EXPECT_EQ(list->AnchorRow(), -1);
  EXPECT_EQ(list->HoverRow(), -1);
  EXPECT_EQ(list->ScrollOffset(), 0);
  EXPECT_EQ(list->SelectedCount(), 0u);
  EXPECT_TRUE(notified.empty());
}

TEST_F(ListViewModelTest, SelectionOperationsSetBitsCurrentAndAnchor) {
  auto list = List(10, 5);
  list->SetAnchorRow(7);
  list->SelectRange(5, 2, true);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(list->CurrentRow(), 2);
  EXPECT_EQ(list->AnchorRow(), 7);  // left where the caller put it
  // Ends beyond the rows are brought in.
  list->SelectRange(-4, 40, false);
  EXPECT_EQ(list->SelectedCount(), 10u);
  EXPECT_EQ(list->CurrentRow(), 9);
  list->SelectRow(3, true);
  list->SelectRow(3, true);  // unchanged: no second notification
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{3}));
  EXPECT_EQ(list->AnchorRow(), 3);
  list->SelectRow(99, true);  // out of range: nothing selected
  EXPECT_EQ(list->CurrentRow(), -1);
  EXPECT_EQ(list->SelectedCount(), 0u);
  // Duplicates count once, rows outside are dropped, a preferred current that is not selected
  // gives way to the first selected row.
  list->SetSelectedRows({6, 1, 6, -2, 12}, 4, true);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{1, 6}));
  EXPECT_EQ(list->SelectedCount(), 2u);
  EXPECT_EQ(list->CurrentRow(), 1);
  EXPECT_EQ(list->AnchorRow(), 1);
  list->SetRowSelected(8, true);
  list->SetRowSelected(8, true);
  list->SetRowSelected(1, false);
  list->SetRowSelected(20, true);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{6, 8}));
  EXPECT_EQ(list->SelectedCount(), 2u);
  EXPECT_EQ(list->FirstSelectedRow(), 6);
  list->ClearSelection();
  EXPECT_EQ(list->FirstSelectedRow(), -1);
  list->SelectAll();
  EXPECT_EQ(list->SelectedCount(), 10u);
  EXPECT_EQ(list->CurrentRow(), 0);
  EXPECT_EQ(list->AnchorRow(), 0);
  EXPECT_EQ(notified, (std::vector<int32_t>{2, 3, -1, 1, -1, 0}));
}

TEST_F(ListViewModelTest, RowsAreFoundByArithmeticOnTheRowHeight) {
  auto list = List(10, 5);  // content 0..166, rows from 26
  list->SetScrollOffset(14);
  struct Case {
    float y;
    int32_t row;
  };
  for (const Case& c : {Case{kHeader - 0.01f, -1}, Case{kHeader, 0}, Case{kHeader + 13.99f, 0},
                        Case{kHeader + 14, 1}, Case{kHeader + 5 * kRow, 5},  // the bottom edge
                        Case{kHeader + 5 * kRow + 0.01f, -1}}) {
    EXPECT_EQ(list->RowAtY(c.y), c.row) << c.y;
  }
  EXPECT_EQ(list->RowRect(2).y, kHeader + 2 * kRow - 14);
  EXPECT_EQ(list->VisibleRowRange(), (std::pair<int32_t, int32_t>{0, 6}));
  list->SetScrollOffset(5 * kRow);
  EXPECT_EQ(list->VisibleRowRange(), (std::pair<int32_t, int32_t>{5, 10}));
  // Insertion lands on the nearer row boundary.
  EXPECT_EQ(list->InsertionIndexAt(kHeader + 13), 5);
  EXPECT_EQ(list->InsertionIndexAt(kHeader + 15), 6);
  EXPECT_EQ(list->InsertionIndexAt(-1000), 0);
  EXPECT_EQ(list->InsertionIndexAt(1000), 10);
  EXPECT_EQ(List(0, 5)->VisibleRowRange(), (std::pair<int32_t, int32_t>{0, 0}));
}

TEST_F(ListViewModelTest, RevealingKeepsAMarginOfAtMostHalfTheSpareHeight) {
  // Twelve rows in view: four rows of context.
  auto big = List(100, 12);
  big->ScrollRowIntoView(50, 4);
  EXPECT_EQ(big->ScrollOffset(), (50 + 1 + 4) * kRow - 12 * kRow);
  big->ScrollRowIntoView(20, 4);
  EXPECT_EQ(big->ScrollOffset(), (20 - 4) * kRow);
  // Three rows in view: the margin shrinks to one row, so the row sits in the middle.
  auto small = List(100, 3);
  small->ScrollRowIntoView(50, 4);
  EXPECT_EQ(small->ScrollOffset(), 49 * kRow);
  // Never past the last row.
  small->ScrollRowIntoView(99, 4);
  EXPECT_EQ(small->ScrollOffset(), 97 * kRow);
}

TEST_F(ListViewModelTest, PageMoveStepsAPageLessTwoRowsButAtLeastOne) {
  struct Case {
    float rowsInView;
    int32_t from, direction, to;
  };
  for (const Case& c : {Case{3, 5, 1, 6}, Case{3, 5, -1, 4}, Case{12, 5, 1, 15},
                        Case{12, 5, -1, 0}, Case{12, 95, 1, 99}, Case{12, -1, 1, 10}}) {
    auto list = List(100, c.rowsInView);
    list->SelectRow(c.from, false);
    EXPECT_EQ(list->PageMove(c.direction), c.to) << c.rowsInView << " " << c.from;
    EXPECT_EQ(list->CurrentRow(), c.to);
    EXPECT_EQ(list->SelectedCount(), 1u);
  }
  EXPECT_EQ(List(0, 3)->PageMove(1), -1);
}

TEST_F(ListViewModelTest, TheBarShowsOnlyWhenRowsOverflowAndFollowsTheOffset) {
  auto fits = List(5, 5);
  EXPECT_FALSE(fits->VerticalScroll().IsBarShown());
  EXPECT_EQ(fits->ListViewport().width, 300);
  auto list = List(20, 5);
  ASSERT_TRUE(list->VerticalScroll().IsBarShown());
  const ScrollBar& bar = *list->VerticalScroll().scrollBar;
  EXPECT_EQ(bar.range, 20 * kRow);
  EXPECT_EQ(bar.page, 5 * kRow);
  EXPECT_EQ(bar.lineStep, kRow);
  EXPECT_EQ(list->ListViewport().width, 300 - ScrollBarThickness());
  EXPECT_TRUE(list->IsOverScrollBar({299, 50}));
  EXPECT_EQ(list->RowAtPoint({299, 50}), -1);
  EXPECT_EQ(list->RowAtPoint({10, 50}), 0);
  list->SetScrollOffset(-5);
  EXPECT_EQ(list->ScrollOffset(), 0);
  list->SetScrollOffset(10000);
  EXPECT_EQ(list->ScrollOffset(), 15 * kRow);
  EXPECT_EQ(bar.value, 15 * kRow);
  // Moving the bar moves the rows.
  list->VerticalScroll().scrollBar->SetValue(56, true);
  EXPECT_EQ(list->ScrollOffset(), 56);
  EXPECT_TRUE(notified.empty());
}

}  // namespace
}  // namespace crl::ui
