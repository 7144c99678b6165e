#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::media {

// The strict readers of SMIL attribute texts (`animate` and `set`). Each accepts exactly its
// form and answers only whether it did; list readers keep what they appended before a failure.

inline constexpr std::size_t kMaxSmilListEntries = 4096;
inline constexpr std::int64_t kSmilTicksPerSecond = 254016000000;

// Values of one attribute sharing one unit ("" for none), never converted.
struct SmilValues {
  std::vector<double> values;
  std::string unit;
};

using SmilKeySpline = std::array<double, 4>;  // x1, y1, x2, y2

// An optional "-", digits with optional fraction and exponent; finite. Advances `view` past it.
bool ParseSvgNumber(std::string_view& view, double& value);

// Trimmed: an optional "+", a number, optional white space and at most one unit of "px", "%",
// "em", "ex", "in", "cm", "mm", "pt", "pc" (case-sensitive).
bool ParseSvgLength(std::string_view text, double& value, std::string& unit);

// One length appended; its unit must match the values already held.
bool ParseSvgValue(SmilValues& values, std::string_view text);

// Entries split at ";" (at most 4096, none empty), each read as one value.
bool ParseSvgValueList(std::string_view text, SmilValues& values);

// Entries split at ";" (at most 4096), each a number from 0 to 1 not below the one before.
bool ParseSvgKeyTimes(std::string_view text, std::vector<double>& keyTimes);

// Four numbers from 0 to 1 separated by white space or ",".
bool ParseSvgKeySpline(std::vector<SmilKeySpline>& splines, std::string_view text);

// A clock value ("[[h:]mm:]ss[.f]" or a count with "h", "min", "s" or "ms") in ticks, rounded
// half away from zero; it must fit in 64 bits.
bool ParseSvgClockValue(std::string_view text, std::int64_t& ticks);

}  // namespace rhv::media
