#include "graphics/svg/svg_numbers.h"

#include <charconv>
#include <limits>
#include <string>

namespace rhv::media {

namespace {

constexpr std::size_t kMaxKeptNumberChars = 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Converts the kept characters; a result beyond double range becomes infinity or 0 by the sign
// of its exponent, which later steps drop or clamp.
double ConvertKeptNumber(std::string_view kept) {
  if (!kept.empty() && kept.front() == '+') kept.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
  (void)end;
  if (error == std::errc::invalid_argument) return 0.0;
  if (error == std::errc::result_out_of_range) {
    const bool negative = !kept.empty() && kept.front() == '-';
    const bool tiny = kept.find("e-") != std::string_view::npos ||
                      kept.find("E-") != std::string_view::npos;
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  return value;
}

}  // namespace

bool StartsSvgNumber(char c) { return c == '+' || c == '-' || c == '.' || IsDigit(c); }

std::size_t ReadSvgNumber(std::string_view text, double& value) {
  std::string kept;
  std::size_t at = 0;
  const auto take = [&] {
    if (kept.size() < kMaxKeptNumberChars) kept.push_back(text[at]);
    ++at;
  };
  const auto takeDigits = [&] {
    while (at < text.size() && IsDigit(text[at])) take();
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) take();
  takeDigits();
  if (at < text.size() && text[at] == '.') {
    take();
    takeDigits();
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (next != 'm' && next != 'x') {
      take();
      if (at < text.size() && (text[at] == '+' || text[at] == '-')) take();
      takeDigits();
    }
  }
  value = ConvertKeptNumber(kept);
  return at;
}

float LeadingSvgNumber(std::string_view text) {
  double value = 0.0;
  ReadSvgNumber(text, value);
  return static_cast<float>(value);
}

SvgUnit ParseSvgUnit(std::string_view text) {
  if (text.starts_with('%')) return kSvgUnitPercent;
  struct Suffix {
    std::string_view text;
    SvgUnit unit;
  };
  constexpr Suffix kSuffixes[] = {
      {"px", kSvgUnitPx}, {"pt", kSvgUnitPt}, {"pc", kSvgUnitPc},
      {"mm", kSvgUnitMm}, {"cm", kSvgUnitCm}, {"in", kSvgUnitIn},
      {"em", kSvgUnitEm}, {"ex", kSvgUnitEx},
  };
  for (const Suffix& suffix : kSuffixes) {
    if (text.starts_with(suffix.text)) return suffix.unit;
  }
  return kSvgUnitUser;
}

SvgLength LeadingSvgLength(std::string_view text) {
  double value = 0.0;
  const std::size_t used = ReadSvgNumber(text, value);
  return {static_cast<float>(value), ParseSvgUnit(text.substr(used))};
}

float SvgLengthToPixels(SvgLength length, float origin, float reference, float dpi,
                        float fontSize) {
  const float v = length.value;
  switch (length.unit) {
    case kSvgUnitPt: return v / 72.0f * dpi;
    case kSvgUnitPc: return v / 6.0f * dpi;
    case kSvgUnitMm: return v / 25.4f * dpi;
    case kSvgUnitCm: return v / 2.54f * dpi;
    case kSvgUnitIn: return v * dpi;
    case kSvgUnitPercent: return origin + v / 100.0f * reference;
    case kSvgUnitEm: return v * fontSize;
    case kSvgUnitEx: return v * fontSize * 0.52f;
    case kSvgUnitUser:
    case kSvgUnitPx: break;
  }
  return v;
}

}  // namespace rhv::media
