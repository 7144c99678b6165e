#include "ui/dialogs/info_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/dialogs/tests/dialog_test_support.h"

namespace crl::ui {
namespace {

class AboutDialogTest : public testing::OverlayTest {
 protected:
  AboutDialogTest() {
    dialog = std::make_shared<AboutDialog>();
    dialog->onClosed = [this] { ++closed; };
    dialog->openLink = [this](const std::u16string& target) {
      opened.push_back(target);
      return true;
    };
    ShowOver(dialog);
  }
  std::shared_ptr<AboutDialog> dialog;
  std::vector<std::u16string> opened;
  int closed = 0;
};

TEST_F(AboutDialogTest, BuildLineJoinsWhatIsKnown) {
  struct Case {
    const char16_t* version;
    const char16_t* format;
    const char16_t* date;
    const char16_t* line;
  };
  const Case cases[] = {
      {u"", u"", u"2026-12-17", u"Build: 2026-12-17"},
      {u"1.2", u"", u"2026-12-17", u"Version 1.2 | Built 2026-12-17"},
      {u"1.2", u"7", u"", u"Version 1.2 | File format 7"},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    dialog->version = c.version;
    dialog->fileFormat = c.format;
    dialog->buildDate = c.date;
    EXPECT_EQ(dialog->BuildLine(), c.line);
  }
}

TEST_F(AboutDialogTest, LinksOpenAndKeepTheDialogOpenWhileOutsideCloses) {
  dialog->SetTexts(u"Reelhaven", u"Edit video", u"A video editor.", {{u"Website", u"https://example.org"}}, u"");
  dialog->Show();
  Relayout();
  ASSERT_EQ(dialog->linkRects.size(), 1u);
  const Rect link = dialog->linkRects[0];
  ClickAt({link.x + 4, link.y + 4});
  EXPECT_EQ(opened, std::vector<std::u16string>{u"https://example.org"});
  EXPECT_TRUE(dialog->IsOpen());
  ClickAt({2, 2});
  EXPECT_FALSE(dialog->IsOpen());
  EXPECT_EQ(closed, 1);
  dialog->compact = true;
  OpenOverlay(*dialog, dialog->open);
  Relayout();
  ClickAt({dialog->cardRect.x + 5, dialog->cardRect.y + 5});
  EXPECT_FALSE(dialog->IsOpen()) << "any click closes the compact form";
}

class AgentDialogTest : public testing::OverlayTest {
 protected:
  AgentDialogTest() {
    dialog = std::make_shared<AgentInstructionsDialog>();
    dialog->instructions = [] { return std::u16string(u"Run rhv-cli mcp to connect."); };
    ShowOver(dialog);
    dialog->Show();
    Relayout();
  }
  std::shared_ptr<AgentInstructionsDialog> dialog;
};

TEST_F(AgentDialogTest, CtrlCCopiesAndCtrlShiftCDoesNot) {
  dialog->copyButton->Focus();
  PressKey('C', kModCtrl | kModShift);
  EXPECT_FALSE(dialog->copied);
  PressKey('C', kModCtrl);
  EXPECT_TRUE(dialog->copied);
  EXPECT_EQ(platform::ReadClipboardText().value_or(u""), u"Run rhv-cli mcp to connect.");
  ASSERT_FALSE(window->Announcements().empty());
  EXPECT_EQ(window->Announcements().back(), u"Copied to the clipboard");
  dialog->onCopy = [](TextArea&) { return false; };
  dialog->Copy();
  EXPECT_TRUE(dialog->copyFailed);
  EXPECT_EQ(window->Announcements().back(), u"The clipboard is busy. Click Copy again.");
  bool busyShown = false;
  for (const auto& call : PaintCalls(*dialog)) busyShown |= call.find("busy") != std::string::npos && call.find("#FF5C6A") != std::string::npos;
  EXPECT_TRUE(busyShown);
}

TEST_F(AgentDialogTest, TheFollowSwitchForwardsItsValue) {
  std::vector<bool> follows;
  dialog->onFollowChanged = [&](bool on) { follows.push_back(on); };
  dialog->SetFollowVisible(true);
  Relayout();
  dialog->followSwitch->Focus();
  PressKey(32);
  EXPECT_EQ(follows, std::vector<bool>{true});
  dialog->SetFollowChecked(false);
  EXPECT_EQ(follows.size(), 1u) << "the owner's setting is not a user change";
}

}  // namespace
}  // namespace crl::ui
