#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "project/clips/color_info.h"

namespace rhv::project {

// A colour tag value with the name written for it, or one more spelling accepted for it when
// reading (the spellings FFmpeg and other tools use).
struct ColorTagSpelling {
  std::uint8_t value;
  std::string_view text;
};

// Canonical names, one per value in value order, auto first.
std::span<const ColorTagSpelling> ColorMatrixNames();
std::span<const ColorTagSpelling> ColorRangeNames();
std::span<const ColorTagSpelling> ColorTransferNames();
std::span<const ColorTagSpelling> ColorPrimariesNames();
// Further spellings read as the value they name.
std::span<const ColorTagSpelling> ColorMatrixAliases();
std::span<const ColorTagSpelling> ColorRangeAliases();
std::span<const ColorTagSpelling> ColorTransferAliases();
std::span<const ColorTagSpelling> ColorPrimariesAliases();

// The name written for a value. Only the low 8 bits count, as the record stores one byte; a
// value outside the table is "auto".
std::string_view ColorMatrixName(int value);
std::string_view ColorRangeName(int value);
std::string_view ColorTransferName(int value);
std::string_view ColorPrimariesName(int value);

inline std::string_view ColorMatrixName(ColorMatrix value) {
  return ColorMatrixName(static_cast<int>(value));
}
inline std::string_view ColorRangeName(ColorRange value) {
  return ColorRangeName(static_cast<int>(value));
}
inline std::string_view ColorTransferName(ColorTransfer value) {
  return ColorTransferName(static_cast<int>(value));
}
inline std::string_view ColorPrimariesName(ColorPrimaries value) {
  return ColorPrimariesName(static_cast<int>(value));
}

// "gamma" for exactly 1, "linear" for anything else.
std::string_view BlendSpaceName(std::uint8_t gamma);

// Accept a canonical name or an alias, compared exactly (case matters; the empty text is not
// "auto"). Anything else, a null text included, returns false and leaves out untouched; a null
// out only checks the text.
bool ParseColorMatrix(const char* text, std::uint8_t* out);
bool ParseColorRange(const char* text, std::uint8_t* out);
bool ParseColorTransfer(const char* text, std::uint8_t* out);
bool ParseColorPrimaries(const char* text, std::uint8_t* out);
// "linear" gives false and "gamma" true; there are no aliases.
bool ParseBlendSpace(const char* text, bool* out);

}  // namespace rhv::project
