#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/dialogs/quick_access.h"
#include "ui/settings/settings_panel.h"
#include "ui/settings/tests/appearance_fixture.h"

namespace crl::ui {
namespace {

class SettingsQuickAccessTest : public testing::AppearanceTest {};

TEST_F(SettingsQuickAccessTest, EveryEntryOfThePanelBecomesAPreferencesCommand) {
  auto panel = std::make_shared<SettingsPanel>();
  auto overlay = std::make_shared<QuickAccessOverlay>();
  std::u16string opened;
  overlay->BindSettings(*panel, [&](const std::u16string& id) { opened = id; });
  ASSERT_TRUE(overlay->settingsCommands);
  EXPECT_TRUE(overlay->settingsCommands().empty());
  panel->SetPages({{u"look", u"", u"Look", u""}},
                  {{u"blur", u"look", u"Panel Blur", u"Smears the wallpaper.", {u"glass", u"frost"}, u""},
                   {u"lost", u"gone", u"Orphan", u"No page.", {}, u""}});
  const auto commands = overlay->settingsCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].title, u"Preferences: Panel Blur");
  EXPECT_EQ(commands[0].detail, u"SETTING");
  EXPECT_EQ(commands[0].keywords, u"settings preferences blur look Smears the wallpaper. glass frost Look");
  EXPECT_EQ(commands[1].keywords, u"settings preferences lost gone No page.");
  commands[0].action();
  EXPECT_EQ(opened, u"blur");
}

}  // namespace
}  // namespace crl::ui
