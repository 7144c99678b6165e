#include "media/probe/font_file.h"

#include <cstring>
#include <fstream>

#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

constexpr std::uint64_t kLargestFontFile = 33554432;

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (crl::platform::LowerCaseUnit(a[i]) != crl::platform::LowerCaseUnit(b[i])) return false;
  }
  return true;
}

}  // namespace

void FontFileInfo::AddFamily(std::u16string name) {
  if (name.empty()) return;
  for (const std::u16string& existing : families) {
    if (SameIgnoringCase(existing, name)) return;
  }
  families.push_back(std::move(name));
}

std::vector<std::uint8_t> ReadFontFileBytes(std::u16string_view path, std::string& error) {
  std::ifstream in(crl::platform::NarrowText(path), std::ios::binary);
  if (!in) {
    error = "The font file could not be opened.";
    return {};
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) {
    error = "The font file is empty.";
    return {};
  }
  if (static_cast<std::uint64_t>(size) > kLargestFontFile) {
    error = "The font file is larger than RHV will read.";
    return {};
  }
  std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (in.gcount() != size) {
    error = "The font file could not be read.";
    return {};
  }
  return bytes;
}

bool ReadFontFaceName(const std::uint8_t* bytes, std::size_t size, std::size_t face,
                      FontFileInfo& info) {
  if (size < 12 || face > size - 12) return !info.families.empty();
  const std::uint32_t version = Be32(bytes + face);
  if (version != 0x00010000 && std::memcmp(bytes + face, "OTTO", 4) != 0 &&
      std::memcmp(bytes + face, "true", 4) != 0) {
    return !info.families.empty();
  }
  const std::size_t tables = Be16(bytes + face + 4);
  if (tables < 1 || tables > 128 || 16 * tables > size || face + 12 > size - 16 * tables) {
    return !info.families.empty();
  }
  std::size_t nameOffset = 0;
  std::size_t nameLength = 0;
  bool found = false;
  for (std::size_t i = 0; i < tables && !found; ++i) {
    const std::uint8_t* record = bytes + face + 12 + 16 * i;
    if (std::memcmp(record, "name", 4) == 0) {
      nameOffset = Be32(record + 8);
      nameLength = Be32(record + 12);
      found = true;
    }
  }
  if (!found || nameLength < 6 || nameLength > size || nameOffset > size - nameLength) {
    return !info.families.empty();
  }
  const std::uint8_t* table = bytes + nameOffset;
  const std::size_t count = Be16(table + 2);
  const std::size_t storage = Be16(table + 4);
  if (count < 1 || count > 256 || 6 + 12 * count > nameLength) return !info.families.empty();
  std::u16string typographic, family, full;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = table + 6 + 12 * i;
    const std::uint16_t platform = Be16(record);
    const std::uint16_t encoding = Be16(record + 2);
    const std::uint16_t language = Be16(record + 4);
    const std::uint16_t nameId = Be16(record + 6);
    const std::size_t length = Be16(record + 8);
    const std::size_t offset = Be16(record + 10);
    if (nameId != 1 && nameId != 4 && nameId != 16) continue;
    if (length > nameLength || storage + offset > nameLength - length) continue;
    const std::uint8_t* text = table + storage + offset;
    std::u16string decoded;
    if (platform == 0 || platform == 3) {
      if (length < 2 || length % 2 != 0) continue;
      for (std::size_t k = 0; k + 1 < length; k += 2) {
        const char16_t unit = Be16(text + k);
        if (unit != 0) decoded.push_back(unit);
      }
    } else if (platform == 1 && encoding == 0) {
      for (std::size_t k = 0; k < length; ++k) {
        if (text[k] != 0) decoded.push_back(text[k]);
      }
    } else {
      continue;
    }
    if (decoded.empty()) continue;
    const bool preferred = platform == 0 || (platform == 3 && language == 0x0409);
    std::u16string& slot = nameId == 16 ? typographic : nameId == 1 ? family : full;
    if (slot.empty() || preferred) slot = std::move(decoded);
  }
  const std::u16string& chosen = !typographic.empty() ? typographic : !family.empty() ? family : full;
  if (!chosen.empty()) info.AddFamily(chosen);
  return !info.families.empty();
}

FontFileInfo InspectFontFile(std::u16string_view path) {
  FontFileInfo info;
  const std::vector<std::uint8_t> bytes = ReadFontFileBytes(path, info.error);
  if (bytes.empty()) return info;
  const std::size_t size = bytes.size();
  if (size < 12) {
    info.error = "The file is not a font RHV can read.";
    return info;
  }
  if (std::memcmp(bytes.data(), "ttcf", 4) == 0) {
    const std::uint32_t count = Be32(bytes.data() + 8);
    if (count == 0 || count > 64) {
      info.error = "The font collection names more faces than RHV will read.";
      return info;
    }
    if (12 + 4 * std::uint64_t{count} > size) {
      info.error = "The font collection header is truncated.";
      return info;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      ReadFontFaceName(bytes.data(), size, Be32(bytes.data() + 12 + 4 * i), info);
    }
  } else {
    ReadFontFaceName(bytes.data(), size, 0, info);
  }
  if (info.families.empty()) {
    info.error = "The file is not a TrueType or OpenType font RHV can read.";
  }
  return info;
}

}  // namespace rhv::media
