#include "ui/views/help/help_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text/text_conversion.h"
#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/virtual_keys.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

// Three pages: two of the Basics section around one of Editing, with text that only their
// Markdown holds (a table cell, a code block, markup).
class HelpViewTest : public testing::ControlsTest {
 protected:
  HelpViewTest() {
    ApplyStyle(DefaultThemeStyle());
    view->SetPages({{"intro", u"Basics", u"Introduction", u"Welcome **here**."},
                    {"cuts", u"Editing", u"Cutting clips",
                     u"Use the tools.\n\n| key | action |\n|---|---|\n| B | blade |"},
                    {"keys", u"Basics", u"Keyboard", u"```\nCtrl+K\n```"}});
    view->onCloseRequested = [this] { ++closeRequests; };
  }
  void Search(const std::u16string& text) { view->SearchBox()->SetText(text); }
  // The list as "section>page,page section>page".
  std::string Listed() const {
    std::string out;
    for (const auto& root : view->PageList()->Rows()) {
      if (root.depth != 0) continue;
      if (!out.empty()) out += " ";
      out += platform::NarrowText(root.node->id) + ">";
      for (size_t i = 0; i < root.node->children.size(); ++i) {
        out += (i ? "," : "") + platform::NarrowText(root.node->children[i]->id);
      }
    }
    return out;
  }

  std::shared_ptr<HelpView> view = std::make_shared<HelpView>();
  int closeRequests = 0;
};

TEST_F(HelpViewTest, PagesAreListedBySectionAndTheFirstIsShown) {
  EXPECT_EQ(view->CurrentPageId(), "intro");
  EXPECT_EQ(view->PageView()->Markdown(), u"Welcome **here**.");
  // A section that comes back after another gets a second row with the same id.
  EXPECT_EQ(Listed(), "part:Basics>intro part:Editing>cuts part:Basics>keys");
  EXPECT_EQ(view->PageList()->SelectedId(), u"intro");
  EXPECT_EQ(view->automationId, u"Help");
  EXPECT_EQ(view->SearchBox()->automationId, u"HelpSearch");
  EXPECT_EQ(view->SearchBox()->placeholder, u"Search help");
  EXPECT_FALSE(view->NoMatchMessage()->visible);
}

TEST(HelpPageMatchesTest, SearchesTitleSectionAndMarkdownCaseInsensitively) {
  const HelpPage page{"cuts", u"Editing", u"Cutting Clips",
                      u"Use **the** tools.\n\n| key | action |\n|---|---|\n| B | blade |"};
  struct Case {
    const char16_t* search;
    bool matches;
  };
  for (const Case& c : {Case{u"", true}, Case{u"cutting", true}, Case{u"CLIPS", true},
                        Case{u"editing", true}, Case{u"BLADE", true}, Case{u"**the**", true},
                        Case{u"use the", false},  // markup takes part in the match
                        Case{u" cutting", false}, Case{u"missing", false}}) {
    EXPECT_EQ(HelpPageMatches(page, c.search), c.matches) << platform::NarrowText(c.search);
  }
}

TEST_F(HelpViewTest, ASearchThatHidesThePageMovesToTheFirstMatchAndClearingKeepsIt) {
  Search(u"ctrl+k");  // only inside the code block of Keyboard
  EXPECT_EQ(Listed(), "part:Basics>keys");
  EXPECT_EQ(view->CurrentPageId(), "keys");
  EXPECT_EQ(view->PageView()->Markdown(), u"```\nCtrl+K\n```");
  Search(u"");
  EXPECT_EQ(view->CurrentPageId(), "keys");
  EXPECT_EQ(view->PageList()->SelectedId(), u"keys");
}

TEST_F(HelpViewTest, ASearchWithoutMatchesShowsTheMessageAndClearingReturns) {
  view->ShowPage("cuts");
  Search(u"nothing like this");
  EXPECT_TRUE(view->NoMatchMessage()->visible);
  EXPECT_FALSE(view->PageView()->visible);
  EXPECT_EQ(view->NoMatchMessage()->title, u"No help page contains \"nothing like this\".");
  EXPECT_EQ(view->NoMatchMessage()->message,
            u"Clear the search to go back to the page you were reading.");
  EXPECT_EQ(view->CurrentPageId(), "cuts");
  EXPECT_EQ(Listed(), "");
  Search(u"");
  EXPECT_FALSE(view->NoMatchMessage()->visible);
  EXPECT_TRUE(view->PageView()->visible);
  EXPECT_EQ(view->CurrentPageId(), "cuts");
}

TEST_F(HelpViewTest, ShowPageClearsASearchThatHidesItAndFallsBackForUnknownIds) {
  Search(u"basics");
  EXPECT_EQ(Listed(), "part:Basics>intro,keys");
  view->ShowPage("cuts");
  EXPECT_TRUE(view->SearchBox()->Text().empty());
  EXPECT_EQ(view->CurrentPageId(), "cuts");
  EXPECT_EQ(view->PageList()->SelectedId(), u"cuts");
  Search(u"keyboard");
  view->ShowPage("no such page");
  EXPECT_EQ(view->CurrentPageId(), "keys");  // the first listed page
  // Choosing a row shows its page; a section row shows the first listed page.
  Search(u"");
  view->PageList()->SetSelectedId(u"cuts", true);
  EXPECT_EQ(view->CurrentPageId(), "cuts");
  view->PageList()->SetSelectedId(u"part:Basics", true);
  EXPECT_EQ(view->CurrentPageId(), "intro");
}

TEST_F(HelpViewTest, EscapeClearsTheSearchFirstAndThenAsksToClose) {
  Show(view, 800, 500);
  view->FocusSearch();
  Search(u"blade");
  PressKey(vk::kEscape);
  EXPECT_TRUE(view->SearchBox()->Text().empty());
  EXPECT_EQ(closeRequests, 0);
  PressKey(vk::kEscape);
  EXPECT_EQ(closeRequests, 1);
  // Without the focus in the box the view's own handling does the same.
  KeyEvent escape = Key(vk::kEscape);
  Search(u"blade");
  EXPECT_TRUE(view->OnKeyDown(escape));
  EXPECT_TRUE(view->SearchBox()->Text().empty());
  EXPECT_EQ(closeRequests, 1);
  KeyEvent other = Key(vk::kF2);
  EXPECT_FALSE(view->OnKeyDown(other));
}

TEST_F(HelpViewTest, CtrlFPutsTheCaretAfterTheSearchText) {
  Show(view, 800, 500);
  Search(u"clip");
  view->PageView()->Focus();
  KeyEvent ctrlF = Key('F', kModCtrl);
  EXPECT_TRUE(view->OnKeyDown(ctrlF));
  EXPECT_TRUE(view->SearchBox()->HasFocus());
  EXPECT_EQ(view->SearchBox()->AnchorAndCaret(), (std::pair<size_t, size_t>{4, 4}));
}

TEST_F(HelpViewTest, NoPagesShowTheMessageForAnySearch) {
  view->SetPages({});
  EXPECT_TRUE(view->NoMatchMessage()->visible);
  EXPECT_EQ(view->NoMatchMessage()->title, u"No help page contains \"\".");
  EXPECT_EQ(view->CurrentPageId(), "");
  view->ShowPage("intro");
  EXPECT_EQ(view->CurrentPageId(), "");
}

}  // namespace
}  // namespace crl::ui
