#pragma once

#include <cstdint>
#include <string_view>

namespace rhv::media {

// rgb(128, 128, 128): what any colour text that cannot be read becomes.
inline constexpr std::uint32_t kSvgGrey = 128u | (128u << 8) | (128u << 16);

// A colour without alpha: "#rrggbb", "#rgb", "rgb(…)" with integers or percentages, or one of
// the 147 SVG colour keywords (case-sensitive); anything else is grey.
std::uint32_t ParseSvgColor(std::string_view text);

// The number of colour keywords known, for tests.
std::size_t SvgColorKeywordCount();

}  // namespace rhv::media
