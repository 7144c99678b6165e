#include <gtest/gtest.h>

#include "ui/core/element.h"
#include "ui/core/tests/fake_window.h"

namespace crl::ui {
namespace {

std::shared_ptr<Element> Focusable(float x) {
  auto e = std::make_shared<Element>();
  e->focusable = true;
  e->bounds = {x, 0, 10, 10};
  return e;
}

TEST(TabOrderTest, TabStaysInsideTheTopModalLayerAndWraps) {
  auto root = std::make_shared<Element>();
  root->bounds = {0, 0, 100, 100};
  auto outside = Focusable(0);
  auto dialog = std::make_shared<Element>();
  dialog->focusScope = true;
  dialog->bounds = {0, 0, 100, 100};
  auto first = Focusable(10);
  auto last = Focusable(20);
  dialog->AddChild(first);
  dialog->AddChild(last);
  root->AddChild(outside);
  root->AddChild(dialog);
  EXPECT_EQ(NextTabStop(root.get(), nullptr, false), first.get());
  EXPECT_EQ(NextTabStop(root.get(), last.get(), false), first.get());
  EXPECT_EQ(NextTabStop(root.get(), first.get(), true), last.get());
  EXPECT_EQ(NextTabStop(root.get(), nullptr, true), last.get());
  dialog->visible = false;
  EXPECT_EQ(NextTabStop(root.get(), nullptr, false), outside.get());
}

TEST(TabOrderTest, AFocusableScopeIsAStopButItsChildrenAreNot) {
  auto root = std::make_shared<Element>();
  root->bounds = {0, 0, 100, 100};
  auto scope = Focusable(0);
  scope->focusScope = true;
  scope->AddChild(Focusable(1));
  root->AddChild(scope);
  std::vector<Element*> stops;
  for (const auto& c : root->Children()) CollectTabStops(c.get(), root.get(), stops);
  EXPECT_EQ(stops, (std::vector<Element*>{scope.get()}));
}

TEST(TabOrderTest, DisabledHiddenAndEmptyElementsAreNoStops) {
  auto root = std::make_shared<Element>();
  auto a = Focusable(0);
  auto b = Focusable(10);
  auto c = Focusable(20);
  auto d = Focusable(30);
  b->enabled = false;
  c->visible = false;
  d->bounds.width = 0;
  for (auto& e : {a, b, c, d}) root->AddChild(e);
  std::vector<Element*> stops;
  CollectTabStops(root.get(), nullptr, stops);
  EXPECT_EQ(stops, (std::vector<Element*>{a.get()}));
}

class TextField : public Element {
 public:
  bool AcceptsTextInput() const override { return true; }
};

TEST(TextEntryKeyTest, TellsTypedTextFromShortcuts) {
  TextField field;
  struct Case {
    int32_t key;
    uint16_t ch;
    KeyMod mods;
    bool text;
  };
  SetAltGrCharacterQuery([](int32_t key, bool) { return key == 'E'; });
  const Case cases[] = {
      {'C', 0, kModCtrl, false},             // Ctrl+C is a shortcut
      {'E', 0, kModCtrl | kModAlt, true},    // AltGr+E types a character on this layout
      {'Q', 0, kModCtrl | kModAlt, false},   // but AltGr+Q does not
      {0x74, 0, 0, false},                   // F5
      {0x65, 0, 0, true},                    // numeric keypad 5
      {0x1B, 0, 0, false},                   // Escape
      {0x20, 0, 0, true},                    // Space
      {0x5B, 0, 0, false},                   // the Windows key
      {0, u'a', 0, true},                    // a character event
      {0xBA, 0, kModShift, true},            // a punctuation key of the layout
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTextEntryKey(&field, KeyEvent{c.key, c.ch, c.mods, false}), c.text) << c.key;
  }
  Element plain;
  EXPECT_FALSE(IsTextEntryKey(&plain, KeyEvent{'A', 0, 0, false}));
  EXPECT_FALSE(IsTextEntryKey(nullptr, KeyEvent{'A', 0, 0, false}));
  SetAltGrCharacterQuery({});
}

TEST(TextLineBoundaryTest, FindsTheLineAroundTheCaret) {
  const std::u16string text = u"ab\ncd\r\nef";
  EXPECT_EQ(TextLineBoundary(text, 4, true), 5u);
  EXPECT_EQ(TextLineBoundary(text, 4, false), 3u);
  EXPECT_EQ(TextLineBoundary(text, 1, false), 0u);
  EXPECT_EQ(TextLineBoundary(text, 99, true), text.size());
}

TEST(FocusTest, FocusBlurAndCuesFollowTheWindow) {
  testing::FakeWindow w;
  auto root = std::make_shared<Element>();
  auto field = Focusable(0);
  root->AddChild(field);
  w.SetRoot(root);
  EXPECT_TRUE(field->Focus());
  EXPECT_TRUE(field->HasFocus());
  EXPECT_TRUE(field->focused);
  EXPECT_FALSE(field->ShowsFocusCue());
  w.focusVisible = true;
  EXPECT_TRUE(field->ShowsFocusCue());
  EXPECT_TRUE(field->Blur());
  EXPECT_FALSE(field->Blur());
  EXPECT_FALSE(field->focused);
  Element detached;
  EXPECT_FALSE(detached.Focus());
}

}  // namespace
}  // namespace crl::ui
