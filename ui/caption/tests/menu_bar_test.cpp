#include "ui/caption/menu_bar.h"

#include <gtest/gtest.h>

#include <string>

namespace crl::ui {
namespace {

TEST(MenuTitleTest, MarksAreTakenOutAndTheMnemonicIsTheMarkedOrFirstLetter) {
  struct Row {
    std::u16string title;
    std::u16string shown;
    int32_t index;
    char16_t mnemonic;
  };
  const Row rows[] = {
      {u"&File", u"File", 0, u'F'},
      {u"E&xit", u"Exit", 1, u'X'},
      {u"Save && &close", u"Save & close", 7, u'C'},  // "&&" is a plain ampersand
      {u"Tools", u"Tools", -1, u'T'},                 // no mark: the first letter
      {u"3D view", u"3D view", -1, u'3'},             // or digit
      {u"...&", u"...", -1, 0},                       // a trailing mark marks nothing
      {u"-- ?", u"-- ?", -1, 0},
      {u"&édition", u"édition", 0, u'É'},  // compared upper-cased, beyond ASCII too
      {u"a&b&c", u"abc", 1, u'B'},         // the first mark counts
      {u"", u"", -1, 0},
  };
  for (const Row& r : rows) {
    const MenuTitleText parsed = ParseMenuTitle(r.title);
    EXPECT_EQ(parsed.text, r.shown);
    EXPECT_EQ(parsed.mnemonicIndex, r.index);
    EXPECT_EQ(MenuTitleMnemonic(r.title), r.mnemonic);
  }
}

TEST(MenuBarTest, WithoutAWindowNothingOpensAndKeyboardModeStaysOff) {
  auto bar = std::make_shared<MenuBar>();
  bar->SetMenus({MenuSpec{u"&File", {MenuItem(1, u"Open")}}}, {});
  bar->EnterKeyboardMode();
  EXPECT_FALSE(bar->InKeyboardMode());
  EXPECT_FALSE(bar->focusable);
  EXPECT_TRUE(bar->Mnemonic('F'));  // the title has it; there is just no window to show it in
  EXPECT_EQ(bar->OpenMenuIndex(), -1);
  EXPECT_FALSE(bar->Mnemonic('Q'));
  EXPECT_FALSE(bar->Mnemonic(0x70));  // F1 is no letter
}

}  // namespace
}  // namespace crl::ui
