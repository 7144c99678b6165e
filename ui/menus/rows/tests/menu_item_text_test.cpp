#include "ui/menus/rows/menu_item_text.h"

#include <gtest/gtest.h>

namespace crl::ui {
namespace {

TEST(MenuItemTextTest, LabelsShowWithoutMarksAndNameTheirShortcutsOurWay) {
  struct Case {
    std::u16string text, shown, shortcut;
    char16_t mnemonic;
  };
  for (const Case& c : {Case{u"Save &As…", u"Save As…", u"", u'a'},
                        Case{u"R&&D", u"R&D", u"", 0},
                        Case{u"Close&", u"Close", u"", 0},
                        Case{u"Copy\tCommand+C", u"Copy", u"Ctrl+C", 0},
                        Case{u"&Paste\tOption+V", u"Paste", u"Alt+V", u'p'},
                        Case{u"&&&Export", u"&Export", u"", u'e'},
                        Case{u"Plain", u"Plain", u"", 0}}) {
    EXPECT_EQ(MenuDisplayText(c.text), c.shown);
    EXPECT_EQ(MenuShortcutText(c.text), c.shortcut);
    EXPECT_EQ(MenuMnemonic(c.text), c.mnemonic);
  }
}

TEST(MenuItemTextTest, OnlyEmptyRowsWithoutChildrenOrSwatchesAreSeparators) {
  MenuItem separator;
  EXPECT_TRUE(IsMenuSeparator(separator));
  EXPECT_FALSE(IsMenuSelectable(separator));
  MenuItem submenu(0, u"", {MenuItem(1, u"A")});
  EXPECT_FALSE(IsMenuSeparator(submenu));
  MenuItem swatches;
  swatches.swatches = {Color{1, 0, 0, 1}};
  EXPECT_FALSE(IsMenuSeparator(swatches));
  MenuItem disabled(3, u"Off");
  disabled.enabled = false;
  EXPECT_FALSE(IsMenuSelectable(disabled));
  // The tooltip takes no part in comparing rows.
  MenuItem a(5, u"Same"), b(5, u"Same");
  b.tooltip = u"Different";
  EXPECT_EQ(a, b);
  b.selectedSwatch = 2;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace crl::ui
