// Reads fuzz bytes as UTF-8 search text. The first byte gives the length of the typed query in
// units (0 to 15); the rest is the candidate it is matched against. The whole text also goes
// through the query splitter and the size and duration readers.
//
// Checked: a candidate that holds the query as it stands is a match (the lists drop negative
// scores) and scores where the substring is; a scored match holds the query's letters in order;
// the splitter drops only quotes, escaping backslashes and separating white space; normalised
// text stays normalised; a size reads back from its own digits.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/search/search_text.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace {

using namespace crl::platform;

void Require(bool property) {
  if (!property) __builtin_trap();
}

bool IsSubsequence(std::u16string_view query, std::u16string_view text) {
  std::size_t matched = 0;
  for (std::size_t i = 0; i < text.size() && matched < query.size(); ++i) {
    if (text[i] == query[matched]) ++matched;
  }
  return matched == query.size();
}

void CheckNormalized(std::u16string_view text) {
  const std::u16string normalized = NormalizeSearchText(text);
  Require(normalized.size() <= text.size());
  Require(NormalizeSearchText(normalized) == normalized);
  if (normalized.empty()) return;
  Require(!IsWhiteSpaceUnit(normalized.front()) && !IsWhiteSpaceUnit(normalized.back()));
  Require(normalized.find(u"  ") == std::u16string::npos);
}

// Candidates of some 100,000 units push the substring score below zero by design.
void CheckScores(std::u16string_view query, std::u16string_view candidate) {
  if (query.empty()) {
    Require(FuzzyMatchScore(query, candidate) == 1);
    Require(FuzzyMatchScoreFolded(query, candidate) == 1);
    return;
  }
  const auto length = static_cast<long long>(candidate.size());
  if (length > 20000) return;
  const long long contiguous = 100000 + static_cast<long long>(query.size()) - length;
  const std::size_t at = candidate.find(query);
  const int exact = FuzzyMatchScore(query, candidate);
  if (at != std::u16string_view::npos) {
    Require(exact == contiguous - 3 * static_cast<long long>(at));
  } else {
    // Any substring, wherever it stood, would outscore a scattered match.
    Require(exact < contiguous - 3 * length);
    Require(exact == -1 || IsSubsequence(query, candidate));
  }

  const std::u16string lowered = LowerCaseText(std::u16string(candidate));
  const int folded = FuzzyMatchScoreFolded(query, candidate);
  if (lowered.find(query) != std::u16string::npos) Require(folded >= 0);
  if (!IsSubsequence(query, lowered)) Require(folded == -1);
}

void CheckTerms(std::u16string_view text) {
  const std::vector<SearchTerm> terms = SplitSearchTerms(text);
  std::size_t total = 0;
  for (const SearchTerm& term : terms) {
    Require(!term.text.empty());
    total += term.text.size();
    const std::size_t colon = term.text.find(u':');
    Require(term.hasKey == (colon != std::u16string::npos && colon >= 1));
    if (term.hasKey) {
      Require(term.key + u":" + term.value == term.text);
    } else {
      Require(term.key.empty() && term.value.empty());
    }
  }
  Require(total <= text.size());

  // Without quotes or backslashes the terms are the lower-cased words.
  if (text.find_first_of(u"\"\\") != std::u16string_view::npos) return;
  const std::u16string lowered = LowerCaseText(std::u16string(text));
  std::vector<std::u16string> words;
  std::u16string word;
  for (const char16_t unit : lowered) {
    if (!IsWhiteSpaceUnit(unit)) {
      word.push_back(unit);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  Require(words.size() == terms.size());
  for (std::size_t i = 0; i < words.size(); ++i)
    Require(words[i] == terms[i].text);
}

void CheckNumbers(const std::u16string& text) {
  if (const std::optional<std::uint64_t> bytes = ParseByteSize(text);
      bytes && *bytes < (std::uint64_t{1} << 53)) {
    Require(ParseByteSize(WidenText(std::to_string(*bytes))) == bytes);
    Require(ParseByteSize(WidenText(std::to_string(*bytes)) + u"b") == bytes);
  }
  if (const std::optional<double> seconds = ParseSecondsText(text)) {
    Require(std::isfinite(*seconds));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::u16string text =
      WidenText(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::size_t split = std::min<std::size_t>(data[0] % 16, text.size());
  const std::u16string_view query = std::u16string_view(text).substr(0, split);
  const std::u16string_view candidate = std::u16string_view(text).substr(split);

  CheckNormalized(text);
  CheckScores(query, candidate);
  // As the lists call them: normalised texts for the exact score, a lower-case query for the
  // folded one.
  CheckScores(NormalizeSearchText(query), NormalizeSearchText(candidate));
  CheckScores(LowerCaseText(std::u16string(query)), candidate);
  CheckTerms(text);
  CheckNumbers(text);
  CheckNumbers(std::u16string(candidate));
  (void)SearchCharMask(text);
  return 0;
}
