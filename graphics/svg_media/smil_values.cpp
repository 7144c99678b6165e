#include "graphics/svg_media/smil_values.h"

#include <charconv>
#include <cmath>

namespace rhv::media {

namespace {

bool IsSmilSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsSmilDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimSmil(std::string_view text) {
  while (!text.empty() && IsSmilSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSmilSpace(text.back())) text.remove_suffix(1);
  return text;
}

void SkipSmilSpace(std::string_view& view) {
  while (!view.empty() && IsSmilSpace(view.front())) view.remove_prefix(1);
}

void SkipOnePlus(std::string_view& view) {
  if (view.starts_with('+')) view.remove_prefix(1);
}

// Calls `entry` on each ";"-separated part of the text, trimmed; at most 4096 parts.
template <typename Entry>
bool ForEachSmilEntry(std::string_view text, Entry&& entry) {
  std::size_t count = 0;
  while (true) {
    const std::size_t cut = text.find(';');
    if (++count > kMaxSmilListEntries) return false;
    if (!entry(TrimSmil(text.substr(0, cut)))) return false;
    if (cut == std::string_view::npos) return true;
    text.remove_prefix(cut + 1);
  }
}

// A number that starts the text (one "+" allowed), in 0..1.
bool ParseSmilUnitNumber(std::string_view& view, double& value) {
  SkipOnePlus(view);
  return ParseSvgNumber(view, value) && value >= 0.0 && value <= 1.0;
}

bool TwoDigits(std::string_view text, int& value) {
  if (text.size() != 2 || !IsSmilDigit(text[0]) || !IsSmilDigit(text[1])) return false;
  value = (text[0] - '0') * 10 + (text[1] - '0');
  return true;
}

bool ClockSeconds(std::string_view text, double& seconds) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string_view fields[3];
  std::size_t count = 0;
  while (true) {
    if (count == 3) return false;
    const std::size_t colon = text.find(':');
    fields[count++] = text.substr(0, colon);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  if (count < 2) return false;
  double hours = 0.0;
  if (count == 3) {
    if (fields[0].empty()) return false;
    for (const char c : fields[0]) {
      if (!IsSmilDigit(c)) return false;
    }
    const auto [end, error] =
        std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), hours);
    (void)end;
    // Too many digits for a double are too many hours for 64-bit ticks too.
    if (error != std::errc()) return false;
  }
  int minutes = 0;
  if (!TwoDigits(fields[count - 2], minutes) || minutes >= 60) return false;
  std::string_view secondsField = fields[count - 1];
  int whole = 0;
  if (!TwoDigits(secondsField.substr(0, 2), whole) || whole >= 60) return false;
  double fraction = 0.0;
  if (secondsField.size() > 2) {
    const std::string_view digits = secondsField.substr(3);
    if (secondsField[2] != '.' || digits.empty()) return false;
    for (const char c : digits) {
      if (!IsSmilDigit(c)) return false;
    }
    const std::string_view decimal = secondsField.substr(2);
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), fraction);
  }
  seconds = hours * 3600.0 + minutes * 60.0 + whole + fraction;
  if (negative) seconds = -seconds;
  return true;
}

bool CountSeconds(std::string_view text, double& seconds) {
  SkipOnePlus(text);
  double value = 0.0;
  if (!ParseSvgNumber(text, value)) return false;
  SkipSmilSpace(text);
  struct Unit {
    std::string_view name;
    double seconds;
  };
  constexpr Unit kUnits[] = {{"ms", 0.001}, {"min", 60.0}, {"h", 3600.0}, {"s", 1.0}};
  double scale = 1.0;
  for (const Unit& unit : kUnits) {
    if (text.starts_with(unit.name)) {
      scale = unit.seconds;
      text.remove_prefix(unit.name.size());
      break;
    }
  }
  if (!text.empty()) return false;
  seconds = value * scale;
  return true;
}

}  // namespace

bool ParseSvgNumber(std::string_view& view, double& value) {
  if (view.empty() || view.front() == '+' || IsSmilSpace(view.front())) return false;
  double parsed = 0.0;
  const auto [end, error] =
      std::from_chars(view.data(), view.data() + view.size(), parsed, std::chars_format::general);
  if (error != std::errc() || !std::isfinite(parsed)) return false;
  value = parsed;
  view.remove_prefix(static_cast<std::size_t>(end - view.data()));
  return true;
}

bool ParseSvgLength(std::string_view text, double& value, std::string& unit) {
  text = TrimSmil(text);
  if (text.empty()) return false;
  SkipOnePlus(text);
  if (!ParseSvgNumber(text, value)) return false;
  SkipSmilSpace(text);
  constexpr std::string_view kUnits[] = {"px", "%", "em", "ex", "in", "cm", "mm", "pt", "pc"};
  std::string_view found;
  for (const std::string_view candidate : kUnits) {
    if (text.starts_with(candidate)) {
      found = candidate;
      break;
    }
  }
  text.remove_prefix(found.size());
  if (!TrimSmil(text).empty()) return false;
  unit = std::string(found);
  return true;
}

bool ParseSvgValue(SmilValues& values, std::string_view text) {
  double value = 0.0;
  std::string unit;
  if (!ParseSvgLength(text, value, unit)) return false;
  if (!values.values.empty() && unit != values.unit) return false;
  values.values.push_back(value);
  values.unit = std::move(unit);
  return true;
}

bool ParseSvgValueList(std::string_view text, SmilValues& values) {
  return ForEachSmilEntry(text, [&](std::string_view entry) {
    return !entry.empty() && ParseSvgValue(values, entry);
  });
}

bool ParseSvgKeyTimes(std::string_view text, std::vector<double>& keyTimes) {
  return ForEachSmilEntry(text, [&](std::string_view entry) {
    double value = 0.0;
    if (!ParseSmilUnitNumber(entry, value) || !entry.empty()) return false;
    if (!keyTimes.empty() && value < keyTimes.back()) return false;
    keyTimes.push_back(value);
    return true;
  });
}

bool ParseSvgKeySpline(std::vector<SmilKeySpline>& splines, std::string_view text) {
  SmilKeySpline spline{};
  for (std::size_t i = 0; i < spline.size(); ++i) {
    SkipSmilSpace(text);
    if (i > 0 && text.starts_with(',')) {
      text.remove_prefix(1);
      SkipSmilSpace(text);
    }
    if (!ParseSmilUnitNumber(text, spline[i])) return false;
    if (i < 3 && (text.empty() || (text.front() != ',' && !IsSmilSpace(text.front())))) {
      return false;
    }
  }
  if (!TrimSmil(text).empty()) return false;
  splines.push_back(spline);
  return true;
}

bool ParseSvgClockValue(std::string_view text, std::int64_t& ticks) {
  text = TrimSmil(text);
  if (text.empty()) return false;
  double seconds = 0.0;
  const bool read = text.find(':') != std::string_view::npos ? ClockSeconds(text, seconds)
                                                             : CountSeconds(text, seconds);
  if (!read) return false;
  const double product = seconds * static_cast<double>(kSmilTicksPerSecond);
  const double rounded = product >= 0.0 ? std::floor(product + 0.5) : std::ceil(product - 0.5);
  // 2^63 is exact in double; the range is open at both ends.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(rounded) || !(rounded > -kLimit) || !(rounded < kLimit)) return false;
  ticks = static_cast<std::int64_t>(rounded);
  return true;
}

}  // namespace rhv::media
