// Damaged font files must never crash the carried fonts' reader, loop or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/fonts/font_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  rhv::project::ReadFontFamilyName(bytes);
  const rhv::project::FontCharacterMap map = rhv::project::ReadFontCharacterMap(bytes);
  for (std::uint32_t cp : {0u, 0x41u, 0xFFu, 0x4E00u, 0xFFFFu, 0x1F600u, 0x10FFFFu})
    map.Contains(cp);
  return 0;
}
