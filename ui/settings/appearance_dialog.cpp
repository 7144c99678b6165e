#include "ui/settings/appearance_dialog.h"

#include <cmath>

#include "platform/language/ui_language.h"
#include "ui/decorations/decoration_catalog.h"
#include "ui/settings/appearance_pickers.h"
#include "ui/settings/settings_form.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

constexpr char16_t kAppearancePage[] = u"appearance";

}  // namespace

AppearanceSettings::AppearanceSettings() : themeId(CanonicalThemeId("")) {
  decorationId = FindThemePreset(themeId) ? std::string(DefaultDecorationForTheme(themeId)) : "none";
  dockGutters = !decorationId.empty() && decorationId != "none";
}

void ApplyDockGutters(bool on) {
  SetDockGutters(on);
  RefreshWindowsAfterAppearanceChange();
}

void ApplyBareTabStrip(bool on) {
  SetBareDockTabStrip(on);
  RefreshWindowsAfterAppearanceChange();
}

AppearancePreferencesDialog::AppearancePreferencesDialog() {
  revert.themeId.clear();
  revert.decorationId.clear();
  revert.language.clear();
  revert.uiScale = 1.0f;
  revert.dockGutters = true;
  SetAutomationId(u"AppearancePreferencesDialog");
  SetTitle(u"Preferences");
  resetButton->SetText(u"Reset Appearance");
  resetDisabledWhileSearching = false;
  resetButton->SetEnabled(true, u"Clear the search to reset a section.");
  // The dialog owns the panel; its callbacks never outlive `this`.
  panel->onPageRequested = [this](const std::u16string&) { BuildPage(); };
  onResetSection = [this](const std::u16string&) { ResetToDefaults(); };
  SettingsDialog::onAccept = [this] {
    if (onAccept) {
      auto callback = onAccept;
      callback(edited);
    }
    return true;
  };
  onCancel = [this] { RestoreRevert(); };
}

AppearancePreferencesDialog::~AppearancePreferencesDialog() = default;

void AppearancePreferencesDialog::Open(AppearanceSettings current, AppearanceSettings defaultValues,
                                       std::u16string product, bool language, bool scale,
                                       bool codeFont, bool theme,
                                       std::function<bool(const NamedTheme&)> filter) {
  edited = std::move(current);
  defaults = std::move(defaultValues);
  productName = std::move(product);
  showLanguage = language;
  showScale = scale;
  showCodeFont = codeFont;
  showTheme = theme;
  themeFilter = std::move(filter);

  revert.themeId = CurrentThemeId();
  revertAccentId = CurrentAccentId();
  revert.language = platform::CurrentLanguageSetting();
  revert.uiScale = UiScale();
  edited.decorationId = std::string(CanonicalDecorationId(edited.decorationId));
  revert.decorationId = edited.decorationId;
  SetDecoration(edited.decorationId);
  revert.dockGutters = DockGuttersEnabled();
  SetDockGutters(edited.dockGutters);
  revert.bareTabStrip = BareDockTabStripSetting();
  SetBareDockTabStrip(edited.bareTabStrip);
  SetHelpText(productName);

  std::vector<SettingsPanel::SearchEntry> entries;
  const auto entry = [&](bool present, std::u16string id, std::u16string label,
                         std::u16string description, std::vector<std::u16string> keywords,
                         std::u16string target) {
    if (!present) return;
    entries.push_back({std::move(id), kAppearancePage, std::move(label), std::move(description),
                       std::move(keywords), std::move(target)});
  };
  entry(showTheme, u"theme", u"Theme", u"Changes colors, controls, borders, and window chrome.",
        {u"skin", u"color", u"pink", u"window"}, u"AppearancePreferencesTheme");
  entry(showTheme, u"wallpaper", u"Wallpaper", u"Choose the background shown between panels.",
        {u"background", u"prism", u"thumbnail"}, u"AppearancePreferencesWallpaper");
  entry(showTheme, u"dock-gutters", u"Panel Gutters",
        u"Leave space between docked panels so the wallpaper can show. Off tiles panels edge to edge.",
        {u"gutter", u"panels", u"docking", u"wallpaper"}, u"AppearancePreferencesDockGutters");
  entry(showLanguage, u"language", u"Language", u"Changes interface labels without restarting.",
        {u"locale", u"translation"}, u"AppearancePreferencesLanguage");
  entry(showScale, u"scale", u"Interface Size", u"Scales controls, hit targets, and text together.",
        {u"zoom", u"accessibility", u"size"}, u"AppearancePreferencesScale");
  entry(showCodeFont, u"code-font", u"Code Font",
        u"Sets the editor font size without scaling the interface.", {u"editor", u"text", u"source"},
        u"AppearancePreferencesCodeFont");
  std::vector<SettingsPanel::Page> pages{
      {kAppearancePage, u"", u"Appearance", u"Choose the interface theme, language, and size."}};

  panel->SetPages(std::move(pages), std::move(entries));
  panel->SetSearchText(u"");
  panel->ShowPage(kAppearancePage, false);
  BuildPage();
  SettingsDialog::Open();
}

void AppearancePreferencesDialog::RefreshFlagsAfterThemeOrWallpaper() {
  edited.dockGutters = DockGuttersEnabled();
  edited.bareTabStrip = BareDockTabStripSetting();
  if (guttersToggle) guttersToggle->SetChecked(edited.dockGutters);
  if (tabStripToggle) tabStripToggle->SetChecked(edited.bareTabStrip);
}

void AppearancePreferencesDialog::ApplyScale(float scale) {
  if (auto* window = dynamic_cast<class Window*>(Window())) {
    window->SetUiScale(scale);
  } else {
    SetUiScale(scale);
  }
}

void AppearancePreferencesDialog::BuildPage() {
  const std::shared_ptr<SettingsForm> form =
      CreateSettingsForm(panel->PageHost(), u"AppearancePreferencesScroll");
  if (!form) return;
  form->AddGroup(u"Interface", productName + u" uses the shared Corlane appearance system.");
  if (showTheme) {
    form->AddThemeChoice(
        u"AppearancePreferencesTheme", edited.themeId,
        [this](const std::string& id) {
          edited.themeId = id;
          edited.decorationId = std::string(DefaultDecorationForTheme(id));
          RefreshFlagsAfterThemeOrWallpaper();
        },
        themeFilter);
    form->AddWallpaperPicker(u"AppearancePreferencesWallpaper", edited.decorationId,
                             [this](const std::string& id) {
                               edited.decorationId = std::string(CanonicalDecorationId(id));
                               RefreshFlagsAfterThemeOrWallpaper();
                             });
    guttersToggle = form->AddToggle(
        u"AppearancePreferencesDockGutters", u"Panel Gutters",
        u"Leave space between docked panels so the wallpaper can show. Off tiles panels edge to edge.",
        edited.dockGutters, [this](bool on) {
          edited.dockGutters = on;
          ApplyDockGutters(on);
        });
    tabStripToggle = form->AddToggle(
        u"AppearancePreferencesBareTabStrip", u"Hide the Tab Bar",
        u"Draw only the tabs themselves and let the gutter run behind the rest of the row. A group "
        u"holding one tab then stops reading as a wide empty bar over the wallpaper.",
        edited.bareTabStrip,
        [this](bool on) {
          edited.bareTabStrip = on;
          ApplyBareTabStrip(on);
        },
        [] { return CurrentStyle().wallpaperAllowed != 0 && DockGutterWidth() > 0; });
  }
  if (showLanguage) {
    form->AddLanguageChoice(u"AppearancePreferencesLanguage", edited.language,
                            [this](const std::u16string& code) { edited.language = code; });
  }
  if (showScale) {
    std::vector<std::u16string> options;
    int32_t selected = 0;
    float best = -1;
    for (size_t i = 0; i < std::size(kScaleChoices); ++i) {
      options.push_back(FormatScaleLabel(kScaleChoices[i]));
      const float distance = std::fabs(kScaleChoices[i] - edited.uiScale);
      if (best < 0 || distance < best) {
        best = distance;
        selected = static_cast<int32_t>(i);
      }
    }
    form->AddChoice(u"AppearancePreferencesScale", u"Interface Size",
                    u"Scale controls, hit targets, and text together.", std::move(options), selected,
                    [this](int32_t index) {
                      if (index < 0 || index >= static_cast<int32_t>(std::size(kScaleChoices))) return;
                      edited.uiScale = kScaleChoices[index];
                      ApplyScale(edited.uiScale);
                    },
                    220);
  }
  if (showCodeFont) {
    form->AddNumber(u"AppearancePreferencesCodeFont", u"Code Font",
                    u"Set the source editor font size. Reset uses the application default.",
                    edited.codeFontSize > 0 ? edited.codeFontSize : 14.0, 10, 32, 1, 0, u"pt",
                    [this](double value) { edited.codeFontSize = static_cast<float>(value); });
  }
}

void AppearancePreferencesDialog::ResetToDefaults() {
  const std::string keptTheme = edited.themeId;
  edited = defaults;
  if (showTheme) {
    SetTheme(edited.themeId);
    edited.decorationId = std::string(CanonicalDecorationId(edited.decorationId));
    SetDecoration(edited.decorationId);
    ApplyDockGutters(edited.dockGutters);
    ApplyBareTabStrip(edited.bareTabStrip);
  } else {
    edited.themeId = keptTheme;
  }
  if (showLanguage) platform::SetLanguageSetting(edited.language);
  if (showScale) ApplyScale(edited.uiScale);
  BuildPage();
}

void AppearancePreferencesDialog::RestoreRevert() {
  SetTheme(revert.themeId);
  // The theme switch put the accent back to the theme's own; the user's accent returns here.
  SetAccent(revertAccentId);
  platform::SetLanguageSetting(revert.language);
  SetDecoration(revert.decorationId);
  SetDockGutters(revert.dockGutters);
  SetBareDockTabStrip(revert.bareTabStrip);
  ApplyScale(revert.uiScale);
  InvalidateAllWindows();
}

}  // namespace crl::ui
