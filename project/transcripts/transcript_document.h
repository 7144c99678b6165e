#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/clips/clip.h"
#include "project/clips/transcript.h"
#include "project/sequences/sequence.h"

// Edits and lookups of one transcript document that need no line layout. Times are source ticks
// of the transcript clip's media.
namespace rhv::project {

// The shortest typed word or line: one frame at 30 fps. Callers passing less than one tick get
// this.
inline constexpr std::int64_t kMinTranscriptLineLength = 8467200000;

// The text as one new word of [start, end) (at least `minLength` long), put before the first
// word that starts at or after `start` in the normalised words, which are stored back. It starts
// a line of its own: a break goes at its start when words were there before it, and at the start
// of the word after it. The word is split into tokens by later normalisations.
void InsertTranscriptLineWords(Transcript& transcript, std::int64_t start, std::int64_t end,
                               const std::u16string& text, std::int64_t minLength);

// Shares the document of `first` out between the two transcript clips that cutting it made,
// each keeping its own language, origin and edited mark: words starting before the cut point go
// to the earlier part, the rest to the later; breaks before it to the earlier part, after it to
// the later, one exactly at it to neither; overrides keyed before it to the earlier part, the
// rest to the later. The cut point is the later of the two source in points. Nothing happens
// unless both are transcript clips.
void SplitClipTranscript(Clip& first, Clip& second);

// The word under the tick, or the one after it when the tick falls between two words; 0 for no
// words and the last word after the end.
std::size_t TranscriptWordIndexAt(const std::vector<TranscriptWord>& words, std::int64_t tick);

// How many whitespace-separated words end at or before the caret (a UTF-16 index), at most the
// index of the last word; 0 for a text without words.
std::size_t CountWords(std::u16string_view text, std::size_t caret);

// True when the clip is an audio clip with a link group and a transcript clip of that group
// carries words the user edited.
bool HasUserEditedTranscript(const Sequence& sequence, std::uint64_t clipId);

}  // namespace rhv::project
