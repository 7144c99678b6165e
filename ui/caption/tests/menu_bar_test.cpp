#include "ui/caption/menu_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "ui/core/element_host.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui {
namespace {

// A bar in an element host that measures with the recording renderer (6.5 units per character
// at the body size) and has no window, so opening a menu runs no session.
class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest() {
    host_.SetRenderer(&renderer_);
    host_.SetRoot(bar_);
  }
  ~MenuBarTest() override {
    platform::SetTranslator({});
    platform::SetLanguageSetting(u"auto");
  }
  void Layout(float width) {
    bar_->Measure({0, width, 0, 100});
    bar_->Arrange({0, 0, width, 44});
  }

  std::shared_ptr<int> owner_ = std::make_shared<int>(0);
  ElementHost host_{owner_};
  RecordingRenderer renderer_;
  std::shared_ptr<MenuBar> bar_ = std::make_shared<MenuBar>();
};

TEST_F(MenuBarTest, TitlesPackFromTheLeftAndLoseTheirPaddingEvenlyWhenNarrow) {
  bar_->SetMenus({MenuSpec{u"&File", {MenuItem(1, u"Open")}}, MenuSpec{u"&Edit", {MenuItem(2, u"Undo")}}}, {});
  struct Case {
    float width, pad;
  };
  // Two titles of 26 units each.
  for (const Case& c : {Case{500, 12}, Case{72, 5}, Case{40, 0}}) {
    Layout(c.width);
    ASSERT_EQ(bar_->Titles().size(), 2u);
    EXPECT_EQ(bar_->Titles()[0].text, u"File");
    EXPECT_EQ(bar_->Titles()[0].rect, (Rect{0, 0, 26 + 2 * c.pad, 44})) << c.width;
    EXPECT_EQ(bar_->Titles()[1].rect.x, 26 + 2 * c.pad) << c.width;
  }
  EXPECT_EQ(bar_->TitleAt({30, 10}), 1);
  EXPECT_EQ(bar_->TitleAt({60, 10}), -1);
  const Size wide = bar_->Measure({0, 1000, 0, 100});
  EXPECT_EQ(wide, (Size{2 * (26 + 24), 44}));
}

TEST_F(MenuBarTest, TheSameMenusAgainAskForNoLayoutAndOnlyNewTitlesDo) {
  bar_->SetMenus({MenuSpec{u"&File", {MenuItem(1, u"Open")}}}, {});
  Layout(400);
  bar_->SetMenus({MenuSpec{u"&File", {MenuItem(1, u"Open")}}}, {});
  EXPECT_EQ(bar_->dirty & kDirtyMeasure, 0u);
  MenuItem checked(1, u"Open");
  checked.checked = true;
  bar_->SetMenus({MenuSpec{u"&File", {checked}}}, {});
  EXPECT_EQ(bar_->dirty & kDirtyMeasure, 0u);
  EXPECT_TRUE(bar_->Menus()[0].rows[0].checked);
  bar_->SetMenus({MenuSpec{u"F&ile", {checked}}}, {});
  EXPECT_NE(bar_->dirty & kDirtyMeasure, 0u);
}

TEST_F(MenuBarTest, AMarkedMnemonicWinsOverTheFirstLetterAndEmptyMenusAreNoBarMenus) {
  bar_->SetMenus({MenuSpec{u"Fi&le", {MenuItem(1, u"Open")}}, MenuSpec{u"Window", {MenuItem(2, u"Tile")}},
                  MenuSpec{u"3D", {}}},
                 {});
  Layout(400);
  EXPECT_FALSE(bar_->OpenByMnemonic(u'f'));  // marked L, not its first letter
  EXPECT_TRUE(bar_->OpenByMnemonic(u'L'));
  EXPECT_EQ(bar_->OpenIndex(), 0);
  EXPECT_TRUE(bar_->OpenByMnemonic(u'w'));
  EXPECT_EQ(bar_->OpenIndex(), 1);
  EXPECT_FALSE(bar_->OpenByMnemonic(u'q'));
  EXPECT_TRUE(bar_->IsValidBarMenu(1));
  EXPECT_FALSE(bar_->IsValidBarMenu(2));
  EXPECT_FALSE(bar_->Open(3, false));
  // Fewer menus close the one open beyond the end.
  bar_->SetOpenIndex(2);
  bar_->SetMenus({MenuSpec{u"Fi&le", {MenuItem(1, u"Open")}}}, {});
  EXPECT_EQ(bar_->OpenIndex(), -1);
}

TEST_F(MenuBarTest, ALanguageChangeRebuildsTheTitlesAtTheNextMeasure) {
  bar_->SetMenus({MenuSpec{u"&File", {MenuItem(1, u"Open")}}}, {});
  Layout(400);
  platform::SetLanguageSetting(u"de");
  platform::SetTranslator([](std::u16string_view text) {
    return text == u"File" ? std::u16string(u"Datei") : std::u16string(text);
  });
  EXPECT_EQ(bar_->Titles()[0].text, u"File");
  Layout(400);
  EXPECT_EQ(bar_->Titles()[0].text, u"Datei");
  EXPECT_EQ(bar_->AccessibleItemName(0), u"Datei");
}

}  // namespace
}  // namespace crl::ui
