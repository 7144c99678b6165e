#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crl::ui {

// UTF-16 text as the UTF-8 bytes Pango takes, with the byte offset of every code unit so that
// positions can be mapped both ways. Unpaired surrogates become U+FFFD (three bytes), so the
// bytes are always valid UTF-8.
struct Utf8Text {
  std::string bytes;
  // byteOffsets[i] is the offset of code unit i; one extra entry holds the total length. The
  // second unit of a surrogate pair shares the offset of its first.
  std::vector<uint32_t> byteOffsets;
};

Utf8Text ToUtf8Mapped(std::u16string_view text);
// The code unit that starts at or contains byte offset `byte` (the unit count past the end).
uint32_t Utf16IndexOfByte(const Utf8Text& text, uint32_t byte);

}  // namespace crl::ui
