#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/basic/label.h"
#include "ui/controls/choice/combo_box.h"
#include "ui/controls/fields/numeric_field.h"
#include "ui/controls/fields/path_field.h"
#include "ui/core/containers.h"
#include "ui/text_editing/text_box.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {

// A settings page built by code: titled groups of rows, each a bold label, a muted description
// and one control whose change goes straight to the caller. Initial values are set before the
// caller's callback is installed, so building a page never calls back.
class SettingsForm : public StackPanel {
 public:
  using Visible = std::function<bool()>;

  SettingsForm();
  ~SettingsForm() override;

  std::shared_ptr<Element> AddRow(std::u16string label, std::u16string description,
                                  std::shared_ptr<Element> control, float width, float height,
                                  Visible visibleWhen = {});
  std::shared_ptr<ComboBox> AddChoice(std::u16string id, std::u16string label,
                                      std::u16string description, std::vector<std::u16string> items,
                                      int32_t selectedIndex, std::function<void(int32_t)> onSelected,
                                      float width);
  std::shared_ptr<ComboBox> AddThemeChoice(std::u16string id, std::string currentThemeId,
                                           std::function<void(const std::string&)> onChanged,
                                           std::function<bool(const NamedTheme&)> filter = {});
  std::shared_ptr<ComboBox> AddLanguageChoice(std::u16string id, std::u16string currentCode,
                                              std::function<void(const std::u16string&)> onChanged);
  std::shared_ptr<NumericField> AddNumber(std::u16string id, std::u16string label,
                                          std::u16string description, double value, double minimum,
                                          double maximum, double step, int32_t decimals,
                                          std::u16string suffix, std::function<void(double)> onChanged);
  std::shared_ptr<PathField> AddPath(std::u16string id, std::u16string label,
                                     std::u16string description, std::u16string path,
                                     std::u16string placeholder, PathFieldKind kind,
                                     std::function<void(const std::u16string&)> onChanged,
                                     std::function<void(PathField&)> onBrowse);
  std::shared_ptr<TextBox> AddText(std::u16string id, std::u16string label,
                                   std::u16string description, std::u16string text,
                                   std::u16string placeholder,
                                   std::function<void(const std::u16string&)> onChanged);
  std::shared_ptr<CheckBox> AddToggle(std::u16string id, std::u16string label,
                                      std::u16string description, bool checked,
                                      std::function<void(bool)> onChanged, Visible visibleWhen = {});

  void AddGroup(std::u16string title, std::u16string description);
  std::shared_ptr<Label> AddNote(std::u16string text, bool warning);
  std::shared_ptr<Element> AddWallpaperPicker(std::u16string id, std::string currentWallpaper,
                                              std::function<void(const std::string&)> onChanged);
  std::shared_ptr<Element> AddAccentColorPicker(std::u16string id, std::string currentAccent,
                                                std::function<void(const std::string&)> onChanged);
  void ShowWhen(std::shared_ptr<Element> element, Visible predicate);

  Size OnMeasure(const SizeConstraints& c) override;

  std::shared_ptr<SettingsGroup> currentGroup;
  std::shared_ptr<Element> lastWallpaperPicker;
  std::vector<std::pair<std::shared_ptr<Element>, Visible>> visibilityRules;

 private:
  SettingsGroup& Group();
};

// Empties `host` and gives it a scroll viewer (element id `scrollId`) filling it, whose content
// is a new form; null for a null host.
std::shared_ptr<SettingsForm> CreateSettingsForm(const std::shared_ptr<Element>& host,
                                                 std::u16string scrollId);

// The layout a settings row takes at a width: 0 wide, 1 compact, 2 stacked.
int32_t SettingsRowLayout(float width, float controlWidth);

// The switch that a theme chosen in the settings makes: the theme, its own decoration, glass and
// gutters, and every window laid out again. False when the id names no theme.
bool ApplyThemeChoice(const std::string& themeId);

}  // namespace crl::ui
