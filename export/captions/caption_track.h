#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rhv::exporting {

// One timed caption. Times are ticks (254016000000 per second); the text's lines are separated
// by a single line feed.
struct CaptionCue {
  int64_t start = 0;
  int64_t end = 0;
  std::u16string text;

  friend bool operator==(const CaptionCue&, const CaptionCue&) = default;
};

// The plain list of cues that every caption exchange passes around. A track read from a file
// has start < end for every cue and is sorted by start (equal starts keep their file order).
// Share one across threads as a shared pointer to a constant track.
struct CaptionTrack {
  std::vector<CaptionCue> cues;

  friend bool operator==(const CaptionTrack&, const CaptionTrack&) = default;
};

// The cues intersected with [rangeStart, rangeEnd) and shifted so that the range starts at 0.
// Cues that straddle an edge are shortened to the range; the track's order is kept, not
// re-sorted. Shifted times saturate at the 64-bit maximum (a range wider than 64 bits); a cue
// that collapses there is dropped.
std::vector<CaptionCue> ClipCaptionTrack(const CaptionTrack& track, int64_t rangeStart,
                                         int64_t rangeEnd);

// The texts of the cues active at `tick` (start <= tick < end), joined by a line feed; empty
// when none is. The walk stops at the first cue that starts after the tick, so the track must
// be sorted by start.
std::u16string CaptionTextAt(const CaptionTrack& track, int64_t tick);

}  // namespace rhv::exporting
