#include "project/transcripts/transcript_retyping.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/time/saturating_ticks.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::project {
namespace {

using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

// Old words longer than this on either side of an unmatched middle are not aligned: the table of
// counts grows with the product of both sides.
constexpr std::size_t kMaxAlignedMiddle = 512;

bool IsRetypeSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

std::u16string_view TrimPunctuation(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTranscriptPunctuation(text[begin]))
    ++begin;
  while (end > begin && IsTranscriptPunctuation(text[end - 1]))
    --end;
  return begin == end ? text : text.substr(begin, end - begin);
}

char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

TranscriptWord SpreadWord(std::int64_t start, std::int64_t end, std::u16string text) {
  return {start, end, std::move(text), 0.0f, true};
}

// Fills the unmatched stretch between old words [oldFrom, oldTo) with tokens [tokenFrom,
// tokenTo).
void FillTokenGap(const std::vector<TranscriptWord>& old, std::size_t oldFrom, std::size_t oldTo,
                  const std::vector<std::u16string>& tokens, std::size_t tokenFrom,
                  std::size_t tokenTo, std::int64_t minLength, std::vector<TranscriptWord>& out) {
  if (tokenFrom >= tokenTo) return;
  if (tokenTo - tokenFrom == oldTo - oldFrom) {
    for (std::size_t k = 0; k < tokenTo - tokenFrom; ++k) {
      const TranscriptWord& word = old[oldFrom + k];
      out.push_back(SpreadWord(word.sourceStart, word.sourceEnd, tokens[tokenFrom + k]));
    }
    return;
  }
  std::int64_t start = 0;
  std::int64_t end = 0;
  if (oldFrom < oldTo) {
    start = old[oldFrom].sourceStart;
    end = old[oldTo - 1].sourceEnd;
  } else {
    start = oldFrom > 0 ? old[oldFrom - 1].sourceEnd : old.front().sourceStart;
    end = oldTo < old.size() ? old[oldTo].sourceStart : old.back().sourceEnd;
  }
  const std::vector<TranscriptWord> spread =
      SpreadTokensOverSpan(tokens, tokenFrom, tokenTo, start, end, minLength);
  out.insert(out.end(), spread.begin(), spread.end());
}

}  // namespace

bool IsTranscriptPunctuation(char16_t c) {
  switch (c) {
    case u'!': case u'"': case u'\'': case u'(': case u')': case u',': case u'-': case u'.':
    case u':': case u';': case u'<': case u'>': case u'?': case u'[': case u']': case u'`':
    case u'{': case u'}': case 0x00A1: case 0x00AB: case 0x00BB: case 0x00BF: case 0x2010:
    case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x2026:
    case 0x3001: case 0x3002: case 0xFF01: case 0xFF0C: case 0xFF1A: case 0xFF1B: case 0xFF1F:
      return true;
    default:
      return false;
  }
}

std::u16string TranscriptMatchKey(std::u16string_view text) {
  std::u16string key(TrimPunctuation(text));
  for (char16_t& c : key)
    c = LowerAscii(c);
  return key;
}

bool TranscriptTokensMatch(std::u16string_view a, std::u16string_view b) {
  a = TrimPunctuation(a);
  b = TrimPunctuation(b);
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return LowerAscii(x) == LowerAscii(y); });
}

std::vector<std::u16string> TokenizeRetypedText(std::u16string_view text,
                                                const std::vector<TranscriptWord>& old) {
  std::vector<std::u16string> tokens;
  std::size_t cursor = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsRetypeSpace(text[i])) {
      ++i;
      continue;
    }
    const std::u16string_view rest = text.substr(i);
    bool matched = false;
    for (std::size_t k = cursor; k < old.size(); ++k) {
      const std::u16string& whole = old[k].text;
      if (whole.empty() || !rest.starts_with(whole)) continue;
      if (whole.size() < rest.size() && !IsRetypeSpace(rest[whole.size()])) continue;
      tokens.push_back(whole);
      i += whole.size();
      cursor = k + 1;
      matched = true;
      break;
    }
    if (matched) continue;
    std::size_t end = i;
    while (end < text.size() && !IsRetypeSpace(text[end]))
      ++end;
    tokens.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return tokens;
}

std::vector<std::pair<std::size_t, std::size_t>> AlignTokenSequences(
    const std::vector<std::u16string>& oldKeys, const std::vector<std::u16string>& newKeys,
    std::size_t oldOffset, std::size_t newOffset) {
  const std::size_t n = oldKeys.size();
  const std::size_t m = newKeys.size();
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  if (n == 0 || m == 0 || n > std::numeric_limits<std::uint16_t>::max() ||
      m > std::numeric_limits<std::uint16_t>::max()) {
    return pairs;
  }
  // lengths[i * (m + 1) + j]: the longest common subsequence of old[i..] and new[j..].
  std::vector<std::uint16_t> lengths((n + 1) * (m + 1), 0);
  const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      lengths[at(i, j)] = oldKeys[i] == newKeys[j]
                              ? static_cast<std::uint16_t>(lengths[at(i + 1, j + 1)] + 1)
                              : std::max(lengths[at(i + 1, j)], lengths[at(i, j + 1)]);
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n && j < m) {
    if (oldKeys[i] == newKeys[j]) {
      pairs.emplace_back(i + oldOffset, j + newOffset);
      ++i;
      ++j;
    } else if (lengths[at(i + 1, j)] < lengths[at(i, j + 1)]) {
      ++j;
    } else {
      ++i;
    }
  }
  return pairs;
}

std::vector<TranscriptWord> SpreadTokensOverSpan(const std::vector<std::u16string>& tokens,
                                                 std::size_t from, std::size_t to,
                                                 std::int64_t start, std::int64_t end,
                                                 std::int64_t minLength) {
  std::vector<TranscriptWord> words;
  if (from >= to) return words;
  end = std::max(end, start);
  const std::size_t count = to - from;
  if (count == 1 && start < end) {
    words.push_back(SpreadWord(start, end, tokens[from]));
    return words;
  }
  std::int64_t total = 0;
  for (std::size_t k = from; k < to; ++k)
    total += TranscriptCharacterCount(tokens[k]);
  const std::int64_t span = SaturatingSub(end, start);
  const bool equal = total == 0 || static_cast<__int128>(span) <
                                       static_cast<__int128>(count) * static_cast<__int128>(minLength);
  std::int64_t cursor = start;
  for (std::size_t k = from; k < to; ++k) {
    std::int64_t wordEnd = 0;
    if (equal) {
      wordEnd = SaturatingAdd(cursor, minLength);
    } else if (k + 1 == to) {
      wordEnd = end;
    } else {
      const auto left = static_cast<std::int64_t>(to - k - 1);
      const auto share = static_cast<std::int64_t>(static_cast<__int128>(span) *
                                                   TranscriptCharacterCount(tokens[k]) / total);
      wordEnd = std::min(crl::ticks::Saturate(static_cast<__int128>(end) -
                                              static_cast<__int128>(left) * minLength),
                         SaturatingAdd(cursor, std::max(minLength, share)));
    }
    wordEnd = std::max(wordEnd, cursor);
    words.push_back(SpreadWord(cursor, wordEnd, tokens[k]));
    cursor = wordEnd;
  }
  return words;
}

std::vector<TranscriptWord> RetimeTokensOverWords(const std::vector<TranscriptWord>& old,
                                                  const std::vector<std::u16string>& tokens,
                                                  std::int64_t minLength, std::int64_t spanStart,
                                                  std::int64_t spanEnd) {
  minLength = std::max<std::int64_t>(minLength, 0);
  std::vector<TranscriptWord> out;
  if (tokens.empty()) return out;
  if (old.empty()) {
    out = SpreadTokensOverSpan(tokens, 0, tokens.size(), spanStart, std::max(spanStart, spanEnd),
                               minLength);
    NormalizeWordTimes(out);
    return out;
  }
  const std::size_t n = old.size();
  const std::size_t m = tokens.size();
  std::size_t prefix = 0;
  while (prefix < std::min(n, m) && TranscriptTokensMatch(old[prefix].text, tokens[prefix]))
    ++prefix;
  std::size_t suffix = 0;
  while (suffix < std::min(n, m) - prefix &&
         TranscriptTokensMatch(old[n - 1 - suffix].text, tokens[m - 1 - suffix])) {
    ++suffix;
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  const std::size_t oldMiddle = n - suffix - prefix;
  const std::size_t newMiddle = m - suffix - prefix;
  if (oldMiddle <= kMaxAlignedMiddle && newMiddle <= kMaxAlignedMiddle) {
    std::vector<std::u16string> oldKeys;
    std::vector<std::u16string> newKeys;
    for (std::size_t k = prefix; k < n - suffix; ++k)
      oldKeys.push_back(TranscriptMatchKey(old[k].text));
    for (std::size_t k = prefix; k < m - suffix; ++k)
      newKeys.push_back(TranscriptMatchKey(tokens[k]));
    pairs = AlignTokenSequences(oldKeys, newKeys, prefix, prefix);
  }
  const auto keepWith = [&out](const TranscriptWord& word, const std::u16string& text) {
    out.push_back(word);
    out.back().text = text;
  };
  for (std::size_t k = 0; k < prefix; ++k)
    keepWith(old[k], tokens[k]);
  std::size_t oldAt = prefix;
  std::size_t newAt = prefix;
  for (const auto& [oldIndex, newIndex] : pairs) {
    FillTokenGap(old, oldAt, oldIndex, tokens, newAt, newIndex, minLength, out);
    keepWith(old[oldIndex], tokens[newIndex]);
    oldAt = oldIndex + 1;
    newAt = newIndex + 1;
  }
  FillTokenGap(old, oldAt, n - suffix, tokens, newAt, m - suffix, minLength, out);
  for (std::size_t k = 0; k < suffix; ++k)
    keepWith(old[n - suffix + k], tokens[m - suffix + k]);
  NormalizeWordTimes(out);
  return out;
}

std::vector<TranscriptWord> ApplyTextToWords(const std::vector<TranscriptWord>& words,
                                             std::u16string_view text, std::int64_t minLength,
                                             std::int64_t spanStart, std::int64_t spanEnd) {
  return RetimeTokensOverWords(words, TokenizeRetypedText(text, words), minLength, spanStart,
                               spanEnd);
}

}  // namespace rhv::project
