#include "ui/settings/appearance_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/choice/combo_box.h"
#include "ui/controls/fields/numeric_field.h"
#include "ui/settings/appearance_pickers.h"
#include "ui/settings/tests/appearance_fixture.h"
#include "ui/theme/decorations.h"

namespace crl::ui {
namespace {

class AppearanceDialogTest : public testing::AppearanceTest {
 protected:
  AppearanceDialogTest() {
    dialog = std::make_shared<AppearancePreferencesDialog>();
    Show(dialog, 900, 700);
  }
  void OpenWith(AppearanceSettings current, bool language = true, bool scale = true,
                bool codeFont = false, bool theme = true) {
    dialog->Open(std::move(current), AppearanceSettings(), u"Tamberly", language, scale, codeFont,
                 theme, nullptr);
    window->Relayout();
  }
  template <typename T>
  std::shared_ptr<T> Find(std::u16string_view id) {
    return std::dynamic_pointer_cast<T>(dialog->FindById(id));
  }
  std::vector<std::u16string> EntryIds() const {
    std::vector<std::u16string> ids;
    for (const auto& e : dialog->panel->entries) ids.push_back(e.id);
    return ids;
  }
  int32_t ThemeIndex(std::string_view id) const {
    for (size_t i = 0; i < ThemePresets().size(); ++i) {
      if (ThemePresets()[i].id == id) return static_cast<int32_t>(i);
    }
    return -1;
  }

  std::shared_ptr<AppearancePreferencesDialog> dialog;
};

TEST_F(AppearanceDialogTest, OpenBuildsTheSectionsItIsAskedFor) {
  OpenWith(AppearanceSettings());
  EXPECT_TRUE(dialog->isOpen);
  EXPECT_EQ(dialog->title->text, u"Preferences");
  EXPECT_EQ(dialog->resetButton->text, u"Reset Appearance");
  EXPECT_EQ(dialog->help->text, u"Tamberly");
  EXPECT_EQ(EntryIds(), (std::vector<std::u16string>{u"theme", u"wallpaper", u"dock-gutters",
                                                     u"language", u"scale"}));
  EXPECT_TRUE(Find<ComboBox>(u"AppearancePreferencesTheme"));
  EXPECT_TRUE(Find<WallpaperPicker>(u"AppearancePreferencesWallpaper"));
  EXPECT_FALSE(dialog->FindById(u"AppearancePreferencesCodeFont"));
  dialog->Close();
  OpenWith(AppearanceSettings(), false, false, true, false);
  EXPECT_EQ(EntryIds(), (std::vector<std::u16string>{u"code-font"}));
  EXPECT_FALSE(dialog->FindById(u"AppearancePreferencesTheme"));
  EXPECT_FALSE(dialog->FindById(u"AppearancePreferencesLanguage"));
  auto code = Find<NumericField>(u"AppearancePreferencesCodeFont");
  ASSERT_TRUE(code);
  EXPECT_DOUBLE_EQ(code->value, 14);  // 0 means the application default
}

TEST_F(AppearanceDialogTest, TheNearestSizeStepIsPreselected) {
  struct Case {
    float scale;
    int32_t index;
  };
  // 1.875 lies exactly between 1.75 and 2.0: the smaller step wins.
  const Case cases[] = {{1.0f, 2}, {1.2f, 3}, {0.5f, 0}, {1.875f, 6}, {3.0f, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    AppearanceSettings current;
    current.uiScale = c.scale;
    OpenWith(current);
    auto combo = Find<ComboBox>(u"AppearancePreferencesScale");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->selectedIndex, c.index);
    EXPECT_EQ(combo->items.front(), u"75%");
    EXPECT_EQ(combo->items.back(), u"200%");
    dialog->Close();
  }
}

TEST_F(AppearanceDialogTest, CancelRestoresTheAccentTheThemeSwitchReset) {
  ASSERT_TRUE(SetTheme("machi"));
  ASSERT_TRUE(SetAccent("leaf"));
  AppearanceSettings current;
  current.themeId = "machi";
  current.decorationId = "machi";
  OpenWith(current);
  auto theme = Find<ComboBox>(u"AppearancePreferencesTheme");
  ASSERT_TRUE(theme);
  theme->onSelectionChanged(ThemeIndex("macintosh"));
  ASSERT_EQ(CurrentThemeId(), "macintosh");
  ASSERT_EQ(CurrentAccentId(), "preset");
  dialog->cancelButton->onClick();
  EXPECT_FALSE(dialog->isOpen);
  EXPECT_EQ(CurrentThemeId(), "machi");
  EXPECT_EQ(CurrentAccentId(), "leaf");
}

TEST_F(AppearanceDialogTest, CancelPutsEverythingBackAndOkHandsTheEdit) {
  ASSERT_TRUE(SetTheme("machi"));
  SetDecoration("machi-neon");
  SetDockGutters(true);
  int accepted = 0;
  dialog->onAccept = [&](const AppearanceSettings&) { ++accepted; };
  AppearanceSettings current;
  current.themeId = "machi";
  current.decorationId = "machi-neon";
  current.dockGutters = true;
  OpenWith(current);
  Find<ComboBox>(u"AppearancePreferencesTheme")->onSelectionChanged(ThemeIndex("macintosh"));
  window->Relayout();
  Find<WallpaperPicker>(u"AppearancePreferencesWallpaper")->Select(0);
  EXPECT_FALSE(DockGuttersEnabled());
  Find<ComboBox>(u"AppearancePreferencesScale")->onSelectionChanged(4);
  EXPECT_FLOAT_EQ(UiScale(), 1.3f);
  dialog->cancelButton->onClick();
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(CurrentThemeId(), "machi");
  EXPECT_EQ(StoredDecorationId(), "machi-neon");
  EXPECT_TRUE(DockGuttersEnabled());
  EXPECT_FALSE(BareDockTabStripSetting());
  EXPECT_FLOAT_EQ(UiScale(), 1.0f);

  AppearanceSettings handed;
  dialog->onAccept = [&](const AppearanceSettings& s) { handed = s; };
  OpenWith(current);
  Find<ComboBox>(u"AppearancePreferencesScale")->onSelectionChanged(3);
  dialog->okButton->onClick();
  EXPECT_FALSE(dialog->isOpen);
  EXPECT_FLOAT_EQ(handed.uiScale, 1.15f);
  EXPECT_FLOAT_EQ(UiScale(), 1.15f);
}

TEST_F(AppearanceDialogTest, ThemeAndWallpaperChoicesRefreshTheToggles) {
  ASSERT_TRUE(SetTheme("machi"));
  AppearanceSettings current;
  current.themeId = "machi";
  current.decorationId = "machi";
  current.dockGutters = true;
  current.bareTabStrip = true;
  OpenWith(current);
  auto gutters = Find<CheckBox>(u"AppearancePreferencesDockGutters");
  auto bare = Find<CheckBox>(u"AppearancePreferencesBareTabStrip");
  ASSERT_TRUE(gutters && bare);
  EXPECT_TRUE(gutters->checked);
  EXPECT_TRUE(bare->checked);
  int toggled = 0;
  gutters->onChange = [&](bool) { ++toggled; };
  Find<WallpaperPicker>(u"AppearancePreferencesWallpaper")->Select(0);
  EXPECT_FALSE(gutters->checked);
  EXPECT_FALSE(bare->checked);
  EXPECT_EQ(toggled, 0);
  EXPECT_EQ(dialog->Edited().decorationId, "none");
  window->Relayout();
  EXPECT_FALSE(bare->Parent()->visible && bare->visible);  // no gutters: the row hides
  Find<ComboBox>(u"AppearancePreferencesTheme")->onSelectionChanged(ThemeIndex("macintosh"));
  EXPECT_EQ(dialog->Edited().themeId, "macintosh");
  EXPECT_EQ(dialog->Edited().decorationId, std::string(DefaultDecorationForTheme("macintosh")));
  EXPECT_TRUE(gutters->checked);
  EXPECT_EQ(toggled, 0);
}

TEST_F(AppearanceDialogTest, ResetWorksWhileSearchingAndKeepsAHiddenTheme) {
  ASSERT_TRUE(SetTheme("machi"));
  AppearanceSettings current;
  current.themeId = "machi";
  current.uiScale = 1.5f;
  current.codeFontSize = 20;
  dialog->Open(current, AppearanceSettings(), u"Tamberly", true, true, true, false, nullptr);
  dialog->panel->SetSearchText(u"code");
  EXPECT_TRUE(dialog->resetButton->enabled);
  dialog->resetButton->onClick();
  EXPECT_EQ(dialog->Edited().themeId, "machi");
  EXPECT_EQ(CurrentThemeId(), "machi");
  EXPECT_FLOAT_EQ(dialog->Edited().uiScale, 1.0f);
  auto code = Find<NumericField>(u"AppearancePreferencesCodeFont");
  ASSERT_TRUE(code);
  EXPECT_DOUBLE_EQ(code->value, 14);
}

TEST_F(AppearanceDialogTest, OkWithoutAnOwnerClosesAndKeepsLiveChanges) {
  OpenWith(AppearanceSettings());
  Find<ComboBox>(u"AppearancePreferencesTheme")->onSelectionChanged(ThemeIndex("machi"));
  dialog->okButton->onClick();
  EXPECT_FALSE(dialog->isOpen);
  EXPECT_EQ(CurrentThemeId(), "machi");
}

}  // namespace
}  // namespace crl::ui
