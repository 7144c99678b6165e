#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors/color.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/views/list/list_view.h"
#include "ui/views/testing/chrome_part_log.h"

namespace crl::ui {
namespace {

// A list 300 x (26 + 5 rows) with a fixed "name" column 100 wide and a flexible "path" column
// that takes the other 192 and elides at its start: cells at x 8 (92 wide) and 108 (184 wide).
class ListPaintingTest : public ::testing::Test {
 protected:
  ListPaintingTest() {
    ApplyStyle(DefaultThemeStyle());
    list = std::make_shared<ListView>();
    ListView::Column name, path;
    name.key = u"name";
    name.title = u"Name";
    name.width = name.minWidth = 100;
    path.key = u"path";
    path.title = u"Path";
    path.width = 1;
    path.minWidth = 50;
    path.flex = path.elideStart = true;
    list->SetColumns({name, path});
    list->cellText = [](size_t row, const std::u16string& key) {
      return key == u"name" ? u"Row" + std::u16string(1, static_cast<char16_t>(u'0' + row))
                            : std::u16string(u"/media/x");
    };
  }
  std::vector<std::string> Paint(size_t rows) {
    list->SetRowCount(rows);
    list->Arrange({0, 0, 300, 26 + 5 * 28});
    parts->lines.clear();
    list->OnPaint(renderer);
    return renderer.TakeCalls();
  }
  static bool Has(const std::vector<std::string>& calls, const std::string& text) {
    return std::find(calls.begin(), calls.end(), text) != calls.end();
  }
  static size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
      return c.compare(0, prefix.size(), prefix) == 0;
    }));
  }

  testing::ScopedChromePartLog parts;
  RecordingRenderer renderer;
  std::shared_ptr<ListView> list;
};

TEST_F(ListPaintingTest, TheHeaderShowsTitlesTheSortArrowAndSeparators) {
  list->sortKey = u"name";
  list->sortAscending = false;
  const std::vector<std::string> calls = Paint(0);
  EXPECT_TRUE(Has(calls, "DrawText \"Name \xE2\x96\xBC\" 8 0 92 26 #8EA2AE 11 bold h0 v1 ellipsis literal"));
  EXPECT_TRUE(Has(calls, "DrawText \"Path\" 108 0 184 26 #8EA2AE 11 bold h0 v1 ellipsis literal"));
  EXPECT_EQ(Count(calls, "DrawLine"), 1u);  // between the two columns only
  EXPECT_EQ(parts->OfPart(1), (std::vector<std::string>{"1 0x00 #16191E @ 0 0 300 26"}));
  // Without an empty text an empty list paints no more than its header.
  EXPECT_EQ(Count(calls, "DrawText"), 2u);
  list->SetEmptyText(u"Nothing here");
  EXPECT_TRUE(Has(Paint(0), "DrawText \"Nothing here\" 8 26 284 140 #788C98 13 h1 v1 ellipsis"));
  // No header: the rows start at the top.
  list->headerHeight = 0;
  Paint(3);
  EXPECT_EQ(list->RowRect(0).y, 0);
}

TEST_F(ListPaintingTest, RowBackgroundsFollowSelectionHoverTintAndStripes) {
  list->rowTint = [](size_t row) {
    return row == 1 ? Color{1, 0, 0, 0.005f} : row == 2 ? Color{0, 0, 1, 0.5f} : Color{};
  };
  list->SetRowCount(5);
  list->SelectRow(0, false);
  list->SetHoverRow(4);
  Paint(5);
  const std::string stripe = "#0E101359";
  EXPECT_EQ(parts->OfPart(21), (std::vector<std::string>{"21 0x10 #1C3A44 @ 0 26 300 28"}));
  EXPECT_EQ(parts->OfPart(1),
            (std::vector<std::string>{"1 0x00 #16191E @ 0 0 300 26",
                                      "1 0x00 " + stripe + " @ 0 54 300 28",  // tint too faint
                                      "1 0x00 #0000FF80 @ 0 82 300 28",
                                      "1 0x00 " + stripe + " @ 0 110 300 28",
                                      "1 0x01 #1D2229 @ 0 138 300 28"}));
}

TEST_F(ListPaintingTest, CellsElideAtTheStartSpanAndShowProgress) {
  const std::u16string longPath = u"/volumes/projects/summer/footage/day-two/clip-0042.mov";
  list->cellText = [&](size_t row, const std::u16string& key) {
    return key == u"path" ? longPath : u"Row" + std::u16string(1, static_cast<char16_t>(u'0' + row));
  };
  list->rowTree = [](size_t row) {
    ListView::RowTree tree;
    tree.spanAllColumns = row == 1;
    tree.expanderWidth = 0;
    return tree;
  };
  list->rowActivity = [](size_t row) {
    ListView::RowActivity activity;
    activity.progress = row == 0 ? 0.5f : -1;
    activity.color = {0, 1, 0, 1};
    return activity;
  };
  const std::vector<std::string> calls = Paint(2);
  // 184 units hold 28 characters of 6.5: "..." and the last 25.
  const std::string tail = "...age/day-two/clip-0042.mov";
  EXPECT_TRUE(Has(calls, "DrawText \"" + tail + "\" 108 26 184 28 #8EA2AE 13 h0 v1 ellipsis"));
  EXPECT_TRUE(Has(calls, "DrawText \"Row0\" 8 26 92 28 #E6EEF2 13 bold h0 v1 ellipsis"));
  // The spanning row's first cell is as wide as both columns; its path cell is not painted.
  EXPECT_TRUE(Has(calls, "DrawText \"Row1\" 8 54 284 28 #E6EEF2 13 bold h0 v1 ellipsis"));
  EXPECT_EQ(Count(calls, "DrawText \"..."), 1u);
  // Half the first row in the activity colour; no progress, no fill.
  EXPECT_TRUE(Has(calls, "FillRect 0 26 150 28 #00FF0029"));
  EXPECT_EQ(Count(calls, "FillRect"), 1u);
}

TEST_F(ListPaintingTest, BadgesComeBeforeTheFirstCellsText) {
  list->rowBadges = [](size_t row) {
    if (row != 0) return std::vector<ListView::RowBadge>{};
    return std::vector<ListView::RowBadge>{{u"Proxy", {1, 0, 0, 1}, true, false},
                                           {u"4K", {0, 0, 1, 1}, false, true}};
  };
  const std::vector<std::string> calls = Paint(2);
  // Each chip is 16 high, centred on the row, and the text starts 5 after the last chip.
  std::vector<float> chipX, chipWidth;
  for (const std::string& call : calls) {
    float x, y, w, h;
    char colour[16];
    if (std::sscanf(call.c_str(), "FillRect %f %f %f %f %15s", &x, &y, &w, &h, colour) == 5 &&
        h == 16 && y == 26 + 6 && colour == FormatCallColor(CurrentStyle().inputFill)) {
      chipX.push_back(x);
      chipWidth.push_back(w);
    }
  }
  ASSERT_EQ(chipX.size(), 2u);
  EXPECT_EQ(chipX[0], 8);
  EXPECT_FLOAT_EQ(chipX[1], 8 + chipWidth[0] + 5);
  const float textX = chipX[1] + chipWidth[1] + 5;
  const std::string row0 = "DrawText \"Row0\" " + FormatCallNumber(textX) + " 26 " +
                           FormatCallNumber(92 - (textX - 8)) + " 28";
  EXPECT_EQ(Count(calls, row0), 1u) << row0;
  // The literal chip's text is not looked up; the other one is.
  EXPECT_EQ(Count(calls, "DrawText \"4K\""), 1u);
  EXPECT_TRUE(Has(calls, "FillRect 8 32 " + FormatCallNumber(std::min(std::max(0.14f * 16, 2.0f), 4.0f)) +
                             " 16 #FF0000"));  // the leading bar in the chip's colour
  // A row without badges keeps its text at the cell's start.
  EXPECT_EQ(Count(calls, "DrawText \"Row1\" 8 54 92 28"), 1u);
}

TEST_F(ListPaintingTest, AVisibleRubberBandIsDrawnInsideTheListArea) {
  list->SetRowCount(2);
  list->Arrange({0, 0, 300, 26 + 5 * 28});
  PointerEvent press;
  press.button = 1;
  press.position = {250, 150};
  list->OnPointerDown(press);
  PointerEvent move;
  move.position = {200, 120};
  list->OnPointerMove(move);
  renderer.TakeCalls();
  list->OnPaint(renderer);
  const std::vector<std::string> calls = renderer.TakeCalls();
  EXPECT_EQ(Count(calls, "FillRect 200 120 50 30 #22C8E0"), 1u);
  EXPECT_EQ(Count(calls, "DrawDashedRect 200 120 50 30"), 1u);
  EXPECT_EQ(renderer.ClipDepth(), 0u);
  move.button = 1;
  list->OnPointerUp(move);
  list->OnPaint(renderer);
  EXPECT_EQ(Count(renderer.TakeCalls(), "DrawDashedRect"), 0u);
}

TEST(ShimmerPositionTest, TheBandSweepsFromBeforeTheSpanToItsEnd) {
  struct Case {
    float t, period, span, band, expected;
  };
  for (const Case& c : {Case{0, 2, 100, 20, -20}, Case{1, 2, 100, 20, 40}, Case{3, 2, 100, 20, 40},
                        Case{-0.5f, 2, 100, 20, 70}, Case{1, 0, 100, 20, 0}}) {
    EXPECT_FLOAT_EQ(ShimmerPosition(c.t, c.period, c.span, c.band), c.expected) << c.t;
  }
}

}  // namespace
}  // namespace crl::ui
