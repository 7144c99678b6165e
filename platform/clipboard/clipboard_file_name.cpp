#include "platform/clipboard/clipboard_file_name.h"

#include <cstddef>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr std::size_t kMaximumNameBytes = 255;
// Longer "extensions" are more likely part of the name than a type, and are cut like the rest.
constexpr std::size_t kMaximumKeptExtensionBytes = 16;

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The text is valid UTF-8 (it comes from NarrowText), so C1 controls are exactly the two-byte
// sequences C2 80 to C2 9F.
std::string ReplaceControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out.push_back('_');
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out.push_back('_');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The longest prefix of at most `limit` bytes that ends at a character boundary.
std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && IsContinuationByte(text[cut]))
    --cut;
  return text.substr(0, cut);
}

std::string CapLength(const std::string& name) {
  if (name.size() <= kMaximumNameBytes) return name;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaximumKeptExtensionBytes) {
    return std::string(CutAtCharacterBoundary(name, kMaximumNameBytes));
  }
  const std::string_view extension = std::string_view(name).substr(dot);
  std::string capped(CutAtCharacterBoundary(std::string_view(name).substr(0, dot),
                                            kMaximumNameBytes - extension.size()));
  capped += extension;
  return capped;
}

}  // namespace

std::u16string SafeClipboardFileName(std::u16string_view name) {
  const std::string utf8 = NarrowText(name);
  const std::string_view lastPart = std::string_view(utf8).substr(utf8.rfind('/') + 1);
  const std::string safe = CapLength(ReplaceControlCharacters(lastPart));
  if (safe.empty() || safe == "." || safe == "..") return std::u16string(kNeutralClipboardFileName);
  return WidenText(safe);
}

}  // namespace crl::platform
