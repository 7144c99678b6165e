// Reads arbitrary bytes as the desktop's XSETTINGS property: it must never crash, loop or read
// outside the bytes, whatever byte order, counts and lengths it claims.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/window/xsettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parsed =
      crl::ui::ParseXSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parsed) crl::ui::DesktopSettingsFrom(*parsed);
  return 0;
}
