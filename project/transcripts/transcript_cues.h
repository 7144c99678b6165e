#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/captions/caption_track.h"
#include "platform/time/rational.h"
#include "project/clips/clip.h"
#include "project/clips/transcript.h"
#include "project/sequences/sequence.h"
#include "project/sequences/transcript_rules.h"
#include "project/tracks/track.h"
#include "project/transcripts/transcript_lines.h"

// Transcript lines as caption cues: one line is one cue. Everything here is a pure function of
// its inputs and may run on any thread.
namespace rhv::project {

// The layout, or the lines alone, under the defaults derived from the transcript's stored words.
TranscriptLayout BuildDefaultTranscriptLines(const Transcript& transcript);
std::vector<TranscriptLine> BuildTranscriptCues(const Transcript& transcript,
                                                const TranscriptRules& rules);
std::vector<TranscriptLine> BuildDefaultTranscriptCues(const Transcript& transcript);

// The line's words (of the transcript's normalised words) joined with single spaces.
std::u16string TranscriptLineText(const Transcript& transcript, const TranscriptLine& line);

// Whether `chars` characters over `duration` ticks read faster than the rules allow. Nothing to
// read is never too fast; something over less than a tick always is.
bool ExceedsReadingSpeed(std::int64_t chars, std::int64_t duration, const TranscriptRules& rules);
bool TranscriptLineReadsTooFast(const std::vector<TranscriptWord>& words,
                                const TranscriptLine& line, const TranscriptRules& rules);

// (first, last): the lines that intersect [a, b) are first up to last - 1. The lines must be in
// time order.
std::pair<std::size_t, std::size_t> TranscriptLinesInRange(const std::vector<TranscriptLine>& lines,
                                                           std::int64_t a, std::int64_t b);

// The caption cues of a transcript track in sequence time: every line of every enabled
// transcript clip of the track, mapped through its clip and cut to it, its text wrapped into
// display rows under the rules; sorted by start, then end. The track is the one with the id, or
// the active transcript track; no cues unless it is an enabled transcript track. The rules are
// the given ones, else the sequence's, else each clip's derived defaults.
exporting::CaptionTrack BuildSequenceCaptionCues(const Sequence& sequence,
                                                 std::optional<std::uint64_t> trackId,
                                                 const std::optional<TranscriptRules>& rules);

// What making titles from a transcript clip's lines on the destination track would meet: the
// cues that would lie over a clip other than a title, and the distinct titles they would
// replace. Each cue is the line's stretch through the clip (not cut to it) widened to whole
// frames. 0 for track id 0, a clip that is no transcript clip, or a track that does not exist.
std::uint64_t CountCuesOverFootage(const Sequence& sequence, std::uint64_t trackId,
                                   const Clip& transcriptClip);
std::uint64_t CountTitlesUnderCues(const Sequence& sequence, std::uint64_t trackId,
                                   const Clip& transcriptClip);

// Each end moved to the first frame boundary at or after it; a range left empty becomes one
// frame from its start. (0, 0) for an empty range, a rate without a frame grid, or ends beyond
// the last frame that 64 bits can hold.
TickInterval SnapRangeToFrames(TickInterval range, crl::Rational rate);

}  // namespace rhv::project
