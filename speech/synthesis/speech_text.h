#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Written text rewritten into plain lower-case English words for the speech model, and cut into
// chunks that each end in punctuation. Works on UTF-8 bytes; only ASCII letters and digits count
// as such, and every other byte passes through.
namespace rhv::media {

std::string NormalizeSpeechText(std::string_view text);
// The word replaced wherever it stands whole (no ASCII letter or digit next to it).
std::string ReplaceWholeWord(std::string_view text, std::string_view word, std::string_view replacement);
// Amounts of money, percentages, ordinals and plain numbers spelled out.
std::string ExpandNumbers(std::string_view text);
// Up to the billions; digits above them are dropped.
std::string NumberToWords(std::int64_t value);
std::string NumberToOrdinalWords(std::int64_t value);
// Sentences, trimmed, longer ones packed by words into chunks of at most `limit` bytes (a single
// longer word stays whole), each closed with punctuation.
std::vector<std::string> SplitSpeechChunks(std::string_view text, std::size_t limit);
// Whether the period at `position` ends an abbreviation ("mr.", "e.g.") rather than a sentence.
bool EndsWithAbbreviation(std::string_view text, std::size_t position);

}  // namespace rhv::media
