// Feeds arbitrary text to the hex colour reader: it may not crash, and every colour it accepts
// must read back the same after formatting.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/colors/color.h"
#include "platform/text/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text =
      crl::platform::WidenText(std::string(reinterpret_cast<const char*>(data), size));
  crl::Color color;
  if (crl::ParseHexColor(text, color)) {
    crl::Color again;
    if (!crl::ParseHexColor(crl::FormatHexColor(color), again) || !(again == color)) {
      __builtin_trap();
    }
  }
  return 0;
}
