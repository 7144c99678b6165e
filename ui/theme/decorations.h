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
// The glass in effect: all zero while high contrast is on or no decoration is active.
PanelGlassValues PanelGlass();
bool PanelsTranslucent();
// The window-wide wallpaper switch (a user setting).
void SetWallpaperSpansWindowSetting(bool on);
bool WallpaperSpansWindow();

}  // namespace crl::ui
