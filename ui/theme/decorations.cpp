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
  PanelGlassRoute route;
};

DecorationState& DecorationSettings() {
  static DecorationState state;
  return state;
}

float Clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // NaN too
  return std::min(v, hi);
}

}  // namespace

void SetWallpaperSetting(std::string setting) {
  DecorationSettings().wallpaper = std::move(setting);
}
const std::string& WallpaperSetting() {
  return DecorationSettings().wallpaper;
}
void SetThemeDecorationId(std::string id) {
  DecorationSettings().themeDecoration = std::move(id);
}

bool DecorationActive() {
  const DecorationState& s = DecorationSettings();
  if (s.wallpaper == "none" || s.themeDecoration.empty()) return false;
  return !s.wallpaper.empty() || CurrentThemeId() != "default";
}

std::string ActiveDecorationId() {
  return DecorationActive() ? DecorationSettings().themeDecoration : "";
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

PanelGlassValues ClampPanelGlass(PanelGlassValues v) {
  return {Clamp(v.tint, 0, 0.45f), Clamp(v.blur, 0, 40), Clamp(v.frost, 0, 1)};
}

void StorePanelGlass(PanelGlassValues v) {
  DecorationSettings().glass = ClampPanelGlass(v);
  DecorationSettings().glassSet = true;
}

void RoutePanelGlass(PanelGlassRoute route) {
  DecorationSettings().route = route;
}

void SetPanelGlass(PanelGlassValues v) {
  if (DecorationSettings().route.set) {
    DecorationSettings().route.set(v);
    return;
  }
  StorePanelGlass(v);
}

void ResetPanelGlassToTheme() {
  if (DecorationSettings().route.reset) {
    DecorationSettings().route.reset();
    return;
  }
  const Style& style = BaseStyle();
  StorePanelGlass({style.glassTint, style.glassBlur, style.glassFrost});
}

PanelGlassValues PanelGlass() {
  if (HighContrastEnabled() || !DecorationActive()) return {};
  if (!DecorationSettings().glassSet) ResetPanelGlassToTheme();
  return DecorationSettings().glass;
}

bool PanelsTranslucent() {
  return PanelGlass().tint > 0.001f;
}

void SetWallpaperSpansWindowSetting(bool on) {
  DecorationSettings().spansWindow = on;
}
bool WallpaperSpansWindow() {
  return DecorationSettings().spansWindow && PanelGlass().tint > 0.001f;
}

}  // namespace crl::ui

namespace crl::ui {

namespace {

bool SurfaceLightingOn() {
  return !HighContrastEnabled() && CurrentStyle().decorationStrength > 0;
}

}  // namespace

LightingSpec LightingSpecFor(int elevation) {
  // Each level lifts the surface further: a wider, darker shadow and stronger light on it.
  static constexpr LightingSpec kLevels[5] = {
      {},
      {0.18f, 6, 1, 0.020f, 0.015f, 0.010f, 0.50f, 0.10f, 0.05f, 0.010f},
      {0.24f, 10, 2, 0.030f, 0.020f, 0.015f, 0.50f, 0.14f, 0.07f, 0.012f},
      {0.30f, 16, 3, 0.040f, 0.030f, 0.020f, 0.55f, 0.18f, 0.09f, 0.014f},
      {0.36f, 24, 4, 0.050f, 0.040f, 0.025f, 0.60f, 0.22f, 0.11f, 0.016f},
  };
  if (elevation <= 0 || !SurfaceLightingOn()) return {};
  LightingSpec s = kLevels[std::min(elevation, 4)];
  const float k = std::min(CurrentStyle().decorationStrength, 1.0f);
  for (float* v : {&s.shadowOpacity, &s.topSheen, &s.bottomShade, &s.highlightBand,
                   &s.bevelStrength, &s.sheenStrength, &s.edgeGrain}) {
    *v *= k;
  }
  return s;
}

LightDirection LightDirectionFor(float, float, float, float, int elevation) {
  LightDirection d;
  d.strength = elevation > 0 && SurfaceLightingOn() ? 1.0f : 0.0f;
  return d;
}

}  // namespace crl::ui
