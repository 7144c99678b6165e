#include "ui/menus/tracking/popup_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/virtual_keys.h"
#include "ui/theme/style.h"
#include "ui/views/testing/chrome_part_log.h"

namespace crl::ui {
namespace {

using testing::ControlsTest;

MenuItem Row(int32_t id, std::u16string text, bool enabled = true) {
  MenuItem m(id, std::move(text));
  m.enabled = enabled;
  return m;
}

class PopupMenuTest : public ControlsTest {
 protected:
  ~PopupMenuTest() override { ApplyStyle(DefaultThemeStyle()); }
  std::shared_ptr<PopupMenu> Open(std::vector<MenuItem> items, float width = 300, float height = 600) {
    auto menu = std::make_shared<PopupMenu>(std::move(items));
    menu->onActivate = [this](int32_t id) { chosen.push_back(id); };
    menu->onDismiss = [this] { ++dismissed; };
    Show(menu, width, height);
    return menu;
  }
  static KeyEvent Typed(char16_t c, KeyMod mods = 0) { return KeyEvent{0, c, mods, false}; }

  std::vector<int32_t> chosen;
  int dismissed = 0;
};

TEST_F(PopupMenuTest, MeasuresTheTwoWidestTextsPlusItsColumnsWithinItsLimits) {
  // The recording renderer measures 6.5 units per character at the body size.
  struct Case {
    std::vector<MenuItem> rows;
    float width, height;
  };
  const std::u16string twenty(20, u'x');
  for (const Case& c :
       {Case{{Row(1, u"Open")}, 160, 30},
        Case{{Row(1, twenty + u"\tCtrl+Shift+K"), MenuItem(), Row(2, u"Quit")}, 294, 66},
        Case{{Row(1, std::u16string(100, u'y'))}, 480, 30}}) {
    Show(std::make_shared<PopupMenu>(c.rows));
    const Size size = window->Content()->Measure({0, 1e9f, 0, 1e9f});
    EXPECT_FLOAT_EQ(size.width, c.width);
    EXPECT_FLOAT_EQ(size.height, c.height);
  }
}

TEST_F(PopupMenuTest, SixtyTallRowsScrollBetweenArrowBands) {
  Style s = DefaultThemeStyle();
  s.menuBarHeight = 30;  // a classic row height
  ApplyStyle(s);
  std::vector<MenuItem> rows;
  for (int i = 0; i < 60; ++i) rows.push_back(Row(i + 1, u"Row " + std::u16string(1, u'a' + i % 26)));
  auto menu = Open(rows, 300, 402);  // a content rectangle 400 high inside the hairline
  EXPECT_FLOAT_EQ(menu->Viewport().height, 352);
  EXPECT_EQ(menu->ArrowAt({10, 10}), -1);
  EXPECT_EQ(menu->ArrowAt({10, 390}), 1);
  KeyEvent home = Key(vk::kHome), end = Key(vk::kEnd);
  menu->OnKeyDown(home);
  EXPECT_EQ(menu->Highlighted(), 0);
  menu->OnKeyDown(end);
  EXPECT_EQ(menu->Highlighted(), 59);
  EXPECT_FLOAT_EQ(menu->ScrollOffset(), 60 * 30 - 352);
  const Rect last = menu->ItemRects().back();
  EXPECT_FLOAT_EQ(last.y + last.height, menu->Viewport().y + menu->Viewport().height);
  menu->OnKeyDown(home);
  PointerEvent wheel = PointerAt({100, 200});
  wheel.wheelDelta[0] = -1;
  EXPECT_TRUE(menu->OnPointerWheel(wheel));
  EXPECT_FLOAT_EQ(menu->ScrollOffset(), 90);
}

TEST_F(PopupMenuTest, TheKeyboardSkipsSeparatorsAndDisabledRowsAndWraps) {
  auto onlyLines = Open({MenuItem(), MenuItem()});
  for (int32_t key : {vk::kDown, vk::kUp, vk::kHome, vk::kEnd}) {
    KeyEvent e = Key(key);
    EXPECT_TRUE(onlyLines->OnKeyDown(e));
    EXPECT_EQ(onlyLines->Highlighted(), -1);
  }
  EXPECT_EQ(onlyLines->AccessibleItemCount(), 0u);
  auto menu = Open({Row(1, u"One"), MenuItem(), Row(2, u"Two", false), Row(3, u"Three")});
  struct Step {
    int32_t key;
    int32_t highlighted;
  };
  for (const Step& s : {Step{vk::kDown, 0}, Step{vk::kDown, 3}, Step{vk::kDown, 0},
                        Step{vk::kUp, 3}, Step{vk::kHome, 0}, Step{vk::kEnd, 3}}) {
    KeyEvent e = Key(s.key);
    menu->OnKeyDown(e);
    EXPECT_EQ(menu->Highlighted(), s.highlighted) << s.key;
  }
  KeyEvent enter = Key(vk::kReturn);
  menu->OnKeyDown(enter);
  EXPECT_EQ(chosen, std::vector<int32_t>{3});
  EXPECT_EQ(dismissed, 1);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_FALSE(menu->OnKeyDown(enter));
  EXPECT_EQ(menu->HitTest({1, 1}), nullptr);
}

TEST_F(PopupMenuTest, ADisabledRowLightsUnderThePointerButIsNeverChosen) {
  testing::ScopedChromePartLog parts;
  auto menu = Open({Row(1, u"One"), Row(2, u"Two", false)});
  const Rect two = menu->ItemRects()[1];
  PointerEvent down = PointerAt({50, two.y + 5});
  menu->OnPointerDown(down);
  EXPECT_EQ(menu->Highlighted(), 1);
  parts->Take();
  menu->OnPaint(Recorder());
  EXPECT_EQ(parts->OfPart(kChromeMenuItemHighlight).back().substr(0, 7), "26 0x1A");
  menu->OnPointerUp(down);
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(menu->IsOpen());
  // A release outside every row closes the menu.
  PointerEvent outside = PointerAt({50, 580});
  menu->OnPointerDown(outside);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(dismissed, 1);
}

TEST_F(PopupMenuTest, TypedLettersCycleFindPrefixesAndForgetAfterAPause) {
  auto menu = Open({Row(1, u"Bake"), Row(2, u"Boil"), Row(3, u"Brew"), Row(4, u"Fry")});
  struct Step {
    char16_t c;
    int64_t later;
    int32_t highlighted;
  };
  for (const Step& s : {Step{u'b', 0, 0}, Step{u'b', 100, 1}, Step{u'b', 100, 2},
                        Step{u'b', 100, 0}, Step{u'r', 100, 2}, Step{u'f', 901, 3},
                        Step{u'q', 100, 3}}) {
    now += s.later;
    KeyEvent e = Typed(s.c);
    EXPECT_TRUE(menu->OnChar(e));
    EXPECT_EQ(menu->Highlighted(), s.highlighted) << static_cast<char>(s.c);
  }
  EXPECT_TRUE(chosen.empty());
  KeyEvent control = Typed(u'\t');
  EXPECT_FALSE(menu->OnChar(control));
}

TEST_F(PopupMenuTest, AMnemonicChoosesItsRowAndAltLettersGoToTheBarFirst) {
  auto menu = Open({Row(1, u"&Open"), Row(2, u"Save &As"), Row(3, u"&Quit", false)});
  std::vector<char16_t> offered;
  menu->onBarMnemonic = [&](char16_t c) {
    offered.push_back(c);
    return c == u'v';
  };
  KeyEvent barLetter = Typed(u'v', kModAlt);
  EXPECT_TRUE(menu->OnChar(barLetter));
  EXPECT_TRUE(menu->IsOpen());
  KeyEvent disabled = Typed(u'q');
  menu->OnChar(disabled);
  EXPECT_TRUE(chosen.empty());
  KeyEvent a = Typed(u'A', kModAlt);
  menu->OnChar(a);
  EXPECT_EQ(offered, (std::vector<char16_t>{u'v', u'A'}));
  EXPECT_EQ(chosen, std::vector<int32_t>{2});
}

TEST_F(PopupMenuTest, SwatchRowsReportTheSquareUnderTheReleaseOrTheSelectedOne) {
  MenuItem colours(100, u"Colour");
  colours.swatches.assign(5, Color{0.5f, 0.5f, 0.5f, 1});
  colours.selectedSwatch = 3;
  auto menu = Open({colours});
  EXPECT_FLOAT_EQ(menu->RowHeight(0), 36);
  const Rect row = menu->ItemRects()[0];
  // Squares of 20 with gaps of 4 start after the 36-unit check column.
  for (const float x : {row.x + 10, row.x + 36 + 5 * 24 + 1}) {
    PointerEvent e = PointerAt({x, row.y + 10});
    menu->OnPointerDown(e);
    menu->OnPointerUp(e);
  }
  EXPECT_TRUE(chosen.empty());
  PointerEvent third = PointerAt({row.x + 36 + 2 * 24 + 3, row.y + 10});
  menu->OnPointerDown(third);
  menu->OnPointerUp(third);
  EXPECT_EQ(chosen, std::vector<int32_t>{102});
  auto again = Open({colours});
  again->Activate(0, true);
  EXPECT_EQ(chosen.back(), 103);
}

TEST_F(PopupMenuTest, RowsWithChildrenAskTheSessionForTheirSubmenu) {
  auto menu = Open({MenuItem(0, u"More", {Row(7, u"Deep")}), MenuItem(), Row(1, u"Leaf")});
  std::vector<std::pair<int32_t, bool>> asked;
  menu->onOpenSubmenu = [&](int32_t row, bool byKeyboard) { asked.emplace_back(row, byKeyboard); };
  KeyEvent down = Key(vk::kDown), right = Key(vk::kRight);
  menu->OnKeyDown(down);
  menu->OnKeyDown(right);
  const Rect more = menu->ItemRects()[0];
  PointerEvent press = PointerAt({50, more.y + 3});
  menu->OnPointerDown(press);
  menu->OnPointerUp(press);
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, bool>>{{0, true}, {0, false}}));
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(menu->AccessibleItemCount(), 2u);
  EXPECT_EQ(menu->AccessibleItemName(1), u"Leaf");
}

TEST_F(PopupMenuTest, LeftAndRightAskForTheNeighbouringBarMenuOrClose) {
  auto menu = Open({Row(1, u"One")});
  std::vector<int32_t> asked;
  menu->onSideways = [&](int32_t direction) {
    asked.push_back(direction);
    return direction > 0;
  };
  KeyEvent right = Key(vk::kRight), left = Key(vk::kLeft);
  EXPECT_TRUE(menu->OnKeyDown(right));
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_TRUE(menu->OnKeyDown(left));  // refused: Left closes as Escape does
  EXPECT_EQ(asked, (std::vector<int32_t>{1, -1}));
  EXPECT_FALSE(menu->IsOpen());
}

}  // namespace
}  // namespace crl::ui
