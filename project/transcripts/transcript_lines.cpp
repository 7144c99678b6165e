#include "project/transcripts/transcript_lines.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "platform/time/rational.h"
#include "platform/time/saturating_ticks.h"

namespace rhv::project {
namespace {

using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

constexpr double kSpeedTolerance = 1e-9;
// Beyond this many tokens a paragraph is filled greedily; the balanced table grows with rows
// times tokens.
constexpr std::size_t kMaxBalancedTokens = 256;

bool IsWordSeparator(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

std::vector<std::u16string_view> Tokens(std::u16string_view text, bool (*separator)(char16_t)) {
  std::vector<std::u16string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && separator(text[i]))
      ++i;
    const std::size_t begin = i;
    while (i < text.size() && !separator(text[i]))
      ++i;
    if (i > begin) tokens.push_back(text.substr(begin, i - begin));
  }
  return tokens;
}

bool IsArticle(std::u16string_view word) {
  std::u16string lower(word);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower == u"a" || lower == u"an" || lower == u"the";
}

double Seconds(std::int64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(crl::kTicksPerSecond);
}

// The breaks that fall between two words: word j starts a new stretch when a break b has
// start(j-1) < b <= start(j). The answer for k is the first such j after k, or the word count.
std::vector<std::size_t> NextBreaks(const std::vector<TranscriptWord>& words,
                                    const std::vector<std::int64_t>& breaks) {
  const std::size_t n = words.size();
  std::vector<std::size_t> next(n, n);
  for (std::size_t j = n; j-- > 1;) {
    const auto after = std::upper_bound(breaks.begin(), breaks.end(), words[j - 1].sourceStart);
    const bool breakBefore = after != breaks.end() && *after <= words[j].sourceStart;
    next[j - 1] = breakBefore ? j : (j < n ? next[j] : n);
  }
  return next;
}

// The end of the candidate line that starts at word c, filled under the rules up to `stretch`.
std::size_t CutOfLine(const std::vector<TranscriptWord>& words,
                      const std::vector<std::int64_t>& lengths, std::size_t c, std::size_t stretch,
                      const TranscriptRules& rules, std::int64_t maxChars) {
  const double speed = rules.charsPerSecond + kSpeedTolerance;
  std::size_t best = c + 1;
  std::int64_t bestChars = lengths[c];
  std::int64_t chars = 0;
  for (std::size_t i = c;; ++i) {
    chars += lengths[i] + (i > c ? 1 : 0);
    const std::int64_t span = SaturatingSub(words[i].sourceEnd, words[c].sourceStart);
    if (i > c) {
      if (chars > maxChars || span > rules.maxDuration) return best;
      const double rate = static_cast<double>(chars) / Seconds(std::max<std::int64_t>(1, span));
      if (rate > speed) {
        const std::int64_t bestSpan =
            SaturatingSub(words[best - 1].sourceEnd, words[c].sourceStart);
        if (bestChars == 0 ||
            (bestSpan > 0 && static_cast<double>(bestChars) / Seconds(bestSpan) <= speed))
          return best;
      }
    }
    if (i + 1 >= stretch) return stretch;
    if (!IsArticle(words[i].text)) {
      best = i + 1;
      bestChars = chars;
    }
  }
}

void ApplyMinimumDuration(std::vector<TranscriptLine>& lines, std::int64_t minDuration) {
  for (std::size_t i = lines.size(); i-- > 0;) {
    TranscriptLine& line = lines[i];
    if (SaturatingSub(line.end, line.start) >= minDuration) continue;
    std::int64_t wanted = SaturatingAdd(line.start, minDuration);
    if (i + 1 < lines.size()) {
      const TranscriptLine& next = lines[i + 1];
      wanted = std::min(wanted, std::max(next.start, SaturatingSub(next.end, minDuration)));
    }
    line.end = std::max(line.end, wanted);
  }
}

void RemoveOverlaps(std::vector<TranscriptLine>& lines) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    TranscriptLine& previous = lines[i - 1];
    TranscriptLine& line = lines[i];
    if (line.start >= previous.end) continue;
    if (previous.end < line.end) {
      line.start = previous.end;
    } else {
      previous.end = std::max(previous.start, line.start);
    }
  }
}

// --- Balanced rows ------------------------------------------------------------------------------

bool IsSpaceOrTab(char16_t c) {
  return c == u' ' || c == u'\t';
}

bool IsClosingMark(char16_t c) {
  return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'}' || c == 0x00BB ||
         c == 0x2019 || c == 0x201D;
}

// How much a row likes to end on this token: sentence ends attract a break, clause ends a little,
// an article repels it.
double EndingPenalty(std::u16string_view token) {
  if (IsArticle(token)) return 9.0;
  while (!token.empty() && IsClosingMark(token.back()))
    token.remove_suffix(1);
  if (token.empty()) return 0.0;
  switch (token.back()) {
    case u'.':
    case u'!':
    case u'?':
    case 0x2026:
    case 0x3002:
    case 0xFF01:
    case 0xFF1F:
      return -9.0;
    case u',':
    case u':':
    case u';':
    case 0x3001:
    case 0xFF0C:
    case 0xFF1A:
    case 0xFF1B:
      return -4.0;
    default:
      return 0.0;
  }
}

std::u16string JoinRow(const std::vector<std::u16string_view>& tokens, std::size_t begin,
                       std::size_t end) {
  std::u16string row;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) row += u' ';
    row += tokens[i];
  }
  return row;
}

// Row ends of a first-fit fill.
std::vector<std::size_t> FirstFitEnds(const std::vector<std::int64_t>& lengths,
                                      std::int64_t width) {
  std::vector<std::size_t> ends;
  std::int64_t row = -1;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (row >= 0 && row + 1 + lengths[i] <= width) {
      row += 1 + lengths[i];
      continue;
    }
    if (row >= 0) ends.push_back(i);
    row = lengths[i];
  }
  ends.push_back(lengths.size());
  return ends;
}

// Row ends over exactly `rows` rows with the least total cost, or the first-fit ends when no
// finite choice exists.
std::vector<std::size_t> BalancedEnds(const std::vector<std::u16string_view>& tokens,
                                      const std::vector<std::int64_t>& lengths, std::int64_t width,
                                      std::vector<std::size_t> firstFit) {
  const std::size_t count = tokens.size();
  const std::size_t rows = firstFit.size();
  if (count > kMaxBalancedTokens) return firstFit;
  std::int64_t total = 0;
  for (const std::int64_t length : lengths)
    total += length;
  const double average = static_cast<double>(total + static_cast<std::int64_t>(count) -
                                             static_cast<std::int64_t>(rows)) /
                         static_cast<double>(rows);
  std::vector<std::int64_t> prefix(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i)
    prefix[i + 1] = prefix[i] + lengths[i];
  const auto rowCost = [&](std::size_t begin, std::size_t end, bool last) {
    const auto chars = static_cast<double>(prefix[end] - prefix[begin] +
                                           static_cast<std::int64_t>(end - begin - 1));
    double cost = (chars - average) * (chars - average);
    if (chars > static_cast<double>(width)) cost += (chars - static_cast<double>(width)) * 1e6;
    if (!last) cost += EndingPenalty(tokens[end - 1]);
    return cost;
  };
  constexpr double kNone = std::numeric_limits<double>::infinity();
  // cost[r][g]: the least cost of laying tokens [g, count) into r rows; end[r][g] its first row.
  std::vector<std::vector<double>> cost(rows + 1, std::vector<double>(count + 1, kNone));
  std::vector<std::vector<std::size_t>> end(rows + 1, std::vector<std::size_t>(count + 1, 0));
  cost[0][count] = 0.0;
  for (std::size_t g = count; g-- > 0;) {
    for (std::size_t r = 1; r <= rows; ++r) {
      for (std::size_t i = g + 1; i <= count; ++i) {
        if (cost[r - 1][i] == kNone) continue;
        const double candidate = rowCost(g, i, r == 1) + cost[r - 1][i];
        if (candidate < cost[r][g]) {
          cost[r][g] = candidate;
          end[r][g] = i;
        }
      }
    }
  }
  if (cost[rows][0] == kNone) return firstFit;
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  for (std::size_t r = rows; r >= 1; --r) {
    at = end[r][at];
    ends.push_back(at);
  }
  return ends;
}

void AppendParagraphRows(std::u16string_view paragraph, std::int64_t width,
                         std::vector<std::u16string>& rows) {
  const std::vector<std::u16string_view> tokens = Tokens(paragraph, IsSpaceOrTab);
  if (tokens.empty()) return;
  std::vector<std::int64_t> lengths;
  lengths.reserve(tokens.size());
  std::int64_t joined = -1;
  for (const std::u16string_view token : tokens) {
    lengths.push_back(TranscriptCharacterCount(token));
    joined += lengths.back() + 1;
  }
  if (tokens.size() == 1 || joined <= width) {
    rows.push_back(JoinRow(tokens, 0, tokens.size()));
    return;
  }
  std::size_t begin = 0;
  for (const std::size_t end : BalancedEnds(tokens, lengths, width, FirstFitEnds(lengths, width))) {
    rows.push_back(JoinRow(tokens, begin, end));
    begin = end;
  }
}

}  // namespace

std::int64_t TranscriptCharacterCount(std::u16string_view text) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    if (low && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) continue;
    ++count;
  }
  return count;
}

std::vector<TranscriptWord> NormalizeTranscriptWords(const std::vector<TranscriptWord>& words) {
  std::vector<TranscriptWord> result;
  result.reserve(words.size());
  for (const TranscriptWord& word : words) {
    const std::vector<std::u16string_view> tokens = Tokens(word.text, IsWordSeparator);
    if (tokens.size() <= 1) {
      result.push_back(word);
      if (tokens.size() == 1) result.back().text = std::u16string(tokens[0]);
      continue;
    }
    const std::int64_t span =
        std::max<std::int64_t>(0, SaturatingSub(word.sourceEnd, word.sourceStart));
    std::int64_t total = 0;
    for (const std::u16string_view token : tokens)
      total += TranscriptCharacterCount(token);
    std::int64_t cursor = word.sourceStart;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      std::int64_t end = word.sourceEnd;
      if (k + 1 < tokens.size()) {
        const auto share = static_cast<std::int64_t>(static_cast<__int128>(span) *
                                                     TranscriptCharacterCount(tokens[k]) / total);
        end = SaturatingAdd(cursor, std::max<std::int64_t>(1, share));
      }
      end = std::max(end, cursor);
      result.push_back({cursor, end, std::u16string(tokens[k]), word.confidence, true});
      cursor = end;
    }
  }
  return result;
}

std::vector<TranscriptLine> SegmentTranscriptWords(const std::vector<TranscriptWord>& words,
                                                   std::vector<std::int64_t> breaks,
                                                   const TranscriptRules& rules) {
  std::vector<TranscriptLine> lines;
  const std::size_t n = words.size();
  if (n == 0) return lines;
  std::sort(breaks.begin(), breaks.end());
  const std::vector<std::size_t> next = NextBreaks(words, breaks);
  std::vector<std::int64_t> lengths;
  lengths.reserve(n);
  for (const TranscriptWord& word : words)
    lengths.push_back(TranscriptCharacterCount(word.text));
  const std::int64_t maxChars = std::max<std::int64_t>(
      1, std::int64_t{std::max(1, rules.maxLines)} * std::int64_t{rules.charsPerLine});
  bool startsAtBreak = !breaks.empty() && breaks.front() <= words.front().sourceStart;
  std::size_t c = 0;
  while (c < n) {
    const std::size_t stretch = next[c];
    std::size_t cut = 0;
    const bool typed =
        std::all_of(words.begin() + static_cast<std::ptrdiff_t>(c),
                    words.begin() + static_cast<std::ptrdiff_t>(stretch),
                    [](const TranscriptWord& word) { return word.timeInterpolated; });
    if (startsAtBreak && typed) {
      // A typed line stays whole; the next stretch may be typed too.
      cut = stretch;
    } else {
      cut = std::max(CutOfLine(words, lengths, c, stretch, rules, maxChars), c + 1);
      startsAtBreak = false;
    }
    const std::int64_t start = words[c].sourceStart;
    lines.push_back({c, cut, start, std::max(words[cut - 1].sourceEnd, start)});
    c = cut;
  }
  ApplyMinimumDuration(lines, rules.minDuration);
  RemoveOverlaps(lines);
  return lines;
}

TranscriptLayout BuildTranscriptLines(const Transcript& transcript, const TranscriptRules& rules) {
  TranscriptLayout layout;
  layout.words = NormalizeTranscriptWords(transcript.words);
  layout.lines = SegmentTranscriptWords(layout.words, transcript.breakTicks, rules);
  return layout;
}

std::u16string JoinTranscriptWords(const std::vector<TranscriptWord>& words,
                                   const TranscriptLine& line) {
  std::u16string text;
  const std::uint64_t end = std::min<std::uint64_t>(line.wordEnd, words.size());
  for (std::uint64_t i = line.wordBegin; i < end; ++i) {
    if (i > line.wordBegin) text += u' ';
    text += words[i].text;
  }
  return text;
}

std::u16string JoinTranscriptLines(std::u16string_view text, const TranscriptRules& rules) {
  const std::int64_t width = std::max(1, rules.charsPerLine);
  std::vector<std::u16string> rows;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(u'\n', begin);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view paragraph = text.substr(begin, end - begin);
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.remove_suffix(1);
    AppendParagraphRows(paragraph, width, rows);
    begin = end + 1;
  }
  std::u16string joined;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) joined += u'\n';
    joined += rows[i];
  }
  return joined;
}

}  // namespace rhv::project
