#include "ui/text_editing/text_area.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clipboard/clipboard.h"
#include "ui/controls/testing/controls_fixture.h"
#include "ui/text_editing/tests/key_codes.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class TextAreaTest : public testing::ControlsTest {
 protected:
  TextAreaTest() {
    area = std::make_shared<TextArea>();
    area->onChange = [this](const std::u16string&) { ++changes; };
    Show(area, 400, 300);
    area->Arrange({0, 0, 300, 200});
  }
  bool Press(int32_t key, KeyMod mods = 0) {
    KeyEvent e = Key(key, mods);
    return area->OnKeyDown(e);
  }
  void Type(std::u16string_view text) {
    for (char16_t c : text) {
      KeyEvent e = Char(c);
      area->OnChar(e);
      now += 50;
    }
  }
  std::vector<std::u16string> LineTexts() {
    std::vector<std::u16string> out;
    for (const auto& l : area->Lines()) out.push_back(area->text.substr(l.start, l.length));
    return out;
  }

  std::shared_ptr<TextArea> area;
  int changes = 0;
};

TEST_F(TextAreaTest, LinesEndAtLineFeedsAndATrailingFeedAddsAnEmptyLine) {
  area->SetText(u"one\ntwo\n", false);
  EXPECT_EQ(LineTexts(), (std::vector<std::u16string>{u"one", u"two", u""}));
  area->SetText(u"", false);
  EXPECT_EQ(area->Lines().size(), 1u);
}

TEST_F(TextAreaTest, WrapBreaksAfterTheLastSpaceOrInsideALongWord) {
  area->SetWrap(true);
  area->Arrange({0, 0, 60 + ScrollBarThickness(), 200});
  area->SetText(u"aaaa bbbb cccc", false);
  const auto lines = LineTexts();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].back(), u' ') << "the space stays on its line";
  EXPECT_TRUE(area->Lines()[1].continuation);
  area->SetText(std::u16string(60, u'w'), false);
  const auto word = LineTexts();
  ASSERT_GE(word.size(), 2u);
  size_t total = 0;
  for (const auto& l : word) total += l.size();
  EXPECT_EQ(total, 60u);
  // A caret at a wrap point belongs to the next line.
  EXPECT_EQ(area->LineOfIndex(word[0].size()), 1u);
}

TEST_F(TextAreaTest, UpAndDownKeepTheColumn) {
  area->SetText(u"a long line one\nab\na long line two", false);
  area->SetSelectionRange(10, 10);
  Press(kDown);
  EXPECT_EQ(area->caret, 18u) << "the end of the short line";
  Press(kDown);
  EXPECT_EQ(area->caret, 29u) << "back to the column of the first line";
  Press(kDown);
  EXPECT_EQ(area->caret, area->text.size()) << "past the last line: the end";
  area->SetSelectionRange(3, 3);
  Press(kUp);
  EXPECT_EQ(area->caret, 0u);
}

TEST_F(TextAreaTest, ParagraphKeys) {
  EXPECT_FALSE(Press(kEnter, kModCtrl)) << "Ctrl+Enter is the dialog's";
  EXPECT_FALSE(Press(kTab)) << "Tab moves the focus unless accepted";
  area->acceptsTab = true;
  EXPECT_TRUE(Press(kTab));
  EXPECT_TRUE(Press(kEnter));
  EXPECT_EQ(area->text, u"\t\n");
  area->acceptsReturn = false;
  EXPECT_FALSE(Press(kEnter));
  area->readOnly = true;
  EXPECT_TRUE(Press(kEnter)) << "swallowed while read-only";
  EXPECT_EQ(area->text, u"\t\n");
}

TEST_F(TextAreaTest, EachLineBreakStartsAnUndoStepAndReadOnlyStillUndoes) {
  Type(u"ab");
  Press(kEnter);
  Type(u"cd");  // typed right after the break: part of the break's step
  EXPECT_EQ(area->text, u"ab\ncd");
  area->readOnly = true;
  EXPECT_TRUE(Press('Z', kModCtrl));
  EXPECT_EQ(area->text, u"ab");
  EXPECT_TRUE(area->Undo());
  EXPECT_EQ(area->text, u"");
  EXPECT_FALSE(area->Undo());
  EXPECT_TRUE(area->Redo());
  EXPECT_EQ(area->text, u"ab");
}

TEST_F(TextAreaTest, BackspaceNotifiesEvenWhenNothingChanged) {
  Press(kBack);
  EXPECT_EQ(changes, 1);
}

TEST_F(TextAreaTest, PasteTurnsCrLfIntoLf) {
  ASSERT_TRUE(platform::CopyTextToClipboard(u"one\r\ntwo\r\n"));
  EXPECT_TRUE(Press('V', kModCtrl));
  EXPECT_EQ(area->text, u"one\ntwo\n");
}

TEST_F(TextAreaTest, CompositionOnBlurIsDropped) {
  area->Focus();
  area->SetComposition(u"ka", 2, 0, -1, 0);
  EXPECT_EQ(area->DisplayText(), u"ka");
  area->OnBlur();
  EXPECT_EQ(area->text, u"");
  EXPECT_FALSE(area->HasComposition());
}

TEST_F(TextAreaTest, RangeRectsGiveOneRectanglePerLine) {
  area->SetText(u"one\ntwo\nthree", false);
  EXPECT_EQ(area->RangeRects(1, 9).size(), 3u);
  EXPECT_TRUE(area->RangeRects(1, 0).empty());
  const Rect c = area->CharacterRect(5);
  EXPECT_EQ(area->IndexAtPoint({c.x, c.y + 1}), 5u);
}

TEST_F(TextAreaTest, CaretBlinksSevenHundredOfTwelveHundredMilliseconds) {
  SetAnimationsEnabled(true);
  area->Focus();
  auto caretDrawn = [this] {
    const auto calls = PaintCalls(*area);
    return std::count_if(calls.begin(), calls.end(),
                         [](const std::string& c) { return c.rfind("DrawLine", 0) == 0; });
  };
  now = 12000;  // 0 mod 1200: on
  const auto on = caretDrawn();
  now = 12000 + 699;
  EXPECT_EQ(caretDrawn(), on);
  now = 12000 + 700;
  EXPECT_EQ(caretDrawn(), on - 1);
  SetAnimationsEnabled(false);
  EXPECT_EQ(caretDrawn(), on) << "steady without animations";
  SetAnimationsEnabled(true);
}

}  // namespace
}  // namespace crl::ui
