#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/controls/basic/label.h"
#include "ui/settings/settings_dialog.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {

// The appearance values exchanged between a host and the appearance preferences dialog.
struct AppearanceSettings {
  AppearanceSettings();

  std::string themeId;
  std::u16string language = u"auto";
  float uiScale = 1.0f;
  float codeFontSize = 0;  // points; 0 or less: the application default
  std::string decorationId;
  bool dockGutters = false;
  bool bareTabStrip = false;
};

// The ready-made "Preferences" dialog of programs that need only the shared appearance settings.
// Changes apply live, the code font size waits for OK, Cancel puts back the state from opening
// and "Reset Appearance" loads the owner's defaults.
class AppearancePreferencesDialog : public SettingsDialog {
 public:
  AppearancePreferencesDialog();
  ~AppearancePreferencesDialog() override;

  void Open(AppearanceSettings current, AppearanceSettings defaultValues, std::u16string productName,
            bool showLanguage, bool showScale, bool showCodeFont, bool showTheme,
            std::function<bool(const NamedTheme&)> themeFilter);
  void BuildPage();
  void ResetToDefaults();
  const AppearanceSettings& Edited() const { return edited; }
  const AppearanceSettings& Revert() const { return revert; }

  std::function<void(const AppearanceSettings&)> onAccept;

 private:
  void RefreshFlagsAfterThemeOrWallpaper();
  void ApplyScale(float scale);
  void RestoreRevert();

  AppearanceSettings edited;
  AppearanceSettings defaults;
  AppearanceSettings revert;
  // Setting a theme resets the accent choice, so Cancel restores the theme and then this.
  std::string revertAccentId;
  std::shared_ptr<CheckBox> guttersToggle;
  std::shared_ptr<CheckBox> tabStripToggle;
  std::u16string productName;
  bool showLanguage = true;
  bool showScale = true;
  bool showCodeFont = false;
  bool showTheme = true;
  std::function<bool(const NamedTheme&)> themeFilter;
};

// The global gutter or bare tab strip flag, with every top-level window laid out and repainted.
void ApplyDockGutters(bool on);
void ApplyBareTabStrip(bool on);

}  // namespace crl::ui
