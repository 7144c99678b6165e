#include "platform/text/text_scan.h"

#include "platform/text/char_class.h"

namespace crl::platform::text_scan {

std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  while (!text.empty() && platform::IsWhiteSpaceUnit(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && platform::IsWhiteSpaceUnit(text.back()))
    text.remove_suffix(1);
  return text;
}

bool IsAsciiDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

std::optional<int64_t> ParseDigits(std::u16string_view text, int64_t limit) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char16_t unit : text) {
    if (!IsAsciiDigit(unit)) return std::nullopt;
    const int64_t digit = unit - u'0';
    if (digit > limit || value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace crl::platform::text_scan
