#include "graphics/fonts/font_tables.h"

#include <array>
#include <fstream>

namespace rhv::project {
namespace {

constexpr std::uint64_t kLargestCarriedFont = 67108864;

std::uint32_t Read16(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  if (at + 4 > b.size()) return 0;
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

bool Fits(const std::vector<std::uint8_t>& b, std::uint64_t at, std::uint64_t length) {
  return at <= b.size() && length <= b.size() - at;
}

std::u16string DecodeName(const std::vector<std::uint8_t>& b, std::uint64_t at,
                          std::uint32_t length, bool windows) {
  std::u16string out;
  if (windows) {
    for (std::uint32_t i = 0; i + 1 < length; i += 2)
      out.push_back(static_cast<char16_t>(b[at + i] << 8 | b[at + i + 1]));
  } else {
    for (std::uint32_t i = 0; i < length; ++i)
      out.push_back(static_cast<char16_t>(b[at + i]));
  }
  return out;
}

int CmapRank(std::uint32_t platform, std::uint32_t encoding) {
  if (platform == 3 && encoding == 10) return 5;
  if (platform == 0 && encoding >= 4) return 4;
  if (platform == 3 && encoding == 1) return 3;
  if (platform == 0 && encoding <= 3) return 2;
  if (platform == 1 && encoding == 0) return 1;
  return 0;
}

// 16-bit and 32-bit reads of the copied subtable; past its end they read as 0.
std::uint32_t Map16(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  return Read16(b, at);
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size < 1 || static_cast<std::uint64_t>(size) > kLargestCarriedFont) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
  return bytes;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> FindFontTable(
    const std::vector<std::uint8_t>& bytes, const char (&tag)[5]) {
  if (bytes.size() < 12) return std::nullopt;
  std::uint64_t directory = 0;
  if (bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f') {
    if (bytes.size() < 16) return std::nullopt;
    directory = Read32(bytes, 12);
    if (directory + 12 > bytes.size()) return std::nullopt;
  }
  if (!Fits(bytes, directory, 6)) return std::nullopt;
  const std::uint32_t count = Read16(bytes, directory + 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t record = directory + 12 + 16ull * i;
    if (!Fits(bytes, record, 16)) return std::nullopt;
    if (bytes[record] != static_cast<std::uint8_t>(tag[0]) ||
        bytes[record + 1] != static_cast<std::uint8_t>(tag[1]) ||
        bytes[record + 2] != static_cast<std::uint8_t>(tag[2]) ||
        bytes[record + 3] != static_cast<std::uint8_t>(tag[3])) {
      continue;
    }
    const std::uint32_t offset = Read32(bytes, record + 8);
    const std::uint32_t length = Read32(bytes, record + 12);
    if (!Fits(bytes, offset, length)) return std::nullopt;
    return std::make_pair(offset, length);
  }
  return std::nullopt;
}

std::u16string ReadFontFamilyName(const std::vector<std::uint8_t>& bytes) {
  const auto table = FindFontTable(bytes, "name");
  if (!table || table->second < 6) return {};
  const std::uint64_t start = table->first;
  const std::uint32_t count = Read16(bytes, start + 2);
  const std::uint64_t storage = start + Read16(bytes, start + 4);
  // Windows typographic, Macintosh typographic, Windows family, Macintosh family.
  std::array<std::optional<std::u16string>, 4> found;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t record = start + 6 + 12ull * i;
    if (!Fits(bytes, record, 12)) break;
    const std::uint32_t platform = Read16(bytes, record);
    const std::uint32_t language = Read16(bytes, record + 4);
    const std::uint32_t nameId = Read16(bytes, record + 6);
    const std::uint32_t length = Read16(bytes, record + 8);
    const std::uint64_t at = storage + Read16(bytes, record + 10);
    if ((nameId != 1 && nameId != 16) || !Fits(bytes, at, length)) continue;
    int slot = -1;
    if (platform == 3 && (language == 0x0409 || language == 0)) slot = nameId == 16 ? 0 : 2;
    if (platform == 1 && language == 0) slot = nameId == 16 ? 1 : 3;
    if (slot < 0 || found[static_cast<std::size_t>(slot)]) continue;
    found[static_cast<std::size_t>(slot)] = DecodeName(bytes, at, length, platform == 3);
  }
  for (const auto& name : found) {
    if (name) return *name;
  }
  return {};
}

FontCharacterMap ReadFontCharacterMap(const std::vector<std::uint8_t>& bytes) {
  FontCharacterMap map;
  const auto table = FindFontTable(bytes, "cmap");
  if (!table || table->second < 4 || !Fits(bytes, table->first, 4)) return map;
  const std::uint64_t start = table->first;
  const std::uint32_t count = Read16(bytes, start + 2);
  int bestRank = 0;
  std::uint64_t best = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t record = start + 4 + 8ull * i;
    if (!Fits(bytes, record, 8)) break;
    const std::uint64_t subtable = start + Read32(bytes, record + 4);
    if (!Fits(bytes, subtable, 4)) continue;
    const int rank = CmapRank(Read16(bytes, record), Read16(bytes, record + 2));
    if (rank > bestRank) {
      bestRank = rank;
      best = subtable;
    }
  }
  if (bestRank == 0) return map;
  map.format = static_cast<std::uint16_t>(Read16(bytes, best));
  std::uint64_t length = map.format == 8 || map.format == 10 || map.format == 12
                             ? Read32(bytes, best + 4)
                             : Read16(bytes, best + 2);
  if (length < 4 || !Fits(bytes, best, length)) length = bytes.size() - best;
  map.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(best),
                   bytes.begin() + static_cast<std::ptrdiff_t>(best + length));
  return map;
}

bool FontCharacterMap::Contains(std::uint32_t cp) const {
  const std::vector<std::uint8_t>& b = bytes;
  switch (format) {
    case 0:
      return b.size() >= 262 && cp < 256 && b[6 + cp] != 0;
    case 4: {
      if (b.size() < 16 || cp > 0xFFFF) return false;
      const std::uint64_t segments = Map16(b, 6) / 2;
      std::uint64_t i = 0;
      while (i < segments && Map16(b, 14 + 2 * i) < cp)
        ++i;
      if (i == segments) return false;
      const std::uint32_t startCode = Map16(b, 16 + 2 * segments + 2 * i);
      if (cp < startCode) return false;
      const std::uint64_t rangeAt = 16 + 6 * segments + 2 * i;
      const std::uint32_t rangeOffset = Map16(b, rangeAt);
      if (rangeAt + 2 <= b.size() && rangeOffset != 0) {
        const std::uint64_t glyphAt = rangeAt + rangeOffset + 2ull * (cp - startCode);
        return glyphAt + 2 <= b.size() && Map16(b, glyphAt) != 0;
      }
      const std::uint32_t delta = Map16(b, 16 + 4 * segments + 2 * i);
      return ((cp + delta) & 0xFFFF) != 0;
    }
    case 6: {
      if (b.size() < 10) return false;
      const std::uint32_t first = Map16(b, 6), entries = Map16(b, 8);
      if (cp < first || cp >= first + entries) return false;
      const std::uint64_t at = 10 + 2ull * (cp - first);
      return at + 2 <= b.size() && Map16(b, at) != 0;
    }
    case 12: {
      if (b.size() < 16) return false;
      std::uint64_t low = 0, high = Read32(b, 12);
      while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        const std::uint64_t at = 16 + 12 * middle;
        if (at + 12 > b.size()) return false;
        const std::uint32_t startCode = Read32(b, at), endCode = Read32(b, at + 4);
        if (cp < startCode) {
          high = middle;
        } else if (cp > endCode) {
          low = middle + 1;
        } else {
          return static_cast<std::uint32_t>(Read32(b, at + 8) + (cp - startCode)) != 0;
        }
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace rhv::project
