#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/luts/cube_lut_file.h"

// Any bytes: no crash and no hang; a table that loads is always usable, and a refusal always
// says why and leaves the destination alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  crl::color::CubeLut lut;
  lut.size = -1;
  std::string error;
  const bool loaded =
      crl::color::ParseCubeLut(std::string_view(reinterpret_cast<const char*>(data), size), &lut,
                               &error);
  if (loaded && (!lut.IsValid() || !error.empty())) __builtin_trap();
  if (!loaded && (error.empty() || lut.size != -1)) __builtin_trap();
  return 0;
}
