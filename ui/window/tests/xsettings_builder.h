#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace crl::ui::testing {

// The _XSETTINGS_SETTINGS bytes of integer settings, least significant byte first.
inline std::string XSettingsBytes(const std::vector<std::pair<std::string, int32_t>>& settings,
                                  uint32_t serial = 1) {
  std::string out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out += '\0';
  out.append(3, '\0');
  u32(serial);
  u32(static_cast<uint32_t>(settings.size()));
  for (const auto& [name, value] : settings) {
    out += '\0';  // integer
    out += '\0';
    out += static_cast<char>(name.size() & 0xFF);
    out += static_cast<char>(name.size() >> 8);
    out += name;
    out.append((4 - name.size() % 4) % 4, '\0');
    u32(0);
    u32(static_cast<uint32_t>(value));
  }
  return out;
}

}  // namespace crl::ui::testing
