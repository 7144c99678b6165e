#include "ui/dialogs/confirmation_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/tests/dialog_test_support.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class ConfirmationDialogTest : public testing::OverlayTest {
 protected:
  ConfirmationDialogTest() {
    dialog = std::make_shared<ConfirmationDialog>();
    dialog->onConfirm = [this] { log.push_back("confirm " + std::string(dialog->IsOpen() ? "open" : "closed")); };
    dialog->onAlternative = [this] { log.push_back("alternative"); };
    dialog->onCancel = [this] { log.push_back("cancel"); };
    dialog->onClosed = [this] { log.push_back("closed"); };
    ShowOver(dialog);
  }
  std::shared_ptr<ConfirmationDialog> dialog;
  std::vector<std::string> log;
};

TEST_F(ConfirmationDialogTest, FormsChooseTheirButtonsAndDefaultLabels) {
  struct Case {
    int form;
    const char16_t* confirm;
    bool alternative;
    bool cancel;
  };
  const Case cases[] = {{0, u"Continue", false, true}, {1, u"Continue", true, true}, {2, u"OK", false, false}};
  for (const Case& c : cases) {
    if (c.form == 0) dialog->ShowConfirm(u"Delete", u"Delete the clip?", u"", u"");
    if (c.form == 1) dialog->ShowChoice(u"Save", u"Save changes?", u"", u"", u"");
    if (c.form == 2) dialog->ShowMessage(u"Done", u"Export finished.", u"");
    EXPECT_EQ(dialog->confirmButton->text, c.confirm);
    EXPECT_EQ(dialog->alternativeButton->visible, c.alternative);
    EXPECT_EQ(dialog->cancelButton->visible, c.cancel);
    EXPECT_EQ(dialog->accessibleName, dialog->title + u". " + dialog->message);
    dialog->Dismiss();
  }
  EXPECT_EQ(dialog->alternativeButton->text, u"Alternative");
  EXPECT_EQ(dialog->cancelButton->text, u"Cancel");
}

TEST_F(ConfirmationDialogTest, KeysAndTheScrimCloseBeforeTheCallbacksRun) {
  dialog->ShowConfirm(u"Delete", u"Delete the clip?", u"Delete", u"Keep");
  Relayout();
  PressKey(13);
  EXPECT_EQ(log, (std::vector<std::string>{"closed", "confirm closed"}));
  EXPECT_TRUE(behind->HasFocus());
  log.clear();
  dialog->ShowConfirm(u"Delete", u"Delete the clip?", u"", u"");
  PressKey(27);
  EXPECT_EQ(log, (std::vector<std::string>{"closed", "cancel"}));
  log.clear();
  dialog->ShowConfirm(u"Delete", u"Delete the clip?", u"", u"");
  Relayout();
  ClickAt({3, 3});
  EXPECT_EQ(log, (std::vector<std::string>{"closed", "cancel"})) << "a click on the scrim cancels";
  EXPECT_EQ(behindClicks, 0);
  log.clear();
  dialog->ShowMessage(u"Done", u"Export finished.", u"");
  PressKey(27);
  EXPECT_EQ(log, (std::vector<std::string>{"closed"})) << "a message has no cancel action";
}

TEST_F(ConfirmationDialogTest, AConfirmActionMayShowTheDialogAgain) {
  dialog->onConfirm = [this] { dialog->ShowMessage(u"Deleted", u"The clip is gone.", u""); };
  dialog->ShowConfirm(u"Delete", u"Delete the clip?", u"", u"");
  dialog->Confirm();
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_EQ(dialog->title, u"Deleted");
}

TEST_F(ConfirmationDialogTest, TheCardKeepsItsMinimumWidthInANarrowWindow) {
  dialog->ShowConfirm(u"Delete", u"Delete the clip?", u"", u"");
  dialog->Arrange({0, 0, 280, 400});
  window->Relayout();
  dialog->Measure({280, 280, 400, 400});
  dialog->Arrange({0, 0, 280, 400});
  EXPECT_EQ(dialog->card->layout.fixedSize[0], 280 - 48) << "240 wide, less the 24 margins";
  dialog->Arrange({0, 0, 800, 600});
  EXPECT_EQ(dialog->card->layout.fixedSize[0], 440);
}

}  // namespace
}  // namespace crl::ui
