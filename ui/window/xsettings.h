#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace crl::ui {

// One value of the desktop's XSETTINGS: an integer, a text or a colour (four 16-bit channels).
struct XSetting {
  enum class Type { kInt, kString, kColor };
  Type type = Type::kInt;
  int32_t number = 0;
  std::string text;
  uint16_t color[4] = {0, 0, 0, 0};
};

// Reads the _XSETTINGS_SETTINGS property (either byte order). Damaged or truncated data gives
// nothing; names are unique (a later duplicate is ignored).
std::optional<std::map<std::string, XSetting>> ParseXSettings(std::string_view bytes);

// What the window layer takes from them.
struct DesktopSettings {
  std::optional<uint32_t> doubleClickMs;  // Net/DoubleClickTime
  std::optional<float> dpi;               // Xft/DPI (stored in 1024ths)
  std::optional<bool> animations;         // Gtk/EnableAnimations
};
DesktopSettings DesktopSettingsFrom(const std::map<std::string, XSetting>& settings);

}  // namespace crl::ui
