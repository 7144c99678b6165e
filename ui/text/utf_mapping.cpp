#include "ui/text/utf_mapping.h"

#include <algorithm>

namespace crl::ui {

Utf8Text ToUtf8Mapped(std::u16string_view text) {
  Utf8Text out;
  out.bytes.reserve(text.size());
  out.byteOffsets.resize(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    out.byteOffsets[i] = static_cast<uint32_t>(out.bytes.size());
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      out.byteOffsets[i + 1] = out.byteOffsets[i];
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.bytes.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.bytes.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.bytes.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.bytes.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.bytes.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  out.byteOffsets[text.size()] = static_cast<uint32_t>(out.bytes.size());
  return out;
}

uint32_t Utf16IndexOfByte(const Utf8Text& text, uint32_t byte) {
  const auto& offs = text.byteOffsets;
  // The last unit whose offset is at or before the byte; for a pair, its first unit.
  auto it = std::upper_bound(offs.begin(), offs.end(), byte);
  if (it == offs.begin()) return 0;
  size_t i = static_cast<size_t>(it - offs.begin()) - 1;
  while (i > 0 && offs[i - 1] == offs[i])
    --i;
  return static_cast<uint32_t>(i);
}

}  // namespace crl::ui
