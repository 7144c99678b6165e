#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rhv::media {

enum SvgUnit : std::uint8_t {
  kSvgUnitUser = 0,
  kSvgUnitPx = 1,
  kSvgUnitPt = 2,
  kSvgUnitPc = 3,
  kSvgUnitMm = 4,
  kSvgUnitCm = 5,
  kSvgUnitIn = 6,
  kSvgUnitPercent = 7,
  kSvgUnitEm = 8,
  kSvgUnitEx = 9,
};

struct SvgLength {
  float value = 0.0f;
  SvgUnit unit = kSvgUnitUser;
};

// "+", "-", "." or a digit.
bool StartsSvgNumber(char c);

// Reads one number at the start of `text` (sign, digits, "." and digits, an exponent whose "e"
// is not followed by "m" or "x") and returns how many characters it took. At most 63 of them are
// kept, and the kept text is converted as a whole, so long digit runs lose precision rather than
// overflow. Without digits the value is 0.
std::size_t ReadSvgNumber(std::string_view text, double& value);

// The number at the start of `text`, as a 32-bit float.
float LeadingSvgNumber(std::string_view text);

// Recognised by the first one or two characters; anything else is user units.
SvgUnit ParseSvgUnit(std::string_view text);

// A number followed directly by a unit suffix.
SvgLength LeadingSvgLength(std::string_view text);

// Converts to output pixels; percentages are `origin` plus a share of `reference`.
float SvgLengthToPixels(SvgLength length, float origin, float reference, float dpi,
                        float fontSize);

}  // namespace rhv::media
