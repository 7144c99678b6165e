#include "export/captions/subrip_time.h"

#include <charconv>
#include <limits>

#include "platform/time/rational.h"

namespace rhv::exporting {
namespace {

constexpr int64_t kLargestMilliseconds = std::numeric_limits<int64_t>::max() / kTicksPerMillisecond;

// One or more ASCII digits whose value fits a signed 32-bit integer (leading zeros allowed).
bool ReadField(std::string_view digits, int64_t* value) {
  if (digits.empty()) return false;
  int64_t result = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
    if (result > std::numeric_limits<int32_t>::max()) return false;
  }
  *value = result;
  return true;
}

void AppendPadded(std::string& out, int64_t value, int width) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  for (auto length = result.ptr - digits; length < width; ++length)
    out.push_back('0');
  out.append(digits, result.ptr);
}

}  // namespace

bool IsSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrTab(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string FormatSubRipTime(int64_t tick) {
  if (tick < 1) tick = 0;
  // Split at whole seconds so that neither product leaves 64 bits.
  const int64_t milliseconds = (tick % crl::kTicksPerSecond) * 1000 / crl::kTicksPerSecond +
                               (tick / crl::kTicksPerSecond) * 1000;
  std::string out;
  out.reserve(16);
  AppendPadded(out, milliseconds / 3600000, 2);
  out.push_back(':');
  AppendPadded(out, milliseconds / 60000 % 60, 2);
  out.push_back(':');
  AppendPadded(out, milliseconds / 1000 % 60, 2);
  out.push_back(',');
  AppendPadded(out, milliseconds % 1000, 3);
  return out;
}

bool ParseSubRipTime(std::string_view text, int64_t* tick) {
  text = TrimSpacesAndTabs(text);
  if (text.size() < 10) return false;
  const std::size_t firstColon = text.find(':');
  if (firstColon == std::string_view::npos) return false;
  const std::size_t secondColon = text.find(':', firstColon + 1);
  if (secondColon == std::string_view::npos) return false;
  const std::size_t separator = text.find_first_of(",.", secondColon + 1);
  if (separator == std::string_view::npos) return false;
  std::string_view fraction = text.substr(separator + 1);
  fraction = fraction.substr(0, fraction.find_first_of(" \t"));

  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  int64_t fractionValue = 0;
  if (!ReadField(text.substr(0, firstColon), &hours) ||
      !ReadField(text.substr(firstColon + 1, secondColon - firstColon - 1), &minutes) ||
      !ReadField(text.substr(secondColon + 1, separator - secondColon - 1), &seconds) ||
      fraction.size() > 3 || !ReadField(fraction, &fractionValue)) {
    return false;
  }
  if (minutes > 59 || seconds > 59) return false;
  static constexpr int64_t kFractionScale[4] = {0, 100, 10, 1};
  const int64_t milliseconds = (hours * 3600 + minutes * 60 + seconds) * 1000 +
                               fractionValue * kFractionScale[fraction.size()];
  if (milliseconds > kLargestMilliseconds) return false;
  if (tick != nullptr) *tick = milliseconds * kTicksPerMillisecond;
  return true;
}

bool ReadSubRipTimingLine(std::string_view line, int64_t* start, int64_t* end) {
  line = TrimSpacesAndTabs(line);
  if (line.size() < 3) return false;
  const std::size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return false;
  int64_t startTick = 0;
  int64_t endTick = 0;
  if (!ParseSubRipTime(line.substr(0, arrow), &startTick) ||
      !ParseSubRipTime(line.substr(arrow + 3), &endTick) || endTick <= startTick) {
    return false;
  }
  if (start != nullptr) *start = startTick;
  if (end != nullptr) *end = endTick;
  return true;
}

}  // namespace rhv::exporting
