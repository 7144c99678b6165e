#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::project {

// Score images are mostly long runs of equal bytes, so they are stored as pairs (the byte,
// then the run length as unsigned LEB128) written in standard Base64.
std::string EncodeScoreText(std::span<const std::uint8_t> bytes);

// Reads outside data: the text must give exactly expectedCount bytes. Fails on invalid
// Base64, a run length of 0 or longer than nine bytes, an unfinished pair, a run past the
// expected count, or a short total. Never holds more than the expected count plus a small
// fixed buffer, whatever the text claims. On failure `out` is left unchanged.
bool DecodeScoreText(std::string_view text, std::size_t expectedCount,
                     std::vector<std::uint8_t>& out);

}  // namespace rhv::project
