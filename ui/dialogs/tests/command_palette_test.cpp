#include "ui/dialogs/command_palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/tests/dialog_test_support.h"

namespace crl::ui {
namespace {

using Command = CommandPaletteDialog::Command;

class CommandPaletteTest : public testing::OverlayTest {
 protected:
  CommandPaletteTest() {
    palette = std::make_shared<CommandPaletteDialog>();
    ShowOver(palette);
  }
  Command Make(std::u16string title, int32_t priority = 0, bool enabled = true) {
    Command c;
    c.title = title;
    c.priority = priority;
    c.enabled = enabled;
    c.action = [this, title] { ran.push_back(title); };
    return c;
  }
  void OpenWith(std::vector<Command> list, bool browse = false) {
    palette->Open(std::move(list), u"Commands", u"hint", u"Type...", u"Nothing", browse);
    Relayout();
  }
  void Type(std::u16string text) {
    palette->input->SetText(std::move(text));
    Relayout();
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> out;
    for (const size_t i : palette->shown) out.push_back(palette->commands[i].title);
    return out;
  }
  std::shared_ptr<CommandPaletteDialog> palette;
  std::vector<std::u16string> ran;
};

TEST_F(CommandPaletteTest, TenBestResultsOrderedByRankThenTitle) {
  std::vector<Command> list;
  for (int i = 0; i < 25; ++i) list.push_back(Make(u"Clip " + std::u16string(1, static_cast<char16_t>(u'y' - i))));
  list.push_back(Make(u"Clip A"));
  OpenWith(std::move(list));
  Type(u"clip");
  ASSERT_EQ(palette->shown.size(), 10u);
  EXPECT_EQ(Titles().front(), u"Clip A") << "equal ranks sort by title";
  EXPECT_EQ(palette->cardRect.height, 520) << "36 + 104 + 10 rows of 38";
  EXPECT_EQ(palette->results->RowCount(), 10u);
}

TEST_F(CommandPaletteTest, TheResultsListMirrorsTheRowsForAssistiveTechnology) {
  Command detail = Make(u"Export");
  detail.detail = u"Ctrl+E";
  detail.detailVerbatim = true;
  OpenWith({Make(u"Cut"), detail, Make(u"Paste", 0, false)});
  ListView& list = *palette->results;
  EXPECT_EQ(list.RowCount(), 3u);
  EXPECT_EQ(list.headerHeight, 0);
  EXPECT_FLOAT_EQ(list.RowHeight(), 38);
  EXPECT_EQ(list.cellText(1, u"label"), u"Export");
  EXPECT_EQ(list.cellText(1, u"shortcut"), u"Ctrl+E");
  EXPECT_EQ(list.cellTextKind(1, u"shortcut"), TextKind{1});
  EXPECT_EQ(list.cellTextKind(1, u"label"), kTextInterface);
  EXPECT_TRUE(list.IsAccessibleItemSelected(0));
  EXPECT_FALSE(list.IsAccessibleItemEnabled(2));
  EXPECT_EQ(list.AccessibleItemRect(1).y, list.RowRect(1).y);
  list.SelectRow(1, true);
  EXPECT_EQ(palette->selected, 1);
  list.InvokeAccessibleItem(0);
  EXPECT_EQ(ran, std::vector<std::u16string>{u"Cut"});
  EXPECT_EQ(list.RowCount(), 0u);  // running closed the palette
  EXPECT_EQ(list.cellText(0, u"label"), u"");
  EXPECT_EQ(palette->HitTest({list.bounds.x + 5, list.bounds.y + 5}) == &list, false);
}

TEST_F(CommandPaletteTest, UnavailableCommandsSinkAndExplainThemselves) {
  Command off = Make(u"Render Proxy", 0, false);
  off.disabledReason = u"Select a clip first.";
  OpenWith({off, Make(u"Render Preview")});
  Type(u"render");
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Render Preview", u"Render Proxy"}));
  palette->RunCommand(1);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(palette->IsOpen());
  EXPECT_EQ(palette->status, u"Select a clip first.");
  bool red = false;
  for (const auto& c : PaintCalls(*palette)) red |= c.find("\"Select a clip first.\"") != std::string::npos && c.find("#FF5C6A") != std::string::npos;
  EXPECT_TRUE(red);
  PressKey(40);
  EXPECT_EQ(palette->status, u"") << "a navigation key clears it";
}

TEST_F(CommandPaletteTest, NavigationWrapsAndPagesStopAtTheEnds) {
  std::vector<Command> list;
  for (int i = 0; i < 8; ++i) list.push_back(Make(u"Item " + std::u16string(1, static_cast<char16_t>(u'a' + i))));
  OpenWith(std::move(list), true);
  struct Case {
    int32_t key;
    KeyMod mods;
    int32_t expected;
  };
  const Case cases[] = {{38, 0, 7}, {40, 0, 0}, {9, kModShift, 7}, {9, 0, 0}, {34, 0, 5},
                        {34, 0, 7}, {36, 0, 0}, {35, 0, 7}};
  for (const Case& c : cases) {
    PressKey(c.key, c.mods);
    EXPECT_EQ(palette->selected, c.expected) << c.key;
  }
  palette->selected = 3;
  PressKey(33);
  EXPECT_EQ(palette->selected, 0);
}

TEST_F(CommandPaletteTest, BrowsingListsTheFirstTenUntilTheUserTypes) {
  std::vector<Command> list;
  for (int i = 0; i < 12; ++i) list.push_back(Make(u"Doc " + std::u16string(1, static_cast<char16_t>(u'l' - i)), i));
  OpenWith(std::move(list), true);
  EXPECT_EQ(Titles().front(), u"Doc l") << "catalogue order";
  Type(u"d");
  EXPECT_EQ(Titles().front(), u"Doc a") << "ranked: the highest priority first";
}

TEST_F(CommandPaletteTest, NoMatchKeepsARowAndClicksOutsideTheCardClose) {
  OpenWith({Make(u"Split")});
  Type(u"zzz");
  EXPECT_TRUE(palette->shown.empty());
  EXPECT_EQ(palette->selected, -1);
  EXPECT_EQ(palette->cardRect.height, 36 + 104 + 38);
  ClickAt({palette->cardRect.x + 4, palette->cardRect.y + palette->cardRect.height - 4});
  EXPECT_TRUE(palette->IsOpen()) << "inside the card, off the rows";
  ClickAt({2, 598});
  EXPECT_FALSE(palette->IsOpen());
  EXPECT_TRUE(behind->HasFocus());
}

TEST_F(CommandPaletteTest, ACommandMayOpenThePaletteAgainAndTheHookCanTakeTheQuery) {
  Command again = Make(u"Again");
  again.action = [this] { palette->Open({Make(u"Second")}, u"Second", u"", u"", u"", true); };
  OpenWith({again});
  PressKey(13);
  EXPECT_TRUE(palette->IsOpen());
  EXPECT_EQ(palette->title, u"Second");
  std::vector<std::u16string> hooked;
  palette->submitHook = [&](std::u16string_view q) {
    hooked.emplace_back(q);
    return q == u"42";
  };
  Type(u"  42 ");
  PressKey(13);
  EXPECT_EQ(hooked, std::vector<std::u16string>{u"42"});
  EXPECT_FALSE(palette->IsOpen());
  EXPECT_TRUE(ran.empty());
}

TEST_F(CommandPaletteTest, AProviderIsAskedForEveryQuery) {
  std::vector<std::u16string> asked;
  palette->OpenWithProvider(
      [&](std::u16string_view query) {
        asked.emplace_back(query);
        return std::vector<Command>{Make(u"Find " + std::u16string(query))};
      },
      u"Find", u"", u"", u"", true);
  Type(u"cat");
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"", u"cat"}));
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Find cat"});
  palette->Open({Make(u"Plain")}, u"Again", u"", u"", u"", true);
  Type(u"pl");
  EXPECT_EQ(asked.size(), 2u) << "a fixed list drops the provider";
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Plain"});
}

TEST_F(CommandPaletteTest, RestoringFindsTheCommandByKeyThenTitleThenPlace) {
  Command keyed = Make(u"Blur");
  keyed.id = u"effect:blur";
  OpenWith({Make(u"Blend"), keyed, Make(u"Blink")}, true);
  struct Case {
    std::u16string key;
    std::u16string title;
    int32_t index;
    int32_t expected;
  };
  const Case cases[] = {{u"effect:blur", u"Blink", 0, 1},  // the key wins over the title
                        {u"", u"Blink", 0, 2},
                        {u"effect:gone", u"", 1, 1},
                        {u"", u"Gone", 9, 2}};  // the place, kept within the rows
  for (const Case& c : cases) {
    palette->RestoreState({u"", c.key, c.title, c.index});
    EXPECT_EQ(palette->selected, c.expected) << std::string(c.title.begin(), c.title.end());
    EXPECT_EQ(palette->results->CurrentRow(), c.expected);
  }
  palette->RestoreState({u"zzz", u"", u"", 4});
  EXPECT_EQ(palette->selected, -1) << "no rows";
  palette->selected = 1;
  Type(u"bl");
  const auto state = palette->CurrentSelection();
  EXPECT_EQ(state.query, u"bl");
  EXPECT_EQ(state.index, 0) << "a query change starts from the top";
}

}  // namespace
}  // namespace crl::ui
