#pragma once

#include <string_view>

namespace crl::platform::testing {

// A small pattern language for lines of generated text (std::regex is slow under the sanitizers
// and trips GCC's uninitialised-value warnings): '*' matches any run of characters, possibly
// empty; '#' one or more decimal digits; '%' one or more upper-case hexadecimal digits; '~' one
// or more lower-case hexadecimal digits; '\' makes the next character plain. Every other
// character matches itself. The whole text must match.
inline bool MatchesPattern(std::string_view text, std::string_view pattern) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isUpperHex = [&](char c) { return isDigit(c) || (c >= 'A' && c <= 'F'); };
  const auto isLowerHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); };
  if (pattern.empty()) return text.empty();
  const char head = pattern.front();
  const std::string_view rest = pattern.substr(1);
  if (head == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (MatchesPattern(text.substr(skip), rest)) return true;
    }
    return false;
  }
  if (head == '#' || head == '%' || head == '~') {
    const auto inClass = [&](char c) {
      return head == '#' ? isDigit(c) : head == '%' ? isUpperHex(c) : isLowerHex(c);
    };
    for (std::size_t n = 1; n <= text.size() && inClass(text[n - 1]); ++n) {
      if (MatchesPattern(text.substr(n), rest)) return true;
    }
    return false;
  }
  if (head == '\\' && !rest.empty()) {
    return !text.empty() && text.front() == rest.front() &&
           MatchesPattern(text.substr(1), rest.substr(1));
  }
  return !text.empty() && text.front() == head && MatchesPattern(text.substr(1), rest);
}

// Whether any line of the text (split at line feeds) matches the pattern.
inline bool HasLineMatching(std::string_view text, std::string_view pattern) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (MatchesPattern(text.substr(start, end - start), pattern)) return true;
    if (end == text.size()) break;
    start = end + 1;
  }
  return false;
}

}  // namespace crl::platform::testing
