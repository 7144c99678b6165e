#include "ui/settings/settings_form.h"

#include <algorithm>
#include <cmath>

#include "platform/language/ui_language.h"
#include "ui/core/scroll_viewer.h"
#include "ui/decorations/decoration_catalog.h"
#include "ui/settings/appearance_pickers.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

bool FormWidthFinite(float w) { return std::isfinite(w) && w < kUnbounded; }

// One row of a form: label and description on the left, the control on the right; on narrow
// widths the control shares the row (compact) or goes below the texts (stacked).
class SettingsFormRow : public AnchorPanel {
 public:
  SettingsFormRow(std::u16string labelText, std::u16string descriptionText,
                  std::shared_ptr<Element> controlElement, float width, float height,
                  SettingsForm::Visible when)
      : control(std::move(controlElement)),
        visibleWhen(std::move(when)),
        controlWidth(width),
        controlHeight(height) {
    SetAutomationId(u"SettingsRow." + labelText);
    SetAccessibleName(labelText + u". " + descriptionText);
    SetTooltip(descriptionText);
    label = std::make_shared<Label>(labelText);
    label->textWeight = 1;
    label->SetWrap(true);
    description = std::make_shared<Label>(std::move(descriptionText));
    description->foregroundToken = style_token::textSecondary;
    description->SetWrap(true);
    AddChild(label);
    AddChild(description);
    AddChild(control);
  }
  ~SettingsFormRow() override = default;

  Size OnMeasure(const SizeConstraints& c) override {
    const bool show = !visibleWhen || visibleWhen();
    if (show != shown) {
      shown = show;
      label->SetVisible(show);
      description->SetVisible(show);
      control->SetVisible(show);
    }
    if (!show) return {0, 0};
    const Size desired = AnchorPanel::OnMeasure(c);
    const Style& st = CurrentStyle();
    const float h = controlHeight * UiScale();
    float height = 0;
    switch (SettingsRowLayout(c.maxWidth, controlWidth)) {
      case 2: height = st.barHeight + st.controlHeight + h + st.spaceXL + st.spaceM; break;
      case 1: height = std::max(h, 2.4f * st.barHeight + st.spaceXS); break;
      default: height = std::max(h, 2 * st.spaceXL + st.controlHeightLarge + st.spaceS); break;
    }
    return {std::max(std::min(desired.width, c.maxWidth), c.minWidth),
            std::max(std::min(height, c.maxHeight), c.minHeight)};
  }

  void OnArrange(const Rect& r) override {
    if (!shown) return;
    const Style& st = CurrentStyle();
    const float s = UiScale();
    const float cw = controlWidth * s, ch = controlHeight * s;
    const float d = st.controlHeight + st.spaceS + st.spaceXS;
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    switch (SettingsRowLayout(w, controlWidth)) {
      case 2: {
        const float t = y + h - st.spaceS - ch;
        label->Arrange({x, y + st.spaceS, w, st.controlHeight});
        description->Arrange({x, y + d, w, std::max(0.0f, t - st.spaceM - (y + d))});
        control->Arrange({x, t, w, ch});
        break;
      }
      case 1: {
        const float share = std::min((s - 1) * 0.12f + 0.52f, 0.64f);
        float a = share * (w - st.spaceL);
        a = a > 0 ? std::min(a, cw) : 0;
        const float u = 1.4f * st.barHeight;
        const float l = std::max(0.0f, w - st.spaceL - a);
        label->Arrange({x, y, l, u});
        description->Arrange({x, y + u + st.spaceXS, l, std::max(0.0f, h - u - st.spaceXS)});
        const float top = ch <= u ? y + (u - ch) / 2 : y + (h - ch) / 2;
        control->Arrange({x + w - a, top, a, ch});
        break;
      }
      default: {
        const float m = std::max(0.0f, w - cw - st.spaceXL);
        label->Arrange({x, y + st.spaceS, m, st.controlHeight});
        description->Arrange({x, y + d, m, std::max(0.0f, h - d - st.spaceS)});
        control->Arrange({x + w - cw, y + h / 2 - ch / 2, cw, ch});
        break;
      }
    }
  }

  std::shared_ptr<Label> label;
  std::shared_ptr<Label> description;
  std::shared_ptr<Element> control;
  SettingsForm::Visible visibleWhen;
  bool shown = true;
  float controlWidth;
  float controlHeight;
};

}  // namespace

int32_t SettingsRowLayout(float width, float controlWidth) {
  const Style& st = CurrentStyle();
  if (FormWidthFinite(width) && width < 4 * st.controlHeightLarge) return 2;
  if (!FormWidthFinite(width)) return 0;
  return width < controlWidth * UiScale() + st.settingsFieldMinWidth ? 1 : 0;
}

bool ApplyThemeChoice(const std::string& themeId) {
  if (!SetTheme(themeId)) return false;
  ApplyThemeDecorationDefaults();
  InvalidateAllWindows();
  return true;
}

SettingsForm::SettingsForm() : StackPanel(1) {
  SetAutomationId(u"SettingsForm");
  const float s = UiScale();
  padding[0] = 0;
  padding[1] = 2 * s;
  padding[2] = 12 * s;
  padding[3] = 0;
  SetSpacingTokens(style_token::spaceXL, style_token::spaceXS);
}

SettingsForm::~SettingsForm() = default;

SettingsGroup& SettingsForm::Group() {
  if (!currentGroup) AddGroup(u"", u"");
  return *currentGroup;
}

void SettingsForm::AddGroup(std::u16string title, std::u16string description) {
  lastWallpaperPicker.reset();
  auto group = std::make_shared<SettingsGroup>(title, std::move(description));
  group->SetAutomationId(title.empty() ? std::u16string(u"SettingsFormGroup")
                                       : u"SettingsFormGroup." + title);
  group->title->textWeight = 1;
  group->title->foregroundToken = style_token::text;
  group->description->foregroundToken = style_token::textSecondary;
  AddChild(group);
  currentGroup = std::move(group);
}

std::shared_ptr<Element> SettingsForm::AddRow(std::u16string label, std::u16string description,
                                              std::shared_ptr<Element> control, float width,
                                              float height, Visible visibleWhen) {
  if (!control) return nullptr;
  auto row = std::make_shared<SettingsFormRow>(std::move(label), std::move(description), control,
                                               width, height, std::move(visibleWhen));
  Group().AddChild(row);
  return control;
}

std::shared_ptr<ComboBox> SettingsForm::AddChoice(std::u16string id, std::u16string label,
                                                  std::u16string description,
                                                  std::vector<std::u16string> items,
                                                  int32_t selectedIndex,
                                                  std::function<void(int32_t)> onSelected,
                                                  float width) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetAutomationId(std::move(id));
  combo->SetItems(std::move(items));
  combo->SetSelectedIndex(selectedIndex, false);
  combo->onSelectionChanged = std::move(onSelected);
  AddRow(std::move(label), std::move(description), combo, width, 34);
  return combo;
}

std::shared_ptr<ComboBox> SettingsForm::AddThemeChoice(
    std::u16string id, std::string currentThemeId, std::function<void(const std::string&)> onChanged,
    std::function<bool(const NamedTheme&)> filter) {
  std::vector<std::u16string> names;
  std::vector<std::string> ids;
  int32_t selected = -1;
  for (const NamedTheme& theme : ThemePresets()) {
    if (filter && !filter(theme)) continue;
    if (theme.id == currentThemeId) selected = static_cast<int32_t>(ids.size());
    names.push_back(theme.displayName);
    ids.push_back(theme.id);
  }
  if (selected < 0) {
    const auto inForce = std::find(ids.begin(), ids.end(), CurrentThemeId());
    if (inForce != ids.end()) selected = static_cast<int32_t>(inForce - ids.begin());
  }
  return AddChoice(std::move(id), u"Theme",
                   u"Change colors and control treatment immediately. The choice is saved for this "
                   u"application.",
                   std::move(names), selected,
                   [ids, onChanged](int32_t index) {
                     if (index < 0 || index >= static_cast<int32_t>(ids.size())) return;
                     const std::string& chosen = ids[static_cast<size_t>(index)];
                     if (!ApplyThemeChoice(chosen)) return;
                     if (onChanged) onChanged(chosen);
                   },
                   260);
}

std::shared_ptr<ComboBox> SettingsForm::AddLanguageChoice(
    std::u16string id, std::u16string currentCode,
    std::function<void(const std::u16string&)> onChanged) {
  if (currentCode.empty()) currentCode = u"auto";
  std::vector<std::u16string> names;
  std::vector<std::u16string> codes;
  int32_t selected = 0;
  for (const platform::UiLanguage& language : platform::UiLanguages()) {
    if (language.code == currentCode) selected = static_cast<int32_t>(codes.size());
    names.push_back(language.nativeName);
    codes.push_back(language.code);
  }
  auto combo = AddChoice(std::move(id), u"Language",
                         u"Change the language of the interface. The choice applies immediately and "
                         u"is saved for this application.",
                         std::move(names), selected,
                         [codes, onChanged](int32_t index) {
                           if (index < 0 || index >= static_cast<int32_t>(codes.size())) return;
                           platform::SetLanguageSetting(codes[static_cast<size_t>(index)]);
                           if (onChanged) onChanged(codes[static_cast<size_t>(index)]);
                         },
                         220);
  combo->literalItems = true;
  combo->Invalidate(kDirtyAll);
  return combo;
}

std::shared_ptr<NumericField> SettingsForm::AddNumber(std::u16string id, std::u16string label,
                                                      std::u16string description, double value,
                                                      double minimum, double maximum, double step,
                                                      int32_t decimals, std::u16string suffix,
                                                      std::function<void(double)> onChanged) {
  auto field = std::make_shared<NumericField>();
  field->SetAutomationId(std::move(id));
  field->SetRange(minimum, maximum);
  field->SetStep(step);
  field->SetDecimals(decimals);
  field->SetSuffix(std::move(suffix));
  field->commitOnFocusLoss = true;
  field->SetValue(value, false);
  field->onValueChanged = std::move(onChanged);
  AddRow(std::move(label), std::move(description), field, 220, 34);
  return field;
}

std::shared_ptr<PathField> SettingsForm::AddPath(std::u16string id, std::u16string label,
                                                 std::u16string description, std::u16string path,
                                                 std::u16string placeholder, PathFieldKind kind,
                                                 std::function<void(const std::u16string&)> onChanged,
                                                 std::function<void(PathField&)> onBrowse) {
  auto field = std::make_shared<PathField>(kind);
  field->textBox->SetAutomationId(std::move(id));
  field->textBox->SetAccessibleName(label);
  field->SetPath(std::move(path));
  field->SetPlaceholder(std::move(placeholder));
  field->onPathChanged = std::move(onChanged);
  const std::weak_ptr<PathField> weakField = field;
  field->onBrowse = [weakField, onBrowse] {
    if (!onBrowse) return;
    if (const auto locked = weakField.lock()) onBrowse(*locked);
  };
  AddRow(std::move(label), std::move(description), field, 260, 34);
  return field;
}

std::shared_ptr<TextBox> SettingsForm::AddText(std::u16string id, std::u16string label,
                                               std::u16string description, std::u16string text,
                                               std::u16string placeholder,
                                               std::function<void(const std::u16string&)> onChanged) {
  auto box = std::make_shared<TextBox>();
  box->SetAutomationId(std::move(id));
  box->SetText(std::move(text));
  box->SetPlaceholder(std::move(placeholder));
  box->onChange = std::move(onChanged);
  AddRow(std::move(label), std::move(description), box, 220, 34);
  return box;
}

std::shared_ptr<CheckBox> SettingsForm::AddToggle(std::u16string id, std::u16string label,
                                                  std::u16string description, bool checked,
                                                  std::function<void(bool)> onChanged,
                                                  Visible visibleWhen) {
  auto box = std::make_shared<CheckBox>(u"Enabled");
  box->SetAutomationId(std::move(id));
  box->SetChecked(checked);
  box->onChange = std::move(onChanged);
  AddRow(std::move(label), std::move(description), box, 150, 34, std::move(visibleWhen));
  return box;
}

std::shared_ptr<Label> SettingsForm::AddNote(std::u16string text, bool warning) {
  auto note = std::make_shared<Label>(std::move(text));
  note->SetWrap(true);
  note->minimumSize = {0, 42};
  note->paddingTokens[0] = note->paddingTokens[2] = style_token::spaceL;
  note->paddingTokens[1] = note->paddingTokens[3] = style_token::spaceM;
  note->backgroundToken = style_token::surface;
  note->borderColorToken = style_token::border;
  note->borderWidthToken = style_token::borderWidth;
  note->cornerRadiusToken = style_token::radiusMedium;
  note->foregroundToken = warning ? style_token::warning : style_token::textSecondary;
  Group().AddChild(note);
  return note;
}

std::shared_ptr<Element> SettingsForm::AddWallpaperPicker(
    std::u16string id, std::string currentWallpaper, std::function<void(const std::string&)> onChanged) {
  auto picker = std::make_shared<WallpaperPicker>(std::move(id), std::move(currentWallpaper),
                                                  std::move(onChanged));
  Group().AddChild(picker);
  lastWallpaperPicker = picker;
  return picker;
}

std::shared_ptr<Element> SettingsForm::AddAccentColorPicker(
    std::u16string id, std::string currentAccent, std::function<void(const std::string&)> onChanged) {
  auto picker = std::make_shared<AccentColorPicker>(std::move(id), std::move(currentAccent),
                                                    std::move(onChanged));
  if (auto* wallpaper = dynamic_cast<WallpaperPicker*>(lastWallpaperPicker.get())) {
    wallpaper->accentChild = picker;
    wallpaper->AddChild(picker);
    wallpaper->Invalidate(kDirtyMeasure);
    lastWallpaperPicker.reset();
  } else {
    Group().AddChild(picker);
  }
  return picker;
}

void SettingsForm::ShowWhen(std::shared_ptr<Element> element, Visible predicate) {
  if (!element || !predicate) return;
  visibilityRules.emplace_back(std::move(element), std::move(predicate));
}

Size SettingsForm::OnMeasure(const SizeConstraints& c) {
  for (const auto& [element, predicate] : visibilityRules) {
    if (element && predicate) element->SetVisible(predicate());
  }
  return StackPanel::OnMeasure(c);
}

std::shared_ptr<SettingsForm> CreateSettingsForm(const std::shared_ptr<Element>& host,
                                                 std::u16string scrollId) {
  if (!host) return nullptr;
  host->ClearChildren();
  auto viewer = std::make_shared<ScrollViewer>();
  viewer->SetAutomationId(std::move(scrollId));
  auto form = std::make_shared<SettingsForm>();
  viewer->SetContent(form);
  ElementLayout fill;
  fill.anchored = true;
  viewer->SetLayout(fill);
  host->AddChild(viewer);
  return form;
}

}  // namespace crl::ui
