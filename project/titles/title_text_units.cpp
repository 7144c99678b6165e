#include "project/titles/title_text_units.h"

#include "platform/text/char_class.h"

namespace rhv::project {

namespace {

constexpr char16_t kLineFeed = u'\n';

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsSpace(char16_t unit) {
  return crl::platform::IsWhiteSpaceUnit(unit);
}

std::vector<TitleTextUnit> SplitCharacters(std::u16string_view text) {
  std::vector<TitleTextUnit> units;
  units.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const bool pair =
        IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    const size_t length = pair ? 2 : 1;
    units.push_back({i, i + length});
    i += length;
  }
  return units;
}

std::vector<TitleTextUnit> SplitLines(std::u16string_view text) {
  std::vector<TitleTextUnit> units;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != kLineFeed) {
      continue;
    }
    // The line feed belongs to the line it ends.
    const size_t end = i < text.size() ? i + 1 : i;
    if (end > start) {
      units.push_back({start, end});
    }
    start = i + 1;
  }
  return units;
}

// The end of the word unit that starts at begin: the word, then spaces other than line feeds,
// then at most one line feed.
size_t WordUnitEnd(std::u16string_view text, size_t begin) {
  size_t i = begin;
  while (i < text.size() && !IsSpace(text[i])) {
    ++i;
  }
  while (i < text.size() && text[i] != kLineFeed && IsSpace(text[i])) {
    ++i;
  }
  if (i < text.size() && text[i] == kLineFeed) {
    ++i;
  }
  return i;
}

std::vector<TitleTextUnit> SplitWords(std::u16string_view text) {
  std::vector<TitleTextUnit> units;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = WordUnitEnd(text, begin);
    units.push_back({begin, end});
    begin = end;
  }
  return units;
}

std::u16string_view TrimmedView(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) {
    ++begin;
  }
  while (end > begin && IsSpace(text[end - 1])) {
    --end;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::vector<TitleTextUnit> SplitTitleUnits(std::u16string_view text, TitleUnit unit) {
  if (text.empty()) {
    return {};
  }
  switch (unit) {
    case TitleUnit::Character:
      return SplitCharacters(text);
    case TitleUnit::Line:
      return SplitLines(text);
    case TitleUnit::Word:
    default:
      return SplitWords(text);
  }
}

std::vector<std::u16string> TitleUnitTexts(std::u16string_view text, TitleUnit unit) {
  std::vector<std::u16string> texts;
  for (const TitleTextUnit& range : SplitTitleUnits(text, unit)) {
    texts.emplace_back(text.substr(range.begin, range.end - range.begin));
  }
  return texts;
}

std::vector<TitleTextUnit> FindTitleWordMatches(std::u16string_view text,
                                                std::u16string_view match) {
  if (match.empty() || match.size() > text.size()) {
    return {};
  }
  const std::u16string_view needle = TrimmedView(match);
  if (needle.empty()) {
    return {};
  }
  std::vector<TitleTextUnit> found;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = WordUnitEnd(text, begin);
    // A word unit starts with its word, so the trimmed word starts at begin unless the unit is
    // whitespace only, which trims to nothing and cannot equal the needle.
    const std::u16string_view word = TrimmedView(text.substr(begin, end - begin));
    if (TitleTextEqualsFolded(word, needle)) {
      found.push_back({begin, begin + word.size()});
    }
    begin = end;
  }
  return found;
}

std::u16string TrimTitleWhitespace(std::u16string_view text) {
  return std::u16string(TrimmedView(text));
}

char16_t FoldTitleChar(char16_t c) {
  if (c >= 0x0041 && c <= 0x005A) {
    return c + 0x20;
  }
  if (c < 0x0080) {
    return c;
  }
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) {
    return c + 0x20;
  }
  if ((c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177)) {
    return c | 1;
  }
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) {
    return (c & 1) ? c + 1 : c;
  }
  if ((c >= 0x0391 && c <= 0x03A1) || (c >= 0x03A3 && c <= 0x03AB)) {
    return c + 0x20;
  }
  if (c == 0x03C2) {
    return 0x03C3;
  }
  if (c >= 0x0410 && c <= 0x042F) {
    return c + 0x20;
  }
  if (c >= 0x0400 && c <= 0x040F) {
    return c + 0x50;
  }
  return c;
}

bool TitleTextEqualsFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldTitleChar(a[i]) != FoldTitleChar(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace rhv::project
