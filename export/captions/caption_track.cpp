#include "export/captions/caption_track.h"

#include <algorithm>
#include <limits>

namespace rhv::exporting {
namespace {

// a - b for a >= b, saturated: a range wider than the 64-bit range (rangeStart near the minimum,
// cues near the maximum) must not overflow.
int64_t DistanceFrom(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return std::numeric_limits<int64_t>::max();
  return difference;
}

}  // namespace

std::vector<CaptionCue> ClipCaptionTrack(const CaptionTrack& track, int64_t rangeStart,
                                         int64_t rangeEnd) {
  std::vector<CaptionCue> clipped;
  for (const CaptionCue& cue : track.cues) {
    const int64_t start = std::max(cue.start, rangeStart);
    const int64_t end = std::min(cue.end, rangeEnd);
    if (start >= end) continue;
    const int64_t shiftedStart = DistanceFrom(start, rangeStart);
    const int64_t shiftedEnd = DistanceFrom(end, rangeStart);
    // Only a cue beyond the representable range collapses here.
    if (shiftedStart >= shiftedEnd) continue;
    clipped.push_back({shiftedStart, shiftedEnd, cue.text});
  }
  return clipped;
}

std::u16string CaptionTextAt(const CaptionTrack& track, int64_t tick) {
  std::u16string text;
  bool any = false;
  for (const CaptionCue& cue : track.cues) {
    if (cue.start > tick) break;
    if (cue.end <= tick) continue;
    if (any) text.push_back(u'\n');
    text += cue.text;
    any = true;
  }
  return text;
}

}  // namespace rhv::exporting
