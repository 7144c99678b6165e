#include "ui/controls/choice/combo_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/containers.h"
#include "ui/theme/style.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

class ComboBoxTest : public testing::ControlsTest {
 protected:
  ComboBoxTest() {
    host = std::make_shared<StackPanel>(1);
    combo = std::make_shared<ComboBox>();
    combo->SetItems({u"Apple", u"Banana", u"Blueberry", u"Brick", u"Cherry"});
    combo->onSelectionChanged = [this](int32_t i) { changes.push_back(i); };
    host->AddChild(combo);
    Show(host, 300, 100);
    combo->Arrange({10, 10, 200, 28});
  }
  void Type(char16_t c) {
    KeyEvent e = Char(c);
    combo->OnChar(e);
  }
  std::shared_ptr<StackPanel> host;
  std::shared_ptr<ComboBox> combo;
  std::vector<int32_t> changes;
};

TEST_F(ComboBoxTest, KeysStepFromNoSelection) {
  combo->SetPlaceholder(u"Pick a fruit");
  const auto calls = PaintCalls(*combo);
  bool placeholderMuted = false;
  for (const auto& c : calls) placeholderMuted |= c.find("\"Pick a fruit\"") != std::string::npos &&
                                                  c.find("#788C98") != std::string::npos;
  EXPECT_TRUE(placeholderMuted);
  struct Case {
    int32_t key;
    int32_t selected;
  };
  const Case cases[] = {{38, -1}, {40, 0}, {38, 0}, {35, 4}, {40, 4}, {36, 0}};
  for (const Case& c : cases) {
    KeyEvent key = Key(c.key);
    EXPECT_TRUE(combo->OnKeyDown(key));
    EXPECT_EQ(combo->selectedIndex, c.selected) << c.key;
  }
  EXPECT_EQ(changes, (std::vector<int32_t>{0, 4, 0}));
}

TEST_F(ComboBoxTest, TypeAheadCyclesRepeatedLettersAndSearchesPrefixes) {
  Type(u'b');
  EXPECT_EQ(combo->selectedIndex, 1);
  Type(u'b');
  EXPECT_EQ(combo->selectedIndex, 2) << "the same letter again moves on";
  now += 1000;
  Type(u'b');
  Type(u'r');
  EXPECT_EQ(combo->selectedIndex, 3) << "br from the first item";
  Type(u'z');
  EXPECT_EQ(combo->selectedIndex, 3);
  EXPECT_EQ(combo->typeAhead.typed, u"br");
  KeyEvent control = Char(u'\t');
  EXPECT_FALSE(combo->OnChar(control));
}

TEST_F(ComboBoxTest, OnlyControlWheelTurnsTheChoice) {
  PointerEvent wheel = PointerAt({50, 20});
  wheel.wheelDelta[0] = -1;
  EXPECT_FALSE(combo->OnPointerWheel(wheel)) << "plain scrolling goes to the parent";
  combo->SetSelectedIndex(0, false);
  wheel.modifiers = kModCtrl;
  EXPECT_TRUE(combo->OnPointerWheel(wheel));
  EXPECT_EQ(combo->selectedIndex, 1) << "a notch towards the user moves down";
  for (int i = 0; i < 6; ++i) combo->OnPointerWheel(wheel);
  EXPECT_EQ(combo->selectedIndex, 4);
}

TEST_F(ComboBoxTest, ThePopupReportsOnlyARealChange) {
  combo->SetSelectedIndex(2, false);
  menuChoice = 3;
  PointerEvent press = PointerAt({50, 20});
  ASSERT_TRUE(combo->OnPointerDown(press));
  ASSERT_EQ(menuRows.size(), 5u);
  EXPECT_TRUE(menuRows[2].checked);
  EXPECT_EQ(menuRows[2].commandId, 3);
  EXPECT_TRUE(changes.empty()) << "the chosen row was already selected";
  EXPECT_FALSE(combo->listOpen);
  menuChoice = 0;
  combo->OpenList(false);
  EXPECT_EQ(combo->selectedIndex, 2) << "dismissing changes nothing";
  menuChoice = 5;
  combo->OpenList(false);
  EXPECT_EQ(changes, (std::vector<int32_t>{4}));
  combo->SetItems({u"Apple", u"Banana"});
  EXPECT_EQ(combo->selectedIndex, -1);
  EXPECT_EQ(changes.size(), 1u);
}

// The popup runs a loop of its own; the owner may rebuild its panel there and drop the box.
TEST_F(ComboBoxTest, SurvivesItsOwnerDroppingItDuringThePopup) {
  bool listWasOpen = false;
  SetMenuPresenter([&](Window&, Point, const std::vector<MenuItem>&, bool, Rect,
                       std::function<void(int32_t)> choose, std::function<void(int32_t)>) {
    listWasOpen = combo->listOpen;
    host->RemoveChild(combo.get());
    combo.reset();
    choose(2);
  });
  ComboBox* raw = combo.get();
  raw->OpenList(true);
  EXPECT_TRUE(listWasOpen);
  EXPECT_EQ(combo, nullptr);
  EXPECT_EQ(changes, (std::vector<int32_t>{1}));
}

}  // namespace
}  // namespace crl::ui
