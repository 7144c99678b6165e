#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

// One term of a search query such as `tag:"hip hop"`: lower-cased, quotes removed, escapes
// resolved. A term has a key when it holds a ":" after its first character; the key is what
// stands before the first ":" and the value what follows it.
struct SearchTerm {
  std::u16string text;
  std::u16string key;
  std::u16string value;
  bool hasKey = false;
};

// Every unit lower-cased on its own (simple mappings; the length never changes).
std::u16string LowerCaseText(std::u16string text);

// Lower-cased, runs of white space turned into one space, no white space at either end.
std::u16string NormalizeSearchText(std::u16string_view text);

// How well a typed query matches a candidate: -1 for no match, else higher is better; an empty
// query scores 1. A contiguous occurrence scores above 99,000 for candidates of ordinary length,
// far above any scattered match. FuzzyMatchScore compares units exactly (both sides already
// normalised); FuzzyMatchScoreFolded lower-cases the candidate as it goes and expects a
// lower-case query. The folded score stops at the first scattered match; only when that one
// scores below zero does a later occurrence of the query decide instead, so a candidate that
// holds the query is not dropped for a poor scattered match before it.
int FuzzyMatchScore(std::u16string_view query, std::u16string_view candidate);
int FuzzyMatchScoreFolded(std::u16string_view query, std::u16string_view candidate);

// Bits 0-25 for the letters a-z (either case), bits 26-35 for the digits 0-9. A candidate
// whose mask lacks any bit of the query's mask cannot match it.
std::uint64_t SearchCharMask(std::u16string_view text);

// "true", "yes", "1" and "false", "no", "0", exactly as written; nothing otherwise.
std::optional<bool> ParseBoolText(std::u16string_view text);

// A number with an optional unit b, k(b), m(b) or g(b) in powers of 1024: "1.5mb" is
// 1572864. Nothing for negative, unknown or too large sizes.
std::optional<std::uint64_t> ParseByteSize(std::u16string text);

// A finite number of seconds with an optional unit s, ms, m or min: "1500ms" is 1.5.
std::optional<double> ParseSecondsText(std::u16string text);

// The terms of a query in order: white space separates them except inside double quotes,
// where a backslash makes the next character literal.
std::vector<SearchTerm> SplitSearchTerms(std::u16string_view query);

}  // namespace crl::platform
