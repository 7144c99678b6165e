#include "ui/settings/settings_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_form.h"
#include "ui/controls/testing/recording_chrome_painter.h"
#include "ui/settings/tests/appearance_fixture.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

using Page = SettingsPanel::Page;
using Entry = SettingsPanel::SearchEntry;

std::vector<Page> SamplePages() {
  return {{u"general", u"", u"General", u"Everyday choices."},
          {u"look", u"general", u"Look", u"Colors and wallpaper."},
          {u"audio", u"", u"Audio", u"Devices and levels."}};
}

std::vector<Entry> SampleEntries() {
  return {{u"blur", u"look", u"Panel Blur", u"How much the wallpaper is smeared.", {u"glass"}, u"BlurField"},
          {u"wall", u"look", u"Wallpaper", u"The picture between panels.", {}, u""},
          {u"device", u"audio", u"Output Device", u"Where sound goes.", {u"speaker", u"headphones"}, u""},
          {u"accent", u"general", u"Accent", u"Café colors.", {}, u""}};
}

TEST(SettingsSearchText, NormalisesAndMatchesEveryToken) {
  EXPECT_EQ(NormalizeSettingsSearchText(u"  Panel--BLUR!! 2x "), u"panel blur 2x");
  EXPECT_EQ(NormalizeSettingsSearchText(u"--"), u"");
  struct Case {
    const char16_t* text;
    const char16_t* query;
    bool match;
  };
  const Case cases[] = {{u"panel blur glass", u"blur panel", true}, {u"wallpaper", u"wall", true},
                        {u"panel blur", u"panel glass", false},    {u"a", u"", false},
                        {u"ab", u"abc", false},                    {u"café", u"cafe", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsEntryMatches(c.text, NormalizeSettingsSearchText(c.query)), c.match)  << static_cast<int>(&c - cases);
  }
}

class SettingsPanelTest : public testing::AppearanceTest {
 protected:
  SettingsPanelTest() {
    panel = std::make_shared<SettingsPanel>();
    panel->onPageRequested = [this](const std::u16string& id) {
      requested.push_back(id);
      auto form = CreateSettingsForm(panel->PageHost(), u"Scroll." + id);
      for (int i = 0; i < 12; ++i) form->AddText(u"Filler" + std::u16string(1, static_cast<char16_t>(u'a' + i)), u"Filler", u"", u"", u"", nullptr);
      if (id == u"look") form->AddText(u"BlurField", u"Panel Blur", u"", u"", u"", nullptr);
    };
    Show(panel, 900, 500);
  }
  std::shared_ptr<SettingsPanel> panel;
  std::vector<std::u16string> requested;
};

TEST_F(SettingsPanelTest, SetPagesBuildsTheTreeAndRequestsTheFirstPage) {
  panel->SetPages(SamplePages(), SampleEntries());
  EXPECT_EQ(panel->currentPageId, u"general");
  EXPECT_EQ(requested, (std::vector<std::u16string>{u"general"}));
  EXPECT_EQ(panel->pageTitle->text, u"General");
  EXPECT_EQ(panel->categoryPicker->items, (std::vector<std::u16string>{u"General", u"Look", u"Audio"}));
  const auto& rows = panel->categoryTree->Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].node->id, u"look");
  EXPECT_EQ(rows[1].depth, 1);
  EXPECT_EQ(panel->PagePath(u"look"), u"General / Look");
  requested.clear();
  panel->SetPages({}, {});
  EXPECT_EQ(panel->currentPageId, u"");
  EXPECT_TRUE(requested.empty());
}

TEST_F(SettingsPanelTest, ParentCyclesAndMissingParentsEndTheWalk) {
  panel->SetPages({{u"a", u"b", u"A", u""}, {u"b", u"a", u"B", u""}, {u"c", u"gone", u"C", u""}}, {});
  EXPECT_EQ(panel->PagePath(u"a"), u"B / A");
  EXPECT_EQ(panel->PagePath(u"c"), u"C");
  std::vector<std::u16string> roots;
  for (const auto& row : panel->categoryTree->Rows()) {
    if (row.depth == 0) roots.push_back(row.node->id);
  }
  EXPECT_NE(std::find(roots.begin(), roots.end(), u"c"), roots.end());
  // The circle is broken where it would close: "b" stands at the top with "a" below it, so both
  // pages can be reached (and the nodes do not own each other).
  EXPECT_NE(std::find(roots.begin(), roots.end(), u"b"), roots.end());
  EXPECT_EQ(panel->categoryTree->Rows().size(), 3u);
}

TEST_F(SettingsPanelTest, SearchesCountAndShowTheirResults) {
  panel->SetPages(SamplePages(), SampleEntries());
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> ids;
    const char16_t* help;
  };
  const std::vector<Case> cases = {
      {u"--", {}, u"0 settings match \"--\"."},
      {u"blur panel", {u"blur"}, u"1 setting matches \"blur panel\"."},
      {u"general look", {u"blur", u"wall"}, u"2 settings match \"general look\"."},
      {u"HEADPHONES", {u"device"}, u"1 setting matches \"HEADPHONES\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases.data()));
    panel->SetSearchText(c.text);
    EXPECT_EQ(panel->resultIds, c.ids);
    EXPECT_EQ(panel->resultCount, c.ids.size());
    EXPECT_EQ(panel->pageHelp->text, c.help);
    EXPECT_EQ(panel->pageTitle->text, u"Search Results");
    EXPECT_FALSE(panel->pageHost->visible);
    EXPECT_EQ(panel->noResults->visible, c.ids.empty());
    EXPECT_EQ(panel->searchResults->visible, !c.ids.empty());
    EXPECT_EQ(panel->searchResultsContent->Children().size(), c.ids.size());
  }
  ASSERT_TRUE(panel->searchResultsContent->FindById(u"SettingsSearchOpen.device"));
  panel->SetSearchText(u"");
  EXPECT_TRUE(panel->pageHost->visible);
  EXPECT_EQ(panel->pageTitle->text, u"General");
  EXPECT_EQ(panel->resultCount, 0u);
}

TEST_F(SettingsPanelTest, EscapeClearsASearchAndOtherwiseGoesFurther) {
  panel->SetPages(SamplePages(), SampleEntries());
  panel->SetSearchText(u"blur");
  ASSERT_TRUE(panel->Searching());
  EXPECT_TRUE(panel->searchBox->onEscape());
  EXPECT_FALSE(panel->Searching());
  EXPECT_EQ(panel->searchBox->Text(), u"");
  EXPECT_FALSE(panel->searchBox->onEscape());
}

TEST_F(SettingsPanelTest, OpeningAResultBuildsItsPageAndFocusesTheTarget) {
  panel->SetPages(SamplePages(), SampleEntries());
  window->Relayout();
  std::u16string opened;
  panel->onSearchResultOpened = [&](const std::u16string& id) { opened = id; };
  EXPECT_FALSE(panel->OpenSearchResult(u"nothing"));
  panel->SetSearchText(u"blur");
  requested.clear();
  ASSERT_TRUE(panel->OpenSearchResult(u"blur"));
  EXPECT_EQ(requested, (std::vector<std::u16string>{u"look"}));
  EXPECT_EQ(opened, u"blur");
  EXPECT_FALSE(panel->Searching());
  EXPECT_EQ(panel->currentPageId, u"look");
  const auto target = panel->PageHost()->FindById(u"BlurField");
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->HasFocus());
}

TEST_F(SettingsPanelTest, ShowPageRefusesUnknownIdsAndRequestsOnlyOnChange) {
  panel->SetPages(SamplePages(), SampleEntries());
  requested.clear();
  EXPECT_FALSE(panel->ShowPage(u"none", true));
  EXPECT_TRUE(panel->ShowPage(u"general", true));
  EXPECT_TRUE(requested.empty());
  EXPECT_TRUE(panel->ShowPage(u"audio", false));
  EXPECT_TRUE(requested.empty());
  EXPECT_EQ(panel->categoryPicker->selectedIndex, 2);
  panel->categoryPicker->onSelectionChanged(7);
  EXPECT_EQ(panel->currentPageId, u"audio");
  panel->categoryPicker->onSelectionChanged(1);
  EXPECT_EQ(requested, (std::vector<std::u16string>{u"look"}));
}

TEST_F(SettingsPanelTest, NarrowPanelsSwapTheTreeForThePicker) {
  panel->SetPages(SamplePages(), SampleEntries());
  panel->Measure({459, 459, 400, 400});
  panel->Arrange({0, 0, 459, 400});
  EXPECT_FALSE(panel->categoryTree->visible);
  EXPECT_TRUE(panel->categoryPicker->visible);
  EXPECT_EQ(panel->searchBox->placeholder, u"Search");
  panel->Measure({460, 460, 400, 400});
  panel->Arrange({0, 0, 460, 400});
  EXPECT_TRUE(panel->categoryTree->visible);
  EXPECT_FALSE(panel->categoryPicker->visible);
  EXPECT_FLOAT_EQ(panel->navigationPane->bounds.width, 0.46f * 460);
  EXPECT_FLOAT_EQ(panel->contentPane->bounds.x, 0.46f * 460 + 24);
}

TEST_F(SettingsPanelTest, CtrlFFocusesTheSearchAndDownReachesTheFirstResult) {
  panel->SetPages(SamplePages(), SampleEntries());
  window->Relayout();
  KeyEvent find{'F', 0, kModCtrl, false};
  EXPECT_TRUE(panel->OnKeyDown(find));
  EXPECT_TRUE(panel->searchBox->HasFocus());
  KeyEvent down{vk::kDown, 0, 0, false};
  EXPECT_FALSE(panel->OnKeyDown(down));  // no results yet
  panel->SetSearchText(u"wall");
  window->Relayout();
  EXPECT_TRUE(panel->OnKeyDown(down));
  const auto open = panel->searchResultsContent->FindById(u"SettingsSearchOpen.blur");
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->HasFocus());
}

// --- Dialog --------------------------------------------------------------------------------------

class SettingsDialogTest : public testing::AppearanceTest {
 protected:
  SettingsDialogTest() {
    dialog = std::make_shared<SettingsDialog>();
    dialog->panel->SetPages(SamplePages(), SampleEntries());
    Show(dialog, 800, 600);
  }
  std::shared_ptr<SettingsDialog> dialog;
};

TEST_F(SettingsDialogTest, TheCardFollowsTheWidth) {
  dialog->Open();
  dialog->Measure({800, 800, 600, 600});
  dialog->Arrange({0, 0, 800, 600});
  EXPECT_FLOAT_EQ(dialog->card->bounds.width, 776);
  EXPECT_FLOAT_EQ(dialog->card->bounds.height, 576);
  EXPECT_TRUE(dialog->help->visible);
  EXPECT_FLOAT_EQ(dialog->title->bounds.width, dialog->card->ContentRect().width - 22 - 710);
  dialog->Measure({700, 700, 600, 600});
  dialog->Arrange({0, 0, 700, 600});
  EXPECT_FLOAT_EQ(dialog->card->bounds.width, 676);
  EXPECT_FALSE(dialog->help->visible);
  EXPECT_FLOAT_EQ(dialog->title->bounds.width, dialog->card->ContentRect().width - 44);
}

TEST_F(SettingsDialogTest, ButtonsAcceptCancelAndReset) {
  int closed = 0, cancelled = 0;
  bool allow = false;
  std::u16string resetPage;
  dialog->onClosed = [&] { ++closed; };
  dialog->onCancel = [&] { ++cancelled; };
  dialog->onAccept = [&] { return allow; };
  dialog->onResetSection = [&](const std::u16string& id) { resetPage = id; };
  dialog->Open();
  EXPECT_TRUE(dialog->isOpen);
  EXPECT_TRUE(dialog->panel->searchBox->HasFocus());
  dialog->okButton->onClick();
  EXPECT_TRUE(dialog->isOpen);
  dialog->resetButton->onClick();
  EXPECT_EQ(resetPage, u"general");
  allow = true;
  dialog->okButton->onClick();
  EXPECT_FALSE(dialog->isOpen);
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(closed, 1);
  dialog->Open();
  KeyEvent escape{vk::kEscape, 0, 0, false};
  EXPECT_TRUE(dialog->OnKeyDown(escape));
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(dialog->OnKeyDown(escape));
  PointerEvent press;
  EXPECT_FALSE(dialog->OnPointerDown(press));
}

TEST_F(SettingsDialogTest, EscapeInASearchClearsItBeforeCancelling) {
  int cancelled = 0;
  dialog->onCancel = [&] { ++cancelled; };
  dialog->Open();
  window->Relayout();
  dialog->panel->SetSearchText(u"blur");
  PressKey(vk::kEscape);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(dialog->panel->Searching());
  EXPECT_TRUE(dialog->isOpen);
  PressKey(vk::kEscape);
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(dialog->isOpen);
}

TEST_F(SettingsDialogTest, ResetIsDisabledWhileSearching) {
  dialog->Open();
  dialog->panel->SetSearchText(u"blur");
  EXPECT_FALSE(dialog->resetButton->enabled);
  EXPECT_EQ(dialog->resetButton->disabledTooltip, u"Clear the search to reset a section.");
  dialog->panel->SetSearchText(u"");
  EXPECT_TRUE(dialog->resetButton->enabled);
  dialog->resetDisabledWhileSearching = false;
  dialog->panel->SetSearchText(u"blur");
  EXPECT_TRUE(dialog->resetButton->enabled);
}

TEST_F(SettingsDialogTest, ClassicCaptionsHideTheOwnTitle) {
  testing::ScopedRecordingChrome chrome;
  chrome.painter->classic = true;
  ASSERT_TRUE(SettingsDialog::CaptionMode());
  dialog->Open();
  dialog->Measure({800, 800, 600, 600});
  dialog->Arrange({0, 0, 800, 600});
  EXPECT_FALSE(dialog->title->visible);
  EXPECT_FALSE(dialog->help->visible);
  EXPECT_GT(dialog->panel->layout.offsets[1], CurrentStyle().titleBarHeight);
  chrome.painter->classic = false;
  dialog->Arrange({0, 0, 801, 600});
  EXPECT_TRUE(dialog->title->visible);
}

TEST_F(SettingsDialogTest, OpenClearsTheValidationLineOnce) {
  dialog->SetValidationMessage(u"Pick a folder.");
  dialog->Open();
  EXPECT_EQ(dialog->validation->text, u"");
  dialog->SetValidationMessage(u"Pick a folder.");
  dialog->panel->searchBox->SetText(u"x");
  window->SetFocus(nullptr);
  dialog->Open();  // already open: nothing moves
  EXPECT_EQ(dialog->validation->text, u"Pick a folder.");
  EXPECT_FALSE(dialog->panel->searchBox->HasFocus());
}

}  // namespace
}  // namespace crl::ui
