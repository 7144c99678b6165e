#include <gtest/gtest.h>

#include <memory>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/text_editing/text_box.h"
#include "ui/window/headless_backend.h"
#include "ui/window/native_backend.h"

namespace crl::ui {
namespace {

// The window hands input-method events to the focused text box; the box is checked through its
// text and undo steps.
class TextInputWindowTest : public testing::ControlsTest {
 public:
  TextInputWindowTest() {
    box = std::make_shared<TextBox>();
    Show(box, 300, 60);
    box->Focus();
  }
  void Inject(NativeEvent e) {
    static_cast<HeadlessWindow*>(window->Native())->Inject(e);
    PumpPendingMessages(1000);
  }
  void Compose(std::u16string text, int32_t clauseStart = -1, int32_t clauseLength = 0) {
    NativeEvent e;
    e.message = kMsgImeComposition;
    e.hasComposition = true;
    e.composition = std::move(text);
    e.caret = static_cast<int32_t>(e.composition.size());
    e.clauseStart = clauseStart;
    e.clauseLength = clauseLength;
    Inject(e);
  }
  void Commit(std::u16string text) {
    NativeEvent e;
    e.message = kMsgImeComposition;
    e.hasResult = true;
    e.result = std::move(text);
    Inject(e);
  }
  void End() {
    NativeEvent e;
    e.message = kMsgImeEndComposition;
    Inject(e);
  }
  void TypeChar(char16_t c) {
    NativeEvent e;
    e.message = kMsgChar;
    e.character = c;
    Inject(e);
  }
  std::shared_ptr<TextBox> box;
};

TEST_F(TextInputWindowTest, ClauseOfTheInputMethodBecomesTheCompositionSelection) {
  Compose(u"kanji", 1, 3);
  EXPECT_EQ(box->SelectionRange(), (std::pair<size_t, size_t>{1, 4}));
  Compose(u"kanji");
  EXPECT_EQ(box->SelectionRange(), (std::pair<size_t, size_t>{5, 5}));
}

// Each row: the order of events after typing "a"; the text and the undo steps that result.
TEST_F(TextInputWindowTest, CommitAfterDoneIsItsOwnUndoStep) {
  struct Case {
    const char* name;
    std::function<void(TextInputWindowTest&)> events;
    std::u16string text;
    std::vector<std::u16string> undoSteps;
  };
  const Case cases[] = {
      {"commit then done",
       [](TextInputWindowTest& t) {
         t.Compose(u"ka");
         t.Commit(u"\u304b");
         t.End();
       },
       u"a\u304b",
       {u"a", u""}},
      {"done then commit",
       [](TextInputWindowTest& t) {
         t.Compose(u"ka");
         t.End();
         t.Commit(u"\u304b");
       },
       u"a\u304b",
       {u"a", u""}},
      {"done then a key drops it",
       [](TextInputWindowTest& t) {
         t.Compose(u"ka");
         t.End();
         t.TypeChar(u'b');
       },
       u"ab",
       {u""}},
  };
  for (const Case& c : cases) {
    box->SetText(u"");
    TypeChar(u'a');
    c.events(*this);
    EXPECT_EQ(box->text, c.text) << c.name;
    EXPECT_FALSE(box->HasComposition()) << c.name;
    std::vector<std::u16string> steps;
    while (box->UndoLocal()) steps.push_back(box->text);
    EXPECT_EQ(steps, c.undoSteps) << c.name;
  }
}

}  // namespace
}  // namespace crl::ui
