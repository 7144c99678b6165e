#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::media {

// The family names a TrueType or OpenType file (or collection) declares, or why it cannot be
// used. Only the header, the table directory and the naming table are read.
struct FontFileInfo {
  std::vector<std::u16string> families;  // no empty name, no two equal ignoring case
  std::string error;                     // empty on success; families is then empty on failure

  void AddFamily(std::u16string name);
};

FontFileInfo InspectFontFile(std::u16string_view path);
std::vector<std::uint8_t> ReadFontFileBytes(std::u16string_view path, std::string& error);
bool ReadFontFaceName(const std::uint8_t* bytes, std::size_t size, std::size_t faceOffset,
                      FontFileInfo& info);

}  // namespace rhv::media
