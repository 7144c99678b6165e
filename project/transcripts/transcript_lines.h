#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/clips/transcript.h"
#include "project/sequences/transcript_rules.h"

namespace rhv::project {

// One display line of a transcript: a range of words of the normalised word list it was built
// from, and its source range.
struct TranscriptLine {
  std::uint64_t wordBegin = 0;
  std::uint64_t wordEnd = 0;  // one past the last word; always above wordBegin
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const TranscriptLine&, const TranscriptLine&) = default;
};

// Lines are meaningful only with the words they index.
struct TranscriptLayout {
  std::vector<TranscriptWord> words;  // normalised
  std::vector<TranscriptLine> lines;  // in time order
};

// Characters of a text as the line rules count them: a surrogate pair is one.
std::int64_t TranscriptCharacterCount(std::u16string_view text);

// One word per token: a word whose text holds several tokens (separated by space, tab, line feed
// or carriage return) is shared out over its span by token length, each token at least a tick
// long and marked as interpolated; the last token ends where the word ended.
std::vector<TranscriptWord> NormalizeTranscriptWords(const std::vector<TranscriptWord>& words);

// Cuts normalised words into lines under the rules: a manual break always starts a line, a typed
// line that starts at a break stays whole, other stretches are filled up to the line length, the
// longest duration and the reading speed, never ending a line on an article. Lines shorter than
// the minimum duration are lengthened where the next line leaves room, and overlaps removed.
std::vector<TranscriptLine> SegmentTranscriptWords(const std::vector<TranscriptWord>& words,
                                                   std::vector<std::int64_t> breaks,
                                                   const TranscriptRules& rules);

// The transcript's stored words normalised and cut into lines under its breaks.
TranscriptLayout BuildTranscriptLines(const Transcript& transcript, const TranscriptRules& rules);

// The texts of the line's words joined with single spaces; indices past the list are ignored.
std::u16string JoinTranscriptWords(const std::vector<TranscriptWord>& words,
                                   const TranscriptLine& line);

// The text rewrapped into display rows of at most the line length (where words allow), rows of
// each paragraph balanced in length and preferring to break after punctuation, joined with line
// feeds. The text's own line feeds stay; empty paragraphs vanish.
std::u16string JoinTranscriptLines(std::u16string_view text, const TranscriptRules& rules);

}  // namespace rhv::project
