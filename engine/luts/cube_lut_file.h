#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/colors/cube_lut.h"

namespace crl::color {

// The largest .cube file read. The path comes from settings and automation, so the reader
// refuses anything that could hang it or exhaust memory; a 64-point 3D table written with
// generous precision stays far below this.
inline constexpr std::uint64_t kMaxCubeLutFileBytes = std::uint64_t{64} << 20;

// Reads a .cube file (a regular file of at most kMaxCubeLutFileBytes) and parses it. On
// failure the destination keeps its contents and `error`, when given, receives one sentence.
bool LoadCubeLutFile(std::u16string_view path, CubeLut* destination, std::string* error);

// Parses .cube text into one 1D or 3D table. Errors found on a line are reported as
// "Line N: ..."; the destination is written only on success, its rows moved in.
bool ParseCubeLut(std::string_view text, CubeLut* destination, std::string* error);

}  // namespace crl::color
