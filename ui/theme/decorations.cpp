#include "ui/theme/decorations.h"

#include <algorithm>
#include <utility>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

struct DecorationState {
  std::string wallpaper;
  std::string themeDecoration;
  PanelGlassValues glass;
  bool glassSet = false;
  bool spansWindow = false;
};

DecorationState& State() {
  static DecorationState state;
  return state;
}

float Clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // NaN too
  return std::min(v, hi);
}

}  // namespace

void SetWallpaperSetting(std::string setting) {
  State().wallpaper = std::move(setting);
}
const std::string& WallpaperSetting() {
  return State().wallpaper;
}
void SetThemeDecorationId(std::string id) {
  State().themeDecoration = std::move(id);
}

bool DecorationActive() {
  const DecorationState& s = State();
  if (s.wallpaper == "none" || s.themeDecoration.empty()) return false;
  return !s.wallpaper.empty() || CurrentThemeId() != "default";
}

std::string ActiveDecorationId() {
  return DecorationActive() ? State().themeDecoration : "";
}

float DockGutterWidth() {
  if (!DockGuttersEnabled() || !DecorationActive()) return 0;
  const float w = CurrentStyle().dockGutterWidth;
  return w > 0 ? w : 12.0f * UiScale();
}

bool BareDockTabStrip() {
  return CurrentStyle().wallpaperAllowed != 0 && BareDockTabStripSetting() &&
         DockGuttersEnabled() && DecorationActive() && DockGutterWidth() > 0;
}

void SetPanelGlass(PanelGlassValues v) {
  State().glass = {Clamp(v.tint, 0, 0.45f), Clamp(v.blur, 0, 40), Clamp(v.frost, 0, 1)};
  State().glassSet = true;
}

void ResetPanelGlassToTheme() {
  const Style& style = BaseStyle();
  SetPanelGlass({style.glassTint, style.glassBlur, style.glassFrost});
}

PanelGlassValues PanelGlass() {
  if (HighContrastEnabled() || !DecorationActive()) return {};
  if (!State().glassSet) ResetPanelGlassToTheme();
  return State().glass;
}

bool PanelsTranslucent() {
  return PanelGlass().tint > 0.001f;
}

void SetWallpaperSpansWindowSetting(bool on) {
  State().spansWindow = on;
}
bool WallpaperSpansWindow() {
  return State().spansWindow && PanelGlass().tint > 0.001f;
}

}  // namespace crl::ui
