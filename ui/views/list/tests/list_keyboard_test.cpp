#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/time/monotonic_clock.h"
#include "ui/core/virtual_keys.h"
#include "ui/theme/style.h"
#include "ui/views/list/list_view.h"
#include "ui/views/list/tests/list_test_metrics.h"

namespace crl::ui {
namespace {

using testing::kHeader;
using testing::kRow;

// Thirty rows, twelve in view (a page step of ten), with the default columns.
class ListKeyboardTest : public ::testing::Test {
 protected:
  ListKeyboardTest() {
    ApplyStyle(DefaultThemeStyle());
    list = std::make_shared<ListView>();
    list->SetRowCount(30);
    list->Arrange({0, 0, 600, kHeader + 12 * kRow});
    list->onRowNavigated = [this](int32_t row) { navigated.push_back(row); };
    list->onRowActivatedWithModifiers = [this](int32_t row, KeyMod) { activated.push_back(row); };
  }
  bool Key(int32_t key, KeyMod mods = 0, bool repeat = false) {
    KeyEvent e{key, 0, mods, repeat};
    return list->OnKeyDown(e);
  }

  std::shared_ptr<ListView> list;
  std::vector<int32_t> navigated;
  std::vector<int32_t> activated;
};

TEST_F(ListKeyboardTest, KeysMoveTheCurrentRowWithoutWrapping) {
  struct Case {
    int32_t from, key;
    KeyMod mods;
    bool handled;
    int32_t to;
  };
  for (const Case& c : {Case{-1, vk::kDown, 0, true, 0}, Case{5, vk::kDown, 0, true, 6},
                        Case{29, vk::kDown, 0, true, 29}, Case{1, vk::kUp, 0, true, 0},
                        Case{-1, vk::kUp, 0, true, 0}, Case{5, vk::kPageDown, 0, true, 15},
                        Case{25, vk::kPageDown, kModShift | kModCtrl, true, 29},
                        Case{5, vk::kPageUp, kModCtrl, true, 0}, Case{5, vk::kEnd, 0, true, 29},
                        Case{5, vk::kHome, 0, true, 0}, Case{5, vk::kUp, kModCtrl, false, 5},
                        Case{5, vk::kDown, kModCtrl, false, 5}, Case{5, vk::kLeft, 0, false, 5}}) {
    list->SelectRow(c.from, false);
    EXPECT_EQ(Key(c.key, c.mods), c.handled) << c.key << " from " << c.from;
    EXPECT_EQ(list->CurrentRow(), c.to) << c.key << " from " << c.from;
  }
}

TEST_F(ListKeyboardTest, ShiftExtendsFromTheAnchorAndHeldKeysReportOnce) {
  list->SelectRow(3, false);
  Key(vk::kDown, kModShift);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(list->CurrentRow(), 4);
  Key(vk::kHome, kModShift);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(list->CurrentRow(), 0);
  EXPECT_TRUE(navigated.empty());
  Key(vk::kDown);
  Key(vk::kDown, 0, true);
  Key(vk::kDown, 0, true);
  EXPECT_EQ(list->CurrentRow(), 3);
  EXPECT_EQ(navigated, (std::vector<int32_t>{1}));
  EXPECT_TRUE(Key('A', kModCtrl));
  EXPECT_EQ(list->SelectedCount(), 30u);
  // Navigation keeps four rows of context below the current row.
  list->SelectRow(0, false);
  for (int i = 0; i < 10; ++i) Key(vk::kDown);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), (10 + 1 + 4 - 12) * kRow);
}

TEST_F(ListKeyboardTest, EnterActivatesAndEscapeCancelsOnlyAGesture) {
  std::vector<std::u16string> cells;
  list->onCellActivated = [&](int32_t, const ListView::Column& c) { cells.push_back(c.key); };
  EXPECT_FALSE(Key(vk::kReturn));  // no current row
  list->SelectRow(2, false);
  EXPECT_FALSE(Key(vk::kReturn, kModCtrl));
  EXPECT_TRUE(Key(vk::kReturn));
  EXPECT_EQ(cells, (std::vector<std::u16string>{u"name"}));
  // Without a column to show the row is still activated, but no cell.
  list->SetColumns({});
  EXPECT_TRUE(Key(vk::kReturn));
  EXPECT_EQ(cells.size(), 1u);
  EXPECT_EQ(activated, (std::vector<int32_t>{2, 2}));
  EXPECT_FALSE(Key(vk::kEscape));
  PointerEvent press;
  press.button = 1;
  press.position = {20, kHeader + kRow * 5 + 3};
  list->OnPointerDown(press);
  EXPECT_TRUE(Key(vk::kEscape));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{2}));
}

TEST_F(ListKeyboardTest, RowsReadAsTitledCellsAndTakeSelectionFromAssistiveTechnology) {
  list->cellText = [](size_t row, const std::u16string& key) -> std::u16string {
    if (key == u"name") return u"Clip " + std::u16string(1, static_cast<char16_t>(u'0' + row));
    if (key == u"duration") return u"";
    if (key == u"format") return u"H.264";
    return {};
  };
  list->cellTextKind = [](size_t, const std::u16string&) { return TextKind{1}; };
  list->rowBadges = [](size_t) {
    return std::vector<ListView::RowBadge>{{u"Offline", {}, false, true}, {u"", {}, false, true}};
  };
  EXPECT_EQ(list->RowAccessibleName(3), u"Offline, Name: Clip 3, Format: H.264");
  EXPECT_TRUE(list->RowAccessibleName(30).empty());
  EXPECT_EQ(list->AccessibleRowRect(1).y, kHeader + kRow);
  EXPECT_EQ(list->AccessibleRowRect(40).width, 0);
  std::vector<int32_t> changes;
  list->onSelectionChanged = [&](int32_t row) { changes.push_back(row); };
  list->SelectAccessibleRow(4, false, false);
  list->SelectAccessibleRow(6, true, false);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{4, 6}));
  EXPECT_TRUE(list->IsAccessibleRowSelected(6));
  list->SelectAccessibleRow(6, false, true);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{4}));
  EXPECT_EQ(list->CurrentRow(), 4);
  EXPECT_EQ(changes, (std::vector<int32_t>{4, 6, 4}));
  list->ActivateRow(8);
  EXPECT_EQ(activated, (std::vector<int32_t>{8}));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int32_t>{8}));
  // The keyboard menu opens over the current row.
  list->SetScrollOffset(0);
  const Point anchor = list->KeyboardMenuAnchor();
  EXPECT_FLOAT_EQ(anchor.y, kHeader + 8 * kRow + kRow / 2);
}

// Type-ahead against a hand-driven clock, on the first visible column's cells as the owner gives
// them.
class ListTypeAheadTest : public ListKeyboardTest {
 protected:
  ListTypeAheadTest() {
    platform::SetMonotonicClockForTesting([this] { return now; });
    list->SetRowCount(names.size());
    list->cellText = [this](size_t row, const std::u16string& key) {
      return key == u"name" ? names[row] : u"format " + names[row];
    };
  }
  ~ListTypeAheadTest() override { platform::SetMonotonicClockForTesting(nullptr); }
  bool Type(char16_t c) {
    KeyEvent e{0, c, 0, false};
    return list->OnChar(e);
  }

  int64_t now = 10000;
  std::vector<std::u16string> names{u"Alpha", u"beta", u"Bravo", u"a b c", u"Charlie"};
};

TEST_F(ListTypeAheadTest, TypedKeysSelectRowsByPrefixOrCycleOnARepeatedLetter) {
  struct Step {
    char16_t key;
    int64_t pause;  // ms since the key before
    bool handled;
    int32_t current;
  };
  list->SelectRow(0, false);
  const Step steps[] = {
      {u' ', 0, false, 0},                                              // a space cannot start
      {u'b', 0, true, 1},    {u'b', 100, true, 2},  {u'b', 100, true, 1},  // cycling wraps
      {u'r', 1000, true, 1},                                            // a pause starts afresh
      {u'b', 1000, true, 1}, {u'r', 100, true, 2},  {u'x', 100, true, 2},  // "brx" finds nothing
      {u'a', 100, true, 2},                                             // "bra" still matches
      {u'a', 1000, true, 0}, {u' ', 100, true, 3},  {u'b', 100, true, 3},
      {u'\t', 100, false, 3}, {u'\x7F', 100, false, 3}};
  std::vector<int32_t> changes;
  list->onSelectionChanged = [&](int32_t row) { changes.push_back(row); };
  for (const Step& step : steps) {
    now += step.pause;
    EXPECT_EQ(Type(step.key), step.handled) << static_cast<int>(step.key) << " at " << now;
    EXPECT_EQ(list->CurrentRow(), step.current) << static_cast<int>(step.key) << " at " << now;
    EXPECT_EQ(list->SelectedCount(), 1u);
  }
  EXPECT_EQ(changes, (std::vector<int32_t>{1, 2, 1, 2, 0, 3}));
}

TEST_F(ListTypeAheadTest, SearchesTheFirstVisibleColumnAndStopsWhenOff) {
  list->SetColumnVisible(u"name", false);
  EXPECT_TRUE(Type(u'f'));
  EXPECT_EQ(list->CurrentRow(), 0);  // "format Alpha" is in the Time column, the first shown
  // Losing the focus forgets the typed prefix at once.
  EXPECT_TRUE(Type(u'o'));
  list->OnBlur();
  EXPECT_FALSE(Type(u' '));
  list->typeAheadEnabled = false;
  EXPECT_FALSE(list->WantsCharacterInput());
  EXPECT_FALSE(Type(u'f'));
  list->typeAheadEnabled = true;
  list->enabled = false;
  EXPECT_FALSE(Type(u'f'));
  list->enabled = true;
  list->cellText = nullptr;
  EXPECT_FALSE(Type(u'f'));
}

}  // namespace
}  // namespace crl::ui
