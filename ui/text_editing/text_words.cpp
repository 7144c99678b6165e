#include "ui/text_editing/text_words.h"

#include <algorithm>

#include "platform/text/char_class.h"

namespace crl::ui {
namespace {

bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u < 0xDC00;
}
bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u < 0xE000;
}
bool IsBlank(char16_t u) {
  return u == u' ' || u == u'\t';
}
// A separator of the single-line word rules other than a line feed.
bool IsRunSeparator(char16_t u) {
  return !IsWordUnit(u) && u != u'\n';
}

}  // namespace

bool IsWordUnit(char16_t unit) {
  return unit == u'_' || platform::IsLetterOrDigitUnit(unit);
}

size_t PreviousCodePoint(std::u16string_view text, size_t index) {
  index = std::min(index, text.size());
  if (index == 0) return 0;
  if (index >= 2 && IsLowSurrogate(text[index - 1]) && IsHighSurrogate(text[index - 2])) {
    return index - 2;
  }
  return index - 1;
}

size_t NextCodePoint(std::u16string_view text, size_t index) {
  if (index >= text.size()) return text.size();
  if (index + 1 < text.size() && IsHighSurrogate(text[index]) && IsLowSurrogate(text[index + 1])) {
    return index + 2;
  }
  return index + 1;
}

size_t PreviousWordBoundary(std::u16string_view text, size_t index) {
  size_t i = std::min(index, text.size());
  while (i > 0 && IsBlank(text[i - 1])) --i;
  if (i == 0) return 0;
  const char16_t before = text[i - 1];
  if (IsWordUnit(before)) {
    while (i > 0 && IsWordUnit(text[i - 1])) --i;
    return i;
  }
  if (before == u'\n') return i;
  return i - 1;
}

size_t NextWordBoundary(std::u16string_view text, size_t index) {
  size_t i = std::min(index, text.size());
  if (i == text.size()) return i;
  if (IsWordUnit(text[i])) {
    while (i < text.size() && IsWordUnit(text[i])) ++i;
  } else if (text[i] != u'\n') {
    ++i;
  }
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

std::pair<size_t, size_t> WordRangeAt(std::u16string_view text, size_t index) {
  size_t c = std::min(index, text.size());
  if ((c == text.size() || !IsWordUnit(text[c])) && c > 0 && IsWordUnit(text[c - 1])) --c;
  if (c < text.size() && IsWordUnit(text[c])) {
    size_t start = c, end = c;
    while (start > 0 && IsWordUnit(text[start - 1])) --start;
    while (end < text.size() && IsWordUnit(text[end])) ++end;
    return {start, end};
  }
  if (c >= text.size()) return {c, c};
  size_t start = c, end = std::min(c + 1, text.size());
  while (start > 0 && IsRunSeparator(text[start - 1])) --start;
  while (end < text.size() && IsRunSeparator(text[end])) ++end;
  return {start, end};
}

size_t WordStartBefore(std::u16string_view text, size_t index) {
  size_t i = std::min(index, text.size());
  while (i > 0 && !IsWordUnit(text[i - 1])) --i;
  while (i > 0 && IsWordUnit(text[i - 1])) --i;
  return i;
}

size_t WordEndAfter(std::u16string_view text, size_t index) {
  size_t i = std::min(index, text.size());
  while (i < text.size() && !IsWordUnit(text[i])) ++i;
  while (i < text.size() && IsWordUnit(text[i])) ++i;
  return i;
}

std::u16string SingleLinePasteText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t u : text) {
    if (!IsControlUnit(u)) out.push_back(u);
  }
  return out;
}

std::u16string MultiLinePasteText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t u : text) {
    if (!IsControlUnit(u) || u == u'\n' || u == u'\t') out.push_back(u);
  }
  return out;
}

}  // namespace crl::ui
