#include "ui/dialogs/prompt_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/tests/dialog_test_support.h"

namespace crl::ui {
namespace {

class PromptDialogTest : public testing::OverlayTest {
 protected:
  PromptDialogTest() {
    prompt = std::make_shared<PromptDialog>();
    prompt->onAccept = [this](const std::u16string& t) { log.push_back(u"accept [" + t + u"]"); };
    prompt->onClosed = [this] { log.push_back(u"closed"); };
    ShowOver(prompt);
  }
  void OpenWith(std::u16string initial, bool allowEmpty) {
    prompt->Open(u"Rename Clip", u"New name", std::move(initial), u"", allowEmpty);
    Relayout();
  }
  std::shared_ptr<PromptDialog> prompt;
  std::vector<std::u16string> log;
};

TEST_F(PromptDialogTest, AcceptTrimsAndRefusesEmptyAnswersUnlessAllowed) {
  struct Case {
    std::u16string typed;
    bool allowEmpty;
    std::vector<std::u16string> log;
    std::u16string error;
  };
  const Case cases[] = {
      {u"  Intro  ", false, {u"accept [Intro]", u"closed"}, u""},
      {u"   ", false, {}, u"Enter a value, or press Esc to cancel."},
      {u" \u00A0 ", true, {u"accept []", u"closed"}, u""},
  };
  for (const Case& c : cases) {
    log.clear();
    OpenWith(u"old", c.allowEmpty);
    prompt->input->SetText(c.typed);
    PressKey(13);
    EXPECT_EQ(log, c.log) << c.allowEmpty;
    EXPECT_EQ(prompt->errorText, c.error);
    if (prompt->IsOpen()) prompt->Dismiss();
  }
}

TEST_F(PromptDialogTest, ValidatorMessagesStayUntilTheNextEdit) {
  prompt->validate = [](const std::u16string& t) -> std::optional<std::u16string> {
    if (t == u"taken") return u"That name is taken.";
    return std::nullopt;
  };
  OpenWith(u"taken", false);
  EXPECT_EQ(prompt->acceptLabel, u"OK");
  prompt->Accept();
  EXPECT_TRUE(prompt->IsOpen());
  EXPECT_EQ(prompt->errorText, u"That name is taken.");
  ASSERT_FALSE(window->Announcements().empty());
  EXPECT_EQ(window->Announcements().back(), u"That name is taken.");
  prompt->input->SetText(u"free");
  EXPECT_EQ(prompt->errorText, u"");
  prompt->Accept();
  EXPECT_EQ(log, (std::vector<std::u16string>{u"accept [free]", u"closed"}));
}

TEST_F(PromptDialogTest, EscapeClosesWithoutAcceptingAndGivesTheFocusBack) {
  OpenWith(u"Intro", false);
  EXPECT_TRUE(prompt->input->HasFocus());
  EXPECT_EQ(prompt->input->Selection(), (std::pair<size_t, size_t>{0, 5}));
  PressKey(27);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"closed"}));
  EXPECT_TRUE(behind->HasFocus());
  EXPECT_FALSE(prompt->visible);
  prompt->Dismiss();
  EXPECT_EQ(log.size(), 1u) << "closing a closed dialog runs nothing";
}

TEST_F(PromptDialogTest, PointerGoesToTheButtonsOnlyAndNeverBehind) {
  OpenWith(u"Intro", false);
  ClickAt({behind->bounds.x + 5, behind->bounds.y + 5});
  EXPECT_EQ(behindClicks, 0);
  EXPECT_TRUE(prompt->IsOpen()) << "a click outside the card does not close a prompt";
  const Rect ok = prompt->okRect;
  ClickAt({ok.x + 5, ok.y + 5});
  EXPECT_EQ(log, (std::vector<std::u16string>{u"accept [Intro]", u"closed"}));
  OpenWith(u"Intro", false);
  const Rect cancel = prompt->cancelRect;
  ClickAt({cancel.x + 5, cancel.y + 5});
  EXPECT_EQ(log.back(), u"closed");
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(PromptDialogTest, LaysOutTheCardAndPaintsTheButtons) {
  OpenWith(u"Intro", false);
  EXPECT_EQ(prompt->cardRect, (Rect{180, 201, 440, 198}));
  EXPECT_EQ(prompt->input->bounds, (Rect{200, 273, 400, 34}));
  EXPECT_EQ(prompt->cancelRect, (Rect{508, 353, 92, 30}));
  EXPECT_EQ(prompt->okRect, (Rect{404, 353, 92, 30}));
  const auto calls = PaintCalls(*prompt);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "FillRect 0 0 800 600 #000000AD") << "the scrim";
  const auto has = [&](const std::string& needle) {
    for (const auto& c : calls) {
      if (c.find(needle) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("DrawText \"OK\" 404 353 92 30 #061012"));
  EXPECT_TRUE(has("DrawText \"Cancel\" 508 353 92 30 #E6EEF2"));
  prompt->Dismiss();
  EXPECT_TRUE(PaintCalls(*prompt).empty()) << "nothing while closed";
}

}  // namespace
}  // namespace crl::ui
