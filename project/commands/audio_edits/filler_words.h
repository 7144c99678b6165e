#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which transcript words are filler: the built-in English list, the normalisation that makes a
// word and a filler entry comparable, and the search for filler phrases, longest first.
namespace rhv::project::commands {

// A run of transcript words that one filler entry matched.
struct FillerMatch {
  std::uint64_t start = 0;  // index of the first word
  std::uint64_t count = 0;  // at least 1

  friend bool operator==(const FillerMatch&, const FillerMatch&) = default;
};

// "um", "uh", "umm", "uhh", "erm", "er", "ah", "hmm", "mmm", "mm" for a tag whose primary
// language is English or empty ("_" read as "-", letter case ignored); nothing for any other.
std::span<const std::u16string> DefaultFillerWords(std::u16string_view languageTag);

// The word without the characters that are no letter or digit at its ends, lowered; what lies
// inside (apostrophes, hyphens) stays.
std::u16string NormalizeFillerWord(std::u16string_view word);

// The entry's words, split at white space and each normalised; empty ones dropped.
std::vector<std::u16string> SplitFillerPhrase(std::u16string_view entry);

// The matches of the entries among the words (raw texts), ascending and never overlapping: at
// each word the entry of most words that matches the words from there wins (equal counts: the
// first given), and the search goes on after it.
std::vector<FillerMatch> FindFillerPhrases(std::span<const std::u16string> words,
                                           std::span<const std::u16string> entries);

}  // namespace rhv::project::commands
