#pragma once

#include <cstdint>
#include <string_view>

#include "project/clips/transcript.h"
#include "project/sequences/transcript_rules.h"
#include "project/transcripts/transcript_lines.h"

// Edits of one transcript line, the line named by its index in the layout that the rules make of
// the transcript. Each builds that layout, edits its normalised words and stores them back with
// the breaks and cue styles adjusted; a false answer leaves the transcript untouched. A minimum
// word length below one tick means one frame at 30 fps.
namespace rhv::project {

// Removes the line's words, the breaks inside it and the cue styles keyed to its start.
bool DeleteTranscriptLine(Transcript& transcript, std::uint64_t index,
                          const TranscriptRules& rules);

// Moves the line's words so that it starts at `start`, never into its neighbours (the first line
// may move as early as -2^62); breaks and cue styles keyed to its start go with it. False for a
// line without words or without length.
bool MoveTranscriptLine(Transcript& transcript, std::uint64_t index, std::int64_t start,
                        const TranscriptRules& rules);

// Line `index` made to run from `start` to `end`: its first word starts there and its last ends
// there, its neighbours give way, and breaks and cue styles keyed to moved word or line starts
// follow them. False when start is not before end or the line does not exist.
bool RetimeTranscriptLine(Transcript& transcript, const TranscriptRules& rules, std::uint64_t index,
                          std::int64_t start, std::int64_t end, std::int64_t minLength);

// The words of line `index` of the layout retyped as the text: words the new text keeps keep
// their times, new ones share the time around them. With no line at all, index 0 lays the text
// over [emptyStart, emptyEnd]. Breaks and cue styles stay. False for an index past the lines.
bool ReplaceTranscriptLayoutLineText(Transcript& transcript, const TranscriptLayout& layout,
                                     std::uint64_t index, std::u16string_view text,
                                     std::int64_t minLength, std::int64_t emptyStart,
                                     std::int64_t emptyEnd);
// The same over the layout the rules make of the transcript.
bool ReplaceTranscriptLineText(Transcript& transcript, const TranscriptRules& rules,
                               std::uint64_t index, std::u16string_view text,
                               std::int64_t minLength, std::int64_t emptyStart,
                               std::int64_t emptyEnd);

}  // namespace rhv::project
