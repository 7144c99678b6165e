#pragma once

#include <string>

namespace crl::ui {

// Wallpaper decorations as the dock chrome sees them. A decoration counts as active when the
// stored wallpaper setting is not "none", the current theme names a decoration, and either the
// setting is not empty or the theme is not "default".

// The user's stored wallpaper setting ("" = the theme's own, "none" = off, or a decoration id).
void SetWallpaperSetting(std::string setting);
const std::string& WallpaperSetting();
// The decoration the current theme names (set by the decoration catalogue; empty = none).
void SetThemeDecorationId(std::string id);
// The active decoration's id, or empty.
std::string ActiveDecorationId();
bool DecorationActive();

// Width of the gap between docked panels: 0 unless gutters are on and a decoration is active;
// then the style's gutter width when above 0, else 12 DIPs times the UI scale.
float DockGutterWidth();
// Tab strips draw only their tabs and let the gutter show behind the rest of the row.
bool BareDockTabStrip();

struct PanelGlassValues {
  float tint = 0;   // 0 to 0.45
  float blur = 0;   // 0 to 40
  float frost = 0;  // 0 to 1
  friend bool operator==(const PanelGlassValues&, const PanelGlassValues&) = default;
};
// The user's glass values (clamped into range); a theme change resets them to the theme's own.
void SetPanelGlass(PanelGlassValues values);
void ResetPanelGlassToTheme();
// The decoration catalogue keeps the glass per theme; once it installs its route the two calls
// above go through it, so both views of the glass always agree.
struct PanelGlassRoute {
  void (*set)(PanelGlassValues) = nullptr;
  void (*reset)() = nullptr;
};
void RoutePanelGlass(PanelGlassRoute route);
// The values brought into their ranges; NaN counts as the lowest value.
PanelGlassValues ClampPanelGlass(PanelGlassValues values);
// Stores the values (clamped) without routing: the catalogue's own way in.
void StorePanelGlass(PanelGlassValues values);
// The glass in effect: all zero while high contrast is on or no decoration is active.
PanelGlassValues PanelGlass();
bool PanelsTranslucent();
// The window-wide wallpaper switch (a user setting).
void SetWallpaperSpansWindowSetting(bool on);
bool WallpaperSpansWindow();

}  // namespace crl::ui

namespace crl::ui {

// The lighting of an elevated surface (levels 0 to 4). All zero for level 0 and whenever surface
// lighting does not apply: the theme's decoration strength is 0 (the classic presets) or high
// contrast is on.
struct LightingSpec {
  float shadowOpacity = 0, shadowBlur = 0, shadowOffset = 0;
  float topSheen = 0, bottomShade = 0, highlightBand = 0, bandPosition = 0;
  float bevelStrength = 0, sheenStrength = 0, edgeGrain = 0;
  friend bool operator==(const LightingSpec&, const LightingSpec&) = default;
};
LightingSpec LightingSpecFor(int elevation);

// Where the light comes from for a rectangle: up and to the left by default, strength 0 when the
// elevation is 0 or lighting is off, and the vertical centre of the highlight band (a fraction).
struct LightDirection {
  float x = -0.5f, y = -0.866f, strength = 0, bandCentre = 0.5f;
};
LightDirection LightDirectionFor(float x, float y, float width, float height, int elevation);

}  // namespace crl::ui
