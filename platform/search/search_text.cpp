#include "platform/search/search_text.h"

#include <locale.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/text/c_locale.h"
#include "platform/text/char_class.h"

namespace crl::platform {
namespace {

constexpr std::int64_t kSubstringBase = 100000;

int SaturateToInt(std::int64_t score) {
  return static_cast<int>(std::clamp<std::int64_t>(score, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

bool IsWordStart(char16_t unit) {
  switch (unit) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    case u'-':
    case u'/':
    case u':':
    case u'_':
      return true;
    default:
      return unit > 127 && IsWhiteSpaceUnit(unit);
  }
}

// Matches the query as a subsequence of the candidate, rewarding matches at word starts and
// runs of adjacent matches. Fed one candidate unit at a time so that the folded score can run
// it side by side with the contiguous matcher.
class SubsequenceMatcher {
 public:
  explicit SubsequenceMatcher(std::u16string_view query) : query_(query) {}

  bool Complete() const { return matched_ == query_.size(); }

  void Feed(std::size_t position, char16_t unit, char16_t previous) {
    if (!Complete() && unit == query_[matched_]) {
      const std::int64_t base = (position == 0 || IsWordStart(previous)) ? 35 : 17;
      // Capped far below overflow; only texts of billions of units come near it.
      sum_ = std::min(sum_ + base + 5 * run_, kSumCap);
      ++run_;
      if (matched_ == 0) first_ = position;
      last_ = position;
      ++matched_;
    } else {
      run_ = 0;
    }
  }

  int Score(std::size_t candidate_size) const {
    const std::size_t query_size = query_.size();
    if (!Complete() || last_ - first_ + 1 > 3 * query_size + 8) return -1;
    const auto unmatched = static_cast<std::int64_t>(candidate_size - query_size);
    return SaturateToInt(sum_ - unmatched / 2 - static_cast<std::int64_t>(first_));
  }

 private:
  static constexpr std::int64_t kSumCap = std::int64_t{1} << 60;

  std::u16string_view query_;
  std::size_t matched_ = 0;
  std::int64_t run_ = 0;
  std::int64_t sum_ = 0;
  std::size_t first_ = 0;
  std::size_t last_ = 0;
};

// First occurrence of a non-empty needle, in time linear in both lengths (Knuth-Morris-Pratt):
// a plain search can take query length times candidate length on repetitive text, and both
// sides may be pasted text of any size. `fold` lower-cases the haystack's units as it goes.
std::size_t FindFirst(std::u16string_view haystack, std::u16string_view needle, bool fold) {
  std::vector<std::size_t> border(needle.size(), 0);
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k])
      k = border[k - 1];
    if (needle[i] == needle[k]) ++k;
    border[i] = k;
  }
  for (std::size_t i = 0, k = 0; i < haystack.size(); ++i) {
    const char16_t unit = fold ? LowerCaseUnit(haystack[i]) : haystack[i];
    while (k > 0 && unit != needle[k])
      k = border[k - 1];
    if (unit == needle[k] && ++k == needle.size()) return i + 1 - needle.size();
  }
  return std::u16string_view::npos;
}

int SubstringScore(std::size_t query_size, std::size_t position, std::size_t candidate_size) {
  return SaturateToInt(static_cast<std::int64_t>(query_size) -
                       3 * static_cast<std::int64_t>(position) -
                       static_cast<std::int64_t>(candidate_size) + kSubstringBase);
}

struct LeadingNumber {
  double value;
  std::u16string_view rest;
};

// Reads a number at the start of the text as the C library does (leading white space, sign,
// exponent, hexadecimal, "inf" and "nan" forms).
std::optional<LeadingNumber> ReadLeadingNumber(std::u16string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsWhiteSpaceUnit(text[begin]))
    ++begin;
  // A number is ASCII only, so the ASCII prefix is all the C library needs to see, and a
  // count of its bytes is a count of units.
  std::string ascii;
  for (std::size_t i = begin; i < text.size() && text[i] > 0 && text[i] < 0x80; ++i) {
    ascii.push_back(static_cast<char>(text[i]));
  }
  if (ascii.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = strtod_l(ascii.c_str(), &end, ClassicCLocale());
  const auto consumed = static_cast<std::size_t>(end - ascii.c_str());
  if (consumed == 0) return std::nullopt;
  return LeadingNumber{value, text.substr(begin + consumed)};
}

}  // namespace

std::u16string LowerCaseText(std::u16string text) {
  for (char16_t& unit : text)
    unit = LowerCaseUnit(unit);
  return text;
}

std::u16string NormalizeSearchText(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  bool pending_space = false;
  for (char16_t unit : text) {
    if (IsWhiteSpaceUnit(unit)) {
      pending_space = !result.empty();
      continue;
    }
    if (pending_space) result.push_back(u' ');
    pending_space = false;
    result.push_back(LowerCaseUnit(unit));
  }
  return result;
}

int FuzzyMatchScore(std::u16string_view query, std::u16string_view candidate) {
  if (query.empty()) return 1;
  if (candidate.size() < query.size()) return -1;
  if (const std::size_t position = FindFirst(candidate, query, false);
      position != std::u16string_view::npos) {
    return SubstringScore(query.size(), position, candidate.size());
  }
  SubsequenceMatcher matcher(query);
  for (std::size_t i = 0; i < candidate.size() && !matcher.Complete(); ++i) {
    matcher.Feed(i, candidate[i], i == 0 ? u'\0' : candidate[i - 1]);
  }
  return matcher.Score(candidate.size());
}

int FuzzyMatchScoreFolded(std::u16string_view query, std::u16string_view candidate) {
  if (query.empty()) return 1;
  if (candidate.empty()) return -1;
  SubsequenceMatcher matcher(query);
  // The contiguous matcher does not rewind after a failed partial match, so an occurrence that
  // overlaps one ("aab" in "aaab") is scored as a subsequence instead. It keeps the pass single
  // and the cost linear.
  std::size_t matched = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < candidate.size() && !matcher.Complete(); ++i) {
    const char16_t unit = LowerCaseUnit(candidate[i]);
    if (unit == query[matched]) {
      if (matched == 0) start = i;
      if (++matched == query.size()) return SubstringScore(query.size(), start, candidate.size());
    } else if (unit == query[0]) {
      matched = 1;
      start = i;
    } else {
      matched = 0;
    }
    matcher.Feed(i, unit, i == 0 ? u'\0' : candidate[i - 1]);
  }
  const int score = matcher.Score(candidate.size());
  // The lists drop negative scores, so a scattered match that completes early and scores
  // below zero (spread too wide, or lost in a long candidate) would hide an occurrence of
  // the query further on, or one the contiguous matcher missed by not rewinding. Only then is
  // the folded candidate searched in full.
  if (score >= 0 || !matcher.Complete()) return score;
  const std::size_t position = FindFirst(candidate, query, true);
  if (position == std::u16string_view::npos) return score;
  return std::max(score, SubstringScore(query.size(), position, candidate.size()));
}

std::uint64_t SearchCharMask(std::u16string_view text) {
  std::uint64_t mask = 0;
  for (char16_t unit : text) {
    const char16_t folded = LowerCaseUnit(unit);
    if (folded >= u'a' && folded <= u'z') {
      mask |= std::uint64_t{1} << (folded - u'a');
    } else if (folded >= u'0' && folded <= u'9') {
      mask |= std::uint64_t{1} << (26 + (folded - u'0'));
    }
  }
  return mask;
}

std::optional<bool> ParseBoolText(std::u16string_view text) {
  if (text == u"true" || text == u"yes" || text == u"1") return true;
  if (text == u"false" || text == u"no" || text == u"0") return false;
  return std::nullopt;
}

std::optional<std::uint64_t> ParseByteSize(std::u16string text) {
  const auto number = ReadLeadingNumber(text);
  if (!number || number->value < 0) return std::nullopt;
  const std::u16string unit = LowerCaseText(std::u16string(number->rest));
  double multiplier = 0;
  if (unit.empty() || unit == u"b") {
    multiplier = 1;
  } else if (unit == u"k" || unit == u"kb") {
    multiplier = 1024.0;
  } else if (unit == u"m" || unit == u"mb") {
    multiplier = 1048576.0;
  } else if (unit == u"g" || unit == u"gb") {
    multiplier = 1073741824.0;
  } else {
    return std::nullopt;
  }
  const double bytes = number->value * multiplier;
  // 2^64 itself is already one past the largest count; converting it would overflow.
  constexpr double kLimit = 18446744073709551616.0;
  if (!std::isfinite(bytes) || bytes >= kLimit) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

std::optional<double> ParseSecondsText(std::u16string text) {
  const auto number = ReadLeadingNumber(text);
  if (!number) return std::nullopt;
  const std::u16string unit = LowerCaseText(std::u16string(number->rest));
  double seconds = 0;
  if (unit.empty() || unit == u"s") {
    seconds = number->value;
  } else if (unit == u"ms") {
    seconds = number->value / 1000.0;
  } else if (unit == u"m" || unit == u"min") {
    seconds = number->value * 60.0;
  } else {
    return std::nullopt;
  }
  // "nan", "inf" and minutes beyond the double range are no duration a filter can compare.
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

std::vector<SearchTerm> SplitSearchTerms(std::u16string_view query) {
  const std::u16string lowered = LowerCaseText(std::u16string(query));
  std::vector<SearchTerm> terms;
  std::u16string current;
  const auto end_term = [&terms, &current] {
    if (current.empty()) return;
    SearchTerm term;
    term.text = std::move(current);
    current.clear();
    const std::size_t colon = term.text.find(u':');
    if (colon != std::u16string::npos && colon >= 1) {
      term.hasKey = true;
      term.key = term.text.substr(0, colon);
      term.value = term.text.substr(colon + 1);
    }
    terms.push_back(std::move(term));
  };
  bool quoting = false;
  bool escaping = false;
  for (char16_t unit : lowered) {
    if (escaping) {
      current.push_back(unit);
      escaping = false;
    } else if (quoting && unit == u'\\') {
      escaping = true;
    } else if (unit == u'"') {
      quoting = !quoting;
    } else if (!quoting && IsWhiteSpaceUnit(unit)) {
      end_term();
    } else {
      current.push_back(unit);
    }
  }
  if (escaping) current.push_back(u'\\');
  end_term();
  return terms;
}

}  // namespace crl::platform
