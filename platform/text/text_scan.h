#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Small readers shared by the colour and timecode parsers.
namespace crl::platform::text_scan {

// Without the Unicode white space at either end.
std::u16string_view TrimWhiteSpace(std::u16string_view text);

bool IsAsciiDigit(char16_t unit);

// One or more ASCII digits and nothing else, as a value no larger than the limit.
std::optional<int64_t> ParseDigits(std::u16string_view text, int64_t limit);

}  // namespace crl::platform::text_scan
