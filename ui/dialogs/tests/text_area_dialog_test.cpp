#include "ui/dialogs/text_area_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/tests/dialog_test_support.h"

namespace crl::ui {
namespace {

class TextAreaDialogTest : public testing::OverlayTest {
 protected:
  TextAreaDialogTest() {
    dialog = std::make_shared<TextAreaDialog>();
    dialog->onSave = [this](const std::u16string& t) { log.push_back(u"save [" + t + u"]"); };
    dialog->onClosed = [this] { log.push_back(u"closed"); };
    ShowOver(dialog);
  }
  void OpenWith(bool requireChange) {
    dialog->Open(u"Clip Notes", u"Notes kept with the clip", u"  first line ", u"Write here",
                 requireChange);
    Relayout();
  }
  void Type(char16_t c) {
    NativeEvent e;
    e.message = kMsgChar;
    e.character = c;
    Inject(e);
  }
  std::shared_ptr<TextAreaDialog> dialog;
  std::vector<std::u16string> log;
};

TEST_F(TextAreaDialogTest, KeysSaveCloseOrReachTheEditor) {
  OpenWith(false);
  EXPECT_TRUE(dialog->editor->HasFocus());
  EXPECT_EQ(dialog->editor->caret, dialog->editor->text.size());
  PressKey(13);
  EXPECT_EQ(dialog->editor->text, u"  first line \n") << "Enter breaks the line";
  PressKey(13, kModCtrl);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"save [  first line \n]", u"closed"}))
      << "saved untrimmed";
  EXPECT_TRUE(behind->HasFocus());
  OpenWith(false);
  PressKey(27);
  EXPECT_EQ(log.back(), u"closed");
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(TextAreaDialogTest, RequiredChangeHoldsSaveUntilTheFirstEdit) {
  OpenWith(true);
  EXPECT_FALSE(dialog->saveButton->enabled);
  PressKey(13, kModCtrl);
  EXPECT_TRUE(log.empty());
  Type(u'x');
  EXPECT_TRUE(dialog->dirty);
  EXPECT_TRUE(dialog->saveButton->enabled);
  PressKey(13, kModCtrl);
  EXPECT_EQ(log.front(), u"save [  first line x]");
}

TEST_F(TextAreaDialogTest, ValidatorBlocksUntilTheTextChanges) {
  dialog->validate = [](const std::u16string& t) -> std::optional<std::u16string> {
    if (t.find(u"first") != std::u16string::npos) return u"Say something new.";
    return std::nullopt;
  };
  OpenWith(false);
  dialog->Save();
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_EQ(dialog->errorText, u"Say something new.");
  Type(u'y');
  EXPECT_EQ(dialog->errorText, u"") << "an edit clears the message";
}

TEST_F(TextAreaDialogTest, ClickOutsideTheCardClosesAndTabIsLeftToNavigation) {
  OpenWith(false);
  PressKey(9);
  EXPECT_FALSE(dialog->editor->HasFocus()) << "Tab moves the focus inside the dialog";
  EXPECT_FALSE(behind->HasFocus());
  ClickAt({10, 10});
  EXPECT_EQ(behindClicks, 0);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"closed"}));
}

TEST_F(TextAreaDialogTest, LaysOutCardEditorAndButtons) {
  OpenWith(false);
  EXPECT_EQ(dialog->cardRect, (Rect{80, 90, 640, 420}));
  EXPECT_EQ(dialog->descriptionRect, (Rect{100, 140, 600, 20}));
  EXPECT_EQ(dialog->cancelButton->bounds, (Rect{608, 464, 92, 30}));
  EXPECT_EQ(dialog->saveButton->bounds, (Rect{484, 464, 112, 30}));
  EXPECT_EQ(dialog->hintRect, (Rect{100, 464, 376, 30}));
  EXPECT_EQ(dialog->errorRect, (Rect{100, 438, 600, 20}));
  EXPECT_EQ(dialog->editor->bounds, (Rect{100, 162, 600, 272}));
}

}  // namespace
}  // namespace crl::ui
