#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colors/color.h"
#include "ui/theme/style.h"

namespace crl {

// A named theme: the complete style record plus the window chrome family it paints with.
struct NamedTheme {
  std::string id;
  std::u16string displayName;
  ui::Style style;
  std::string chromeId;     // "default", "win31" or "macintosh"
  uint8_t captionMode = 0;  // 1: top-level windows paint their own caption and frame
};

}  // namespace crl

namespace crl::ui {

// The fifteen themes in chooser order, built once on first use.
const std::vector<NamedTheme>& ThemePresets();
// The preset with that id, or null.
const NamedTheme* FindThemePreset(std::string_view id);
// Makes a preset current: resets the accent to "preset" and applies its record. True when the id
// names a preset (also when it is already current, which changes nothing); false changes nothing.
bool SetTheme(std::string_view id);

// One accent a theme offers.
struct AccentChoice {
  std::string_view id;
  std::u16string_view displayName;
  Color color;
};

// The four accents of a theme: its own ("preset") and three named ones. Unknown themes are
// offered those of "default", with the default accent as their own.
std::array<AccentChoice, 4> ThemeAccents(std::string_view themeId);
bool ThemeOffersAccent(std::string_view themeId, std::string_view accentId);
// Rebuilds the current theme's record with the accent's colour family; false (nothing changes)
// when no listed theme is current or the theme does not offer the accent.
bool SetAccent(std::string_view accentId);
const std::string& CurrentAccentId();
// The preset's record with an accent colour written into its accent family.
Style StyleWithAccent(const Style& preset, const Color& accent);

// High contrast: a live-record overlay of system colours; the base record never holds them.
bool HighContrastActive();
// The system colours the overlay uses (the platform's high-contrast scheme).
struct SystemColors {
  Color window, windowText, menu, highlight, highlightText, hotLight, grayText, scrollBar,
      inactiveCaption, inactiveCaptionText;
};
SystemColors CurrentSystemColors();
// Re-reads the system's high-contrast and animation settings (XSETTINGS as the window layer
// reports them) and rebuilds the live record.
void RefreshSystemSettings(bool highContrast, bool animations);
// Copies the base record into the live record, rescales, applies the system colours while high
// contrast is on, and notifies the theme listeners once.
void RebuildLiveStyle();
// Writes the system colours into a live record (exposed for tests of the overlay).
void ApplySystemColors(Style& live, const SystemColors& colors);

}  // namespace crl::ui
