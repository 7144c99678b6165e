#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rhv::project {

// The sfnt reader of the carried graphic fonts: the table directory (the first font of a
// collection), the family name and the character map. Every read is checked against the byte
// count; a value past the end reads as 0.

// One cmap subtable, copied.
struct FontCharacterMap {
  std::vector<std::uint8_t> bytes;
  std::uint16_t format = 0;  // 0 with no bytes: no character map

  // Whether the map gives the code point a glyph other than 0 (formats 0, 4, 6 and 12).
  bool Contains(std::uint32_t codePoint) const;
};

// The whole file, 1 byte to 64 MiB; empty on any failure.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);
// Offset and length of a table whose record fits and whose data lies within the file.
std::optional<std::pair<std::uint32_t, std::uint32_t>> FindFontTable(
    const std::vector<std::uint8_t>& bytes, const char (&tag)[5]);
// The Windows typographic family, else the Macintosh one, else the Windows family, else the
// Macintosh family; empty when none is found.
std::u16string ReadFontFamilyName(const std::vector<std::uint8_t>& bytes);
// The best ranked subtable: Windows full repertoire, Unicode full repertoire, Windows BMP,
// Unicode BMP, Macintosh Roman.
FontCharacterMap ReadFontCharacterMap(const std::vector<std::uint8_t>& bytes);

}  // namespace rhv::project
