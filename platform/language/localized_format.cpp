#include "platform/language/localized_format.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "platform/language/translate.h"
#include "platform/text/char_class.h"
#include "platform/text/text_scan.h"

namespace crl::platform {
namespace {

std::u16string FillPlaceholders(std::u16string_view pattern,
                                std::span<const std::u16string_view> arguments) {
  std::u16string result;
  result.reserve(pattern.size());
  const size_t count = arguments.size();
  size_t i = 0;
  while (i < pattern.size()) {
    const char16_t unit = pattern[i];
    if (unit != u'{') {
      result += unit;
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t value = 0;
    bool anyDigit = false;
    for (; j < pattern.size() && text_scan::IsAsciiDigit(pattern[j]); ++j) {
      anyDigit = true;
      // Stops growing at the argument count, so no run of digits can overflow it.
      if (value < count) value = std::min(value * 10 + (pattern[j] - u'0'), count);
    }
    if (anyDigit && j < pattern.size() && pattern[j] == u'}' && value < count) {
      result += arguments[value];
      i = j + 1;
    } else {
      result += u'{';
      ++i;
    }
  }
  return result;
}

bool IsWordUnit(char16_t unit) {
  return unit == u'_' || IsLetterOrDigitUnit(unit);
}

std::u16string DecimalText(uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::u16string(digits, end);
}

// The longest term that matches at pos as a whole word; the earlier one of equal length.
const std::u16string* TermAt(std::u16string_view text, size_t pos,
                             const std::vector<std::u16string>& terms) {
  const std::u16string* best = nullptr;
  for (const std::u16string& term : terms) {
    if (term.empty() || term.size() > text.size() - pos) continue;
    if (best != nullptr && term.size() <= best->size()) continue;
    if (text.compare(pos, term.size(), term) != 0) continue;
    if (IsWordUnit(term.front()) && pos > 0 && IsWordUnit(text[pos - 1])) continue;
    const size_t after = pos + term.size();
    if (IsWordUnit(term.back()) && after < text.size() && IsWordUnit(text[after])) continue;
    best = &term;
  }
  return best;
}

}  // namespace

std::u16string FormatLocalized(std::u16string_view format,
                               std::initializer_list<std::u16string_view> arguments) {
  return FillPlaceholders(Translate(format), std::span(arguments.begin(), arguments.size()));
}

std::u16string FormatLocalized(std::u16string_view format,
                               const std::vector<std::u16string_view>& arguments) {
  return FillPlaceholders(Translate(format), arguments);
}

std::u16string FormatCount(uint64_t count, std::u16string_view singular,
                           std::u16string_view plural) {
  const std::u16string digits = DecimalText(count);
  return FormatLocalized(count == 1 ? singular : plural, {std::u16string_view(digits)});
}

std::u16string TranslateKeepingTerms(std::u16string_view text,
                                     const std::vector<std::u16string>& terms) {
  if (text.empty()) return {};
  std::u16string pattern;
  std::vector<std::u16string_view> matched;
  size_t pos = 0;
  while (pos < text.size()) {
    const std::u16string* term = TermAt(text, pos, terms);
    if (term == nullptr) {
      pattern += text[pos];
      ++pos;
      continue;
    }
    const auto known = std::find(matched.begin(), matched.end(), std::u16string_view(*term));
    const size_t index = static_cast<size_t>(known - matched.begin());
    if (known == matched.end()) matched.emplace_back(*term);
    pattern += u'{';
    pattern += DecimalText(index);
    pattern += u'}';
    pos += term->size();
  }
  if (matched.empty()) return Translate(text);
  return FormatLocalized(pattern, matched);
}

}  // namespace crl::platform
