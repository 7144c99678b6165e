#include "ui/text_editing/text_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/clipboard/clipboard.h"
#include "ui/controls/testing/controls_fixture.h"
#include "ui/text_editing/tests/key_codes.h"

namespace crl::ui {
namespace {

class TextBoxTest : public testing::ControlsTest {
 protected:
  TextBoxTest() {
    box = std::make_shared<TextBox>();
    box->onChange = [this](const std::u16string& t) { changes.push_back(t); };
  }
  void Type(std::u16string_view text, int64_t gap = 100) {
    for (char16_t c : text) {
      KeyEvent e = Char(c);
      box->OnChar(e);
      now += gap;
    }
  }
  bool Press(int32_t key, KeyMod mods = 0) {
    KeyEvent e = Key(key, mods);
    return box->OnKeyDown(e);
  }
  // The text after each undo until the history is empty.
  std::vector<std::u16string> UndoAll() {
    std::vector<std::u16string> states;
    while (box->UndoLocal()) states.push_back(box->text);
    return states;
  }

  std::shared_ptr<TextBox> box;
  std::vector<std::u16string> changes;
};

TEST_F(TextBoxTest, TypingGroupsIntoUndoSteps) {
  Type(u"abc", 100);
  EXPECT_EQ(box->text, u"abc");
  EXPECT_EQ(UndoAll(), (std::vector<std::u16string>{u""}));

  box->SetText(u"");
  Type(u"a", 800);
  Type(u"b", 100);
  EXPECT_EQ(UndoAll(), (std::vector<std::u16string>{u"a", u""}));

  // A caret move ends the group.
  box->SetText(u"");
  Type(u"ab");
  Press(kLeft);
  Type(u"x");
  EXPECT_EQ(box->text, u"axb");
  EXPECT_EQ(UndoAll(), (std::vector<std::u16string>{u"ab", u""}));
}

TEST_F(TextBoxTest, UndoAndRedoNotifyAndKeepGroupingAfterEach) {
  Type(u"ab");
  now += 1000;
  Type(u"c");
  changes.clear();
  EXPECT_TRUE(Press('Z', kModCtrl));
  EXPECT_EQ(box->text, u"ab");
  EXPECT_TRUE(Press('Y', kModCtrl));
  EXPECT_EQ(box->text, u"abc");
  EXPECT_TRUE(Press('Z', kModCtrl | kModShift)) << "Ctrl+Shift+Z redoes; nothing left";
  EXPECT_EQ(changes, (std::vector<std::u16string>{u"ab", u"abc"}));
  // Typing right after an undo starts its own step.
  Press('Z', kModCtrl);
  Type(u"d");
  EXPECT_EQ(box->text, u"abd");
  EXPECT_FALSE(box->History().CanRedo());
  EXPECT_EQ(UndoAll(), (std::vector<std::u16string>{u"ab", u""}));
}

TEST_F(TextBoxTest, EmptyHistoryFallsBackToTheExternalUndo) {
  EXPECT_TRUE(Press('Z', kModCtrl)) << "handled even with nothing to undo";
  int external = 0;
  box->undoExternally = [&external] {
    ++external;
    return true;
  };
  EXPECT_TRUE(box->Undo());
  EXPECT_EQ(external, 1);
}

TEST_F(TextBoxTest, PasteDropsLineBreaksAndControlCharacters) {
  const std::u16string clip = u"a\r\nb\nc\x00" u"d\x07";
  ASSERT_TRUE(platform::CopyTextToClipboard(std::u16string_view(clip.data(), clip.size())));
  box->SetText(u"[]");
  box->SetSelection(1, 1);
  EXPECT_TRUE(Press('V', kModCtrl));
  // The clipboard's text ends at its NUL; what remains is filtered.
  EXPECT_EQ(box->text, u"[abc]");
  EXPECT_EQ(box->caret, 4u);
  // One undo restores text and selection.
  box->SetSelection(1, 4);
  ASSERT_TRUE(platform::CopyTextToClipboard(u"z\tz"));
  box->Paste();
  EXPECT_EQ(box->text, u"[zz]");
  ASSERT_TRUE(box->UndoLocal());
  EXPECT_EQ(box->text, u"[abc]");
  EXPECT_EQ(box->Selection(), (std::pair<size_t, size_t>{1, 4}));
}

TEST_F(TextBoxTest, DeletionKeys) {
  struct Case {
    std::u16string text;
    size_t caret;
    int32_t key;
    KeyMod mods;
    std::u16string result;
    size_t caretAfter;
  };
  const Case cases[] = {
      {u"a\U0001F600", 3, kBack, 0, u"a", 1},        // a surrogate pair goes as one
      {u"\U0001F600b", 0, kDelete, 0, u"b", 0},
      {u"foo, bar", 8, kBack, kModCtrl, u"foo, ", 5},
      {u"foo, ", 5, kBack, kModCtrl, u"foo", 3},     // the comma is a word of its own
      {u"foo   ", 6, kBack, kModCtrl, u"", 0},
      {u"foo bar", 0, kDelete, kModCtrl, u"bar", 0},
      {u"abc", 0, kBack, 0, u"abc", 0},
      {u"abc", 3, kDelete, 0, u"abc", 3},
  };
  for (const Case& c : cases) {
    box->SetText(c.text);
    box->SetSelection(c.caret, c.caret);
    EXPECT_TRUE(Press(c.key, c.mods));
    EXPECT_EQ(box->text, c.result);
    EXPECT_EQ(box->caret, c.caretAfter);
  }
}

TEST_F(TextBoxTest, CaretKeysAndSelection) {
  box->SetText(u"hello world");
  Press(kHome);
  Press(kRight, kModCtrl | kModShift);
  EXPECT_EQ(box->Selection(), (std::pair<size_t, size_t>{0, 6}));
  Press(kLeft);  // collapses to the left end
  EXPECT_EQ(box->caret, 0u);
  EXPECT_EQ(box->anchor, 0u);
  Press(kEnd, kModShift);
  EXPECT_EQ(box->Selection(), (std::pair<size_t, size_t>{0, 11}));
  Press(kRight);
  EXPECT_EQ(box->caret, 11u);
  Press('A', kModCtrl);
  EXPECT_EQ(box->Selection(), (std::pair<size_t, size_t>{0, 11}));
  EXPECT_FALSE(Press(38)) << "Up is left to the parent";
  EXPECT_FALSE(Press(kEscape)) << "Escape without a handler";
  box->onEscape = [] { return false; };
  EXPECT_FALSE(Press(kEscape));
  box->onEscape = [] { return true; };
  EXPECT_TRUE(Press(kEscape));
  int submits = 0;
  box->onSubmit = [&submits] { ++submits; };
  EXPECT_TRUE(Press(kEnter, kModCtrl));
  EXPECT_EQ(submits, 1);
}

TEST_F(TextBoxTest, ReadOnlyTakesOnlyNavigationAndCopy) {
  box->SetText(u"abc");
  box->readOnly = true;
  struct Case {
    int32_t key;
    KeyMod mods;
    bool handled;
  };
  const Case cases[] = {{kHome, 0, true},      {kEnd, 0, true},     {kLeft, 0, true},
                        {kRight, 0, true},     {'A', kModCtrl, true}, {'C', kModCtrl, true},
                        {kBack, 0, false},     {kEnter, 0, false},  {'V', kModCtrl, false},
                        {kDelete, kModCtrl, false}};
  for (const Case& c : cases) EXPECT_EQ(Press(c.key, c.mods), c.handled) << c.key;
  KeyEvent ch = Char(u'x');
  EXPECT_FALSE(box->OnChar(ch));
  EXPECT_EQ(box->text, u"abc");
}

TEST_F(TextBoxTest, ControlCharactersAreSwallowed) {
  KeyEvent nul = Char(u'\0');
  EXPECT_TRUE(box->OnChar(nul));
  KeyEvent del = Char(u'\x7f');
  EXPECT_TRUE(box->OnChar(del));
  EXPECT_TRUE(box->text.empty());
  EXPECT_TRUE(changes.empty());
}

TEST_F(TextBoxTest, CompositionStaysOutOfTheTextUntilCommitted) {
  Type(u"ab");
  box->SetSelection(1, 2);
  box->SetComposition(u"xy", 0, 2, -1, 0);
  EXPECT_EQ(box->text, u"ab");
  EXPECT_EQ(box->DisplayText(), u"axy");
  EXPECT_EQ(box->SelectionRange(), (std::pair<size_t, size_t>{1, 3}));
  EXPECT_EQ(box->CompositionRange(), (std::pair<size_t, size_t>{1, 2}));
  // A second update without a range keeps the first one.
  box->SetComposition(u"xyz", 3, 0, -1, 0);
  EXPECT_EQ(box->ReplacedRange(), (std::pair<size_t, size_t>{1, 1}));
  box->CommitText(u"XYZ");
  EXPECT_EQ(box->text, u"aXYZ");
  EXPECT_FALSE(box->HasComposition());
  // The committed word is its own step although it came right after typing.
  EXPECT_EQ(UndoAll(), (std::vector<std::u16string>{u"ab", u""}));
}

TEST_F(TextBoxTest, BlurCommitsAndUndoCancelsAComposition) {
  box->SetComposition(u"ka", 2, 0, -1, 0);
  box->OnBlur();
  EXPECT_EQ(box->text, u"ka");
  box->SetComposition(u"n", 1, 0, -1, 0);
  EXPECT_TRUE(box->Undo());
  EXPECT_FALSE(box->HasComposition());
  EXPECT_EQ(box->text, u"");
}

TEST_F(TextBoxTest, ReplaceRangeAndGuards) {
  box->SetText(u"hello");
  box->ReplaceRange(99, 3, u"!");
  EXPECT_EQ(box->text, u"hello!");
  box->ReplaceRange(1, 99, u"i");
  EXPECT_EQ(box->text, u"hi");
  EXPECT_EQ(box->caret, 2u);
  box->readOnly = true;
  box->ReplaceRange(0, 2, u"no");
  box->SetComposition(u"no", 0, 0, -1, 0);
  EXPECT_EQ(box->DisplayText(), u"hi");
  box->readOnly = false;
  box->SetEnabled(false);
  box->ReplaceRange(0, 2, u"no");
  EXPECT_EQ(box->text, u"hi");
}

TEST_F(TextBoxTest, HitTestingAndCharacterRects) {
  Show(box, 400, 60);
  box->SetText(u"The quick brown fox");
  box->Arrange({10, 10, 300, 32});
  const Rect r = box->TextRect();
  EXPECT_EQ(box->IndexAtX(r.x - 50), 0u);
  EXPECT_EQ(box->IndexAtX(r.x + 1000), box->text.size());
  for (size_t i = 0; i <= box->text.size(); ++i) {
    const Rect c = box->CharacterRect(i);
    EXPECT_EQ(box->IndexAtX(c.x), i) << i;
  }
  const auto rects = box->RangeRects(4, 5);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].width, box->CharacterRect(9).x - box->CharacterRect(4).x, 0.01);
  EXPECT_TRUE(box->RangeRects(4, 0).empty());
}

TEST_F(TextBoxTest, ContextMenuRowsAndCommands) {
  Show(box, 400, 60);
  box->SetText(u"abc");
  box->Arrange({0, 0, 300, 32});
  box->readOnly = true;
  box->SetSelection(0, 3);
  ASSERT_TRUE(box->OnContextMenu({box->CharacterRect(1).x + 1, 10}));
  ASSERT_EQ(menuRows.size(), 9u);  // seven rows and two separators
  std::vector<std::pair<int32_t, bool>> enabled;
  for (const MenuItem& row : menuRows) {
    if (row.commandId != 0) enabled.emplace_back(row.commandId, row.enabled);
  }
  EXPECT_EQ(enabled, (std::vector<std::pair<int32_t, bool>>{
                         {1, false}, {2, false}, {3, false}, {4, true}, {5, false}, {6, false},
                         {7, false}}));
  box->readOnly = false;
  menuChoice = 6;  // Delete
  ASSERT_TRUE(box->OnContextMenu({box->CharacterRect(1).x + 1, 10}));
  EXPECT_EQ(box->text, u"");
  menuChoice = 1;  // Undo
  ASSERT_TRUE(box->OnContextMenu({box->CharacterRect(0).x + 1, 10}));
  EXPECT_EQ(box->text, u"abc");
}

TEST_F(TextBoxTest, ClearButtonEmptiesTheTextOnAReleaseInside) {
  Show(box, 400, 60);
  box->SetText(u"abc");
  box->Arrange({0, 0, 300, 32});
  const Rect clear = box->ClearButtonRect();
  ASSERT_GT(clear.width, 0);
  const Point inside{clear.x + clear.width / 2, clear.y + clear.height / 2};
  PointerEvent down = PointerAt(inside);
  ASSERT_TRUE(box->OnPointerDown(down));
  PointerEvent outside = PointerAt({5, 5});
  box->OnPointerMove(outside);
  box->OnPointerUp(outside);
  EXPECT_EQ(box->text, u"abc");
  changes.clear();
  box->OnPointerDown(down);
  box->OnPointerUp(down);
  EXPECT_EQ(box->text, u"");
  EXPECT_EQ(changes, (std::vector<std::u16string>{u""}));
  EXPECT_TRUE(box->UndoLocal());
  EXPECT_EQ(box->text, u"abc");
  box->readOnly = true;
  EXPECT_EQ(box->ClearButtonRect().width, 0);
}

TEST_F(TextBoxTest, MiddleEllipsisClickMapsIntoTheFullText) {
  auto other = std::make_shared<TextBox>();
  auto column = std::make_shared<Element>();
  column->AddChild(box);
  column->AddChild(other);
  Show(column, 400, 100);
  box->clearButton = false;
  box->overflow = TextOverflow::kMiddleEllipsis;
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  box->SetText(text);
  box->Arrange({0, 0, 120, 32});
  other->Arrange({0, 40, 120, 32});
  other->Focus();
  PaintCalls(*box);
  ASSERT_TRUE(box->overflowing);
  const Rect r = box->TextRect();
  // The last visible character sits at the end of the full text.
  PointerEvent tail = PointerAt({r.x + r.width - 4, r.y + 10});
  ASSERT_TRUE(box->OnPointerDown(tail));
  EXPECT_EQ(box->caret, text.size());
}

TEST_F(TextBoxTest, PaintsTheCaretOnlyWhenFocusedAndEditable) {
  Show(box, 400, 60);
  box->SetText(u"ab");
  box->Arrange({0, 0, 300, 32});
  auto count = [](const std::vector<std::string>& calls, const std::string& prefix) {
    return std::count_if(calls.begin(), calls.end(),
                         [&prefix](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  };
  const auto unfocused = PaintCalls(*box);
  box->Focus();
  const auto focused = PaintCalls(*box);
  EXPECT_EQ(count(focused, "DrawLine") - count(unfocused, "DrawLine"), 1) << "the caret";
  box->readOnly = true;
  const auto readOnlyFocused = PaintCalls(*box);
  box->Blur();
  const auto readOnlyUnfocused = PaintCalls(*box);
  EXPECT_EQ(count(readOnlyFocused, "DrawLine"), count(readOnlyUnfocused, "DrawLine"));
}

}  // namespace
}  // namespace crl::ui
