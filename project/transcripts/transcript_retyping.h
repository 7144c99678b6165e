#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/clips/transcript.h"

// Retyped text laid over the words it replaces: tokens that match old words keep those words'
// times, the rest share the time between them. Matching ignores the punctuation at a token's
// edges and the case of ASCII letters.
namespace rhv::project {

// Whether the character is punctuation that matching trims from a token's edges.
bool IsTranscriptPunctuation(char16_t c);
// The text without edge punctuation (unless nothing else is left) and with A-Z lowered.
std::u16string TranscriptMatchKey(std::u16string_view text);
bool TranscriptTokensMatch(std::u16string_view a, std::u16string_view b);

// The text's tokens, split at white space; where an old word's whole text (spaces and all) stands
// at a token's start, followed by white space or the end, it is one token and later tokens look
// for old words only after it.
std::vector<std::u16string> TokenizeRetypedText(std::u16string_view text,
                                                const std::vector<TranscriptWord>& old);

// The pairs (old index + oldOffset, new index + newOffset) of a longest common subsequence of
// equal keys, walked from the start: an unequal pair drops the new key only when dropping the old
// one would lose a match, else the old one. At most 65535 keys on either side.
std::vector<std::pair<std::size_t, std::size_t>> AlignTokenSequences(
    const std::vector<std::u16string>& oldKeys, const std::vector<std::u16string>& newKeys,
    std::size_t oldOffset, std::size_t newOffset);

// Tokens [from, to) laid one after another from `start` to `end`, each by its length and at
// least `minLength`; when the span is too short for that (or the tokens have no length), each
// gets exactly `minLength` and the words may run past `end`. Made words have confidence 0 and
// interpolated times.
std::vector<TranscriptWord> SpreadTokensOverSpan(const std::vector<std::u16string>& tokens,
                                                 std::size_t from, std::size_t to,
                                                 std::int64_t start, std::int64_t end,
                                                 std::int64_t minLength);

// The tokens as words over the old words: the matched ones keep their word's times, confidence
// and interpolated mark; unmatched runs take the old words of their gap one for one when they
// are as many, else share the gap's time. With no old words the tokens share [spanStart,
// spanEnd]. A negative minimum length counts as 0.
std::vector<TranscriptWord> RetimeTokensOverWords(const std::vector<TranscriptWord>& old,
                                                  const std::vector<std::u16string>& tokens,
                                                  std::int64_t minLength, std::int64_t spanStart,
                                                  std::int64_t spanEnd);

// The whole text retyped over the words (stored as they are, possibly several tokens to a word).
std::vector<TranscriptWord> ApplyTextToWords(const std::vector<TranscriptWord>& words,
                                             std::u16string_view text, std::int64_t minLength,
                                             std::int64_t spanStart, std::int64_t spanEnd);

}  // namespace rhv::project
