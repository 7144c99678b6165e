#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace crl::ui {

// One wallpaper decoration. Every decoration belongs to one theme preset and is shown only under
// it. A decoration with images is drawn from them (a sharp and a pre-blurred 1280 x 720 picture,
// given as image resource ids); one without is drawn as an ornament.
struct DecorationInfo {
  std::string_view id;
  std::u16string_view displayName;
  std::string_view themeId;
  uint32_t sharpImage = 0;    // 0: none
  uint32_t blurredImage = 0;  // 0: none
};

// Every decoration, in the order the wallpaper picker lists them.
std::span<const DecorationInfo> DecorationRegistry();

// The stored form of any decoration text: "none" stays "none"; retired ids become their
// replacements; anything else that names no decoration (empty, unknown, or a path) becomes
// "prism". The answer always points into the registry or at a constant.
std::string_view CanonicalDecorationId(std::string_view id);
// The registry row of an id after replacing a retired id; null when unknown.
const DecorationInfo* FindDecoration(std::string_view id);
// The theme a decoration belongs to; empty for "", "none" and unknown ids. Only the retired
// "prism-spectrum" is read as its replacement here.
std::string_view DecorationThemeId(std::string_view id);
// True for a non-empty id without "/", "\\", ":" or ".", so that no stored id can name a file.
bool IsPlainDecorationId(std::string_view id);
// The decoration a theme shows by default: "none" for "", "default", unknown themes and themes
// without decorations.
std::string_view DefaultDecorationForTheme(std::string_view themeId);

// The user's choice of decoration (settings "dockWallpaper"): a non-empty id is stored in its
// canonical form; an empty one clears the choice, so that the theme's own decoration shows.
// "none" switches decorations off.
void SetDecoration(std::string_view id);
const std::string& StoredDecorationId();

// The decoration shown is read with ActiveDecorationId and DecorationActive (ui/theme), which
// this catalogue keeps in step with the choice and the current theme: a decoration chosen under
// another theme never shows; the current theme's own default takes its place. Under the
// "default" theme nothing shows until a decoration is chosen.

// Gutters for a freshly chosen decoration: a real decoration turns the panel gutters on; none
// turns both the gutters and the bare tab strip off.
void ApplyDecorationLayoutDefaults(std::string_view id);

// Panel glass: how much wallpaper a docked panel lets through (0 to 0.45), how far the wallpaper
// behind it is smeared (DIPs, 0 to 40) and how milky it is (0 to 1).
struct GlassTriple {
  float transparency = 0;
  float blur = 0;
  float frost = 0;
  friend bool operator==(const GlassTriple&, const GlassTriple&) = default;
};
// Stores the values clamped into range for the current theme.
void SetPanelGlass(float transparency, float blur, float frost);
// The current theme's own glass values.
GlassTriple ThemePanelGlassDefaults();
// The stored values; after a theme switch, the new theme's own values.
GlassTriple PanelGlassSettings();
// The values in force: none while high contrast is on or no decoration shows.
GlassTriple EffectivePanelGlass();
bool PanelGlassActive();

// Chrome glass lets the wallpaper show through the menu bar and the main toolbar, with the panel
// blur; it is in force only while the panels are glass too.
void SetChromeGlass(bool on);
bool ChromeGlassEnabled();
bool ChromeGlassActive();

// A dock tab strip draws only its tabs: the theme allows it, the setting is on and gutters show.
bool BareTabStripActive();

// The decoration and glass values of the application settings file.
struct DecorationSettings {
  std::string dockWallpaper = "none";
  bool dockGutters = false;
  float panelTransparency = 0.18f;
  float panelBlur = 18;
  float panelFrost = 0.36f;
  bool chromeGlass = false;
  bool bareDockTabStrip = false;
};
// "dockGutters" for a settings file that lacks the key: on unless the stored wallpaper is "none"
// or empty.
bool DockGuttersWhenMissing(std::string_view dockWallpaper);
// Applies stored settings at start-up (after the theme and accent) and writes the wallpaper back
// into `settings` in canonical form.
void ApplyDecorationSettings(DecorationSettings& settings);
// A theme was chosen: its own decoration, glass and gutter defaults replace the user's.
void ApplyThemeDecorationDefaults();
// A decoration was chosen.
void ChooseDecoration(std::string_view id);

}  // namespace crl::ui
