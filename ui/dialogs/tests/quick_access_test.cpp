#include "ui/dialogs/quick_access.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/tests/dialog_test_support.h"

namespace crl::ui {
namespace {

using PaletteCommand = CommandPaletteDialog::Command;

class QuickAccessTest : public testing::OverlayTest {
 protected:
  QuickAccessTest() {
    overlay = std::make_shared<QuickAccessOverlay>();
    overlay->quickOpenItems = [] {
      PaletteCommand c;
      c.title = u"Intro.mp4";
      return QuickAccessOverlay::Commands{c};
    };
    overlay->commandSource = [] {
      PaletteCommand focus;
      focus.title = u"Focus Timeline";
      focus.detail = u"Ctrl+3";
      PaletteCommand split;
      split.title = u"Split Clip";
      return QuickAccessOverlay::Commands{focus, split};
    };
    dock::PanelEntry timeline;
    timeline.id = u"timeline";
    timeline.title = u"Timeline";
    registry.Register(timeline);
    overlay->BindPanels(registry, [this](const std::u16string& id) { opened.push_back(id); });
    ShowOver(overlay);
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> out;
    for (const auto& c : overlay->commands) out.push_back(c.title);
    return out;
  }
  std::shared_ptr<QuickAccessOverlay> overlay;
  dock::PanelRegistry registry;
  std::vector<std::u16string> opened;
};

TEST_F(QuickAccessTest, ShortcutsSwitchAndToggleTheModes) {
  // Closed, the overlay is not on the focus path: the main view hands it the key.
  KeyEvent commands = Key('P', kModCtrl | kModShift);
  EXPECT_TRUE(overlay->OnKeyDown(commands));
  EXPECT_EQ(overlay->mode, QuickAccessOverlay::kQuickCommands);
  PressKey('P', kModCtrl);
  EXPECT_EQ(overlay->mode, QuickAccessOverlay::kQuickOpen);
  EXPECT_EQ(overlay->title, u"Quick Open");
  PressKey('P', kModCtrl);
  EXPECT_EQ(overlay->mode, QuickAccessOverlay::kClosed);
  EXPECT_TRUE(behind->HasFocus()) << "the focus returns where it was";
  KeyEvent ctrlAlt = Key('P', kModCtrl | kModAlt);
  EXPECT_FALSE(overlay->OnKeyDown(ctrlAlt));
  EXPECT_FALSE(overlay->IsOpen());
}

TEST_F(QuickAccessTest, PanelEntriesReplaceTheirAliasesAndKeepTheShortcut) {
  overlay->ShowQuickCommands();
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Split Clip", u"Open Timeline Panel"}));
  EXPECT_EQ(overlay->commands[1].detail, u"Ctrl+3");
  overlay->commands[1].action();
  EXPECT_EQ(opened, std::vector<std::u16string>{u"timeline"});
  std::vector<PaletteCommand> list;
  PaletteCommand shortPanel;
  shortPanel.title = u"Open  Panel";
  PaletteCommand keep;
  keep.title = u"";
  list.push_back(keep);
  MergePanelCommand(list, shortPanel);
  EXPECT_EQ(list.size(), 2u) << "an 11-character title removes nothing";
}

TEST_F(QuickAccessTest, TheBarForwardsTypingAndHasThemesOnlyWhenAsked) {
  auto bar = overlay->CreateTopBar({}, {}, true);
  EXPECT_EQ(bar->FindById(u"QuickAccess.Themes"), nullptr);
  EXPECT_NE(bar->FindById(u"QuickAccess.Settings"), nullptr);
  overlay->onOpenThemes = [] {};
  bar = overlay->CreateTopBar({}, {}, true);
  EXPECT_NE(bar->FindById(u"QuickAccess.Themes"), nullptr);
  auto box = std::static_pointer_cast<TextBox>(bar->FindById(u"QuickAccess.Search"));
  ASSERT_NE(box, nullptr);
  box->SetText(u"s");
  EXPECT_EQ(overlay->mode, QuickAccessOverlay::kQuickCommands);
  EXPECT_EQ(overlay->input->Text(), u"s");
  EXPECT_EQ(box->Text(), u"") << "the typing moved into the overlay";
}

TEST_F(QuickAccessTest, SettingsEntriesCarryTheirSectionInTheirKeywords) {
  overlay->BindSettings(
      [] {
        return std::vector<SettingsSearchEntry>{{u"autosave", u"files", u"Autosave", u"every minute", {u"backup"}}};
      },
      [] { return std::vector<SettingsSearchSection>{{u"files", u"Files and Folders"}}; },
      [](const std::u16string&) {});
  const auto list = overlay->settingsCommands();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].title, u"Preferences: Autosave");
  EXPECT_EQ(list[0].keywords, u"settings preferences autosave files every minute backup Files and Folders");
}

}  // namespace
}  // namespace crl::ui
