#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/scroll_bar.h"
#include "ui/theme/style.h"
#include "ui/views/list/list_view.h"

namespace crl::ui {
namespace {

using Column = ListView::Column;

Column Col(std::u16string key, float width, float minWidth, bool flex, uint32_t hidePriority = 0,
           bool hideable = true) {
  Column c;
  c.key = key;
  c.title = key;
  c.width = width;
  c.minWidth = minWidth;
  c.flex = flex;
  c.hidePriority = hidePriority;
  c.hideable = hideable;
  return c;
}

class ListColumnsTest : public ::testing::Test {
 protected:
  ListColumnsTest() { ApplyStyle(DefaultThemeStyle()); }

  // A list `width` wide (8 of it the columns' inset) with few enough rows for no scroll bar.
  std::shared_ptr<ListView> List(std::vector<Column> columns, float width) {
    auto list = std::make_shared<ListView>();
    list->SetColumns(std::move(columns));
    list->onColumnVisibilityChanged = [this](const Column& c, bool shown) {
      changes.push_back(std::string(c.key.begin(), c.key.end()) + (shown ? "+" : "-"));
    };
    list->Arrange({0, 0, width, 300});
    return list;
  }
  static std::string Keys(const ListView& list) {
    std::string out;
    for (const Column& c : list.Columns()) {
      out += std::string(c.key.begin(), c.key.end()) + (c.visible ? "" : "(hidden)") + " ";
    }
    return out;
  }

  std::vector<std::string> changes;
};

TEST_F(ListColumnsTest, VisibilityNeverLeavesNoColumnAndSkipsFixedOnes) {
  Column hidden = Col(u"b", 50, 20, false);
  hidden.visible = false;
  Column alsoHidden = Col(u"a", 50, 20, false);
  alsoHidden.visible = false;
  // Every column hidden: the first one shows.
  auto list = List({alsoHidden, hidden, Col(u"c", 50, 20, false, 0, /*hideable=*/false)}, 400);
  EXPECT_EQ(Keys(*list), "a(hidden) b(hidden) c ");
  list->SetColumns({alsoHidden, hidden});
  EXPECT_EQ(Keys(*list), "a b(hidden) ");
  EXPECT_FALSE(list->SetColumnVisible(u"a", false));  // the only one shown
  EXPECT_FALSE(list->SetColumnVisible(u"a", true));   // already shown
  EXPECT_FALSE(list->SetColumnVisible(u"zz", true));  // unknown
  EXPECT_FALSE(list->IsColumnVisible(u"zz"));
  EXPECT_TRUE(list->SetColumnVisible(u"b", true));
  EXPECT_TRUE(list->SetColumnVisible(u"a", false));
  EXPECT_FALSE(list->IsColumnVisible(u"a"));
  list->SetColumns({Col(u"x", 50, 20, false, 0, false), Col(u"y", 50, 20, false)});
  EXPECT_FALSE(list->SetColumnVisible(u"x", false));  // not hideable
  EXPECT_EQ(changes, (std::vector<std::string>{"b+", "a-"}));
}

TEST_F(ListColumnsTest, SavedStatesReorderFixAndAppendWhatTheyMiss) {
  auto list = List({Col(u"name", 280, 80, true), Col(u"path", 200, 200, true),
                    Col(u"lock", 30, 30, false, 0, false), Col(u"size", 60, 40, false)},
                   600);
  list->ApplyColumnStates({{u"path", 150, true},
                           {u"gone", 90, true},
                           {u"lock", 0, false},
                           {u"name", 0, false},
                           {u"path", 400, false}});  // a key saved twice keeps its first place
  EXPECT_EQ(Keys(*list), "path lock name(hidden) size ");
  const Column& path = list->Columns()[0];
  EXPECT_EQ(path.width, 200);  // raised to its minimum and fixed from now on
  EXPECT_FALSE(path.flex);
  EXPECT_TRUE(list->Columns()[2].flex);  // no saved width: as it was
  const std::vector<ListView::ColumnState> states = list->ColumnStates();
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[2].key, u"name");
  EXPECT_FALSE(states[2].visible);
  EXPECT_EQ(states[0].width, 200);
  // Widths that are not finite numbers are not taken.
  list->ApplyColumnStates({{u"size", std::numeric_limits<float>::infinity(), true},
                           {u"name", std::nanf(""), false},
                           {u"path", -5, false}});
  EXPECT_EQ(Keys(*list), "size name(hidden) path(hidden) lock ");
  EXPECT_EQ(list->Columns()[0].width, 60);
  for (const float w : list->LayoutColumnWidths()) EXPECT_TRUE(std::isfinite(w));
  list->ResetColumns();
  EXPECT_EQ(Keys(*list), "name path lock size ");
  EXPECT_TRUE(changes.empty());
  // States that hide every column leave the first of the new order shown.
  auto two = List({Col(u"a", 50, 20, false), Col(u"b", 50, 20, false)}, 300);
  two->ApplyColumnStates({{u"b", 0, false}, {u"a", 0, false}});
  EXPECT_EQ(Keys(*two), "b a(hidden) ");
  // A list that was never given columns keeps the constructor's on reset.
  ListView plain;
  plain.ApplyColumnStates({{u"path", 0, true}});
  plain.ResetColumns();
  EXPECT_EQ(plain.Columns()[0].key, u"path");
}

TEST_F(ListColumnsTest, WidthsShareSpaceThenDropByPriorityThenShrinkAlike) {
  struct Case {
    const char* what;
    std::vector<Column> columns;
    float width;
    std::vector<float> expected;
  };
  const std::vector<Case> cases = {
      {"flexible share by weight", {Col(u"name", 280, 80, true), Col(u"path", 200, 60, true)},
       508, {290, 210}},
      {"fixed first, flexible the rest",
       {Col(u"name", 280, 80, true), Col(u"time", 64, 48, false), Col(u"sr", 72, 48, false)},
       308, {164, 64, 72}},
      {"fixed squeezed towards minimums",
       {Col(u"name", 280, 80, true), Col(u"time", 64, 48, false), Col(u"sr", 72, 48, false)},
       208, {80, 57.6f, 62.4f}},
      {"highest priority dropped, right-most of equals",
       {Col(u"a", 100, 100, false, 1), Col(u"b", 100, 100, false, 2), Col(u"c", 100, 100, false, 2)},
       208, {100, 100, 0}},
      {"no priority: all shrink alike",
       {Col(u"a", 100, 100, false), Col(u"b", 100, 50, true)}, 83, {50, 25}},
  };
  for (const Case& c : cases) {
    auto list = List(c.columns, c.width);
    const std::vector<float> widths = list->LayoutColumnWidths();
    ASSERT_EQ(widths.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.expected[i], 1e-3) << c.what;
  }
  // A shown scroll bar takes its thickness off the columns.
  auto list = List({Col(u"name", 1, 10, true)}, 208);
  list->SetRowCount(1000);
  list->Arrange({0, 0, 208, 300});
  EXPECT_NEAR(list->LayoutColumnWidths()[0], 200 - ScrollBarThickness(), 1e-3);
}

TEST_F(ListColumnsTest, ColumnsAndTheirBordersAreFoundAcrossHiddenOnes) {
  Column hidden = Col(u"h", 50, 20, false);
  hidden.visible = false;
  auto list = List({Col(u"a", 100, 100, false), hidden, Col(u"b", 50, 50, false),
                    Col(u"c", 60, 60, false)},
                   8 + 210);
  const std::vector<float> widths = list->LayoutColumnWidths();
  ASSERT_EQ(widths, (std::vector<float>{100, 0, 50, 60}));
  struct Case {
    float x;
    int32_t column, handle;
  };
  // Columns from 8: a 8..108, b 108..158, c 158..218.
  for (const Case& c : {Case{7.9f, -1, -1}, Case{8, 0, -1}, Case{103, 0, 0}, Case{108, 2, 0},
                        Case{113, 2, 0}, Case{113.5f, 2, -1}, Case{155, 2, 2}, Case{217.9f, 3, -1},
                        Case{218, -1, -1}}) {
    EXPECT_EQ(list->ColumnAtX(c.x, widths), c.column) << c.x;
    EXPECT_EQ(list->ResizeHandleAt(c.x, widths), c.handle) << c.x;
  }
  list->SetRowCount(3);
  list->rowTree = [](size_t row) {
    ListView::RowTree tree;
    tree.spanAllColumns = row == 1;
    return tree;
  };
  EXPECT_EQ(list->CellColumnAt(160, widths, 0), 3);
  EXPECT_EQ(list->CellColumnAt(160, widths, 1), 0);
}

}  // namespace
}  // namespace crl::ui
