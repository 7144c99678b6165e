#include <algorithm>

#include "platform/time/tick_math.h"
#include "platform/time/saturating_ticks.h"
#include "project/sequences/sequence.h"

namespace rhv::project {
namespace {

// The end of the track's last clip (the list is in start order and clips do not overlap).
// Start and length come from files and callers, so their sum saturates instead of wrapping.
std::optional<std::int64_t> TrackEnd(const Track& track) {
  const ClipList& clips = *track->clips;
  if (clips.empty()) return std::nullopt;
  return ClipEnd(*clips.back());
}

std::int64_t LatestEnd(const std::vector<const Track*>& tracks, bool withTranscripts) {
  std::optional<std::int64_t> latest;
  for (const Track* track : tracks) {
    if (!withTranscripts && (*track)->kind == TrackKind::Transcript) continue;
    const std::optional<std::int64_t> end = TrackEnd(*track);
    if (end && (!latest || *end > *latest)) latest = end;
  }
  return latest.value_or(0);
}

}  // namespace

std::int64_t Sequence::Duration() const {
  return LatestEnd(Tracks(), false);
}

std::int64_t Sequence::ContentEnd() const {
  return LatestEnd(Tracks(), true);
}

std::optional<std::int64_t> Sequence::AdjacentEditPoint(std::int64_t tick, bool forward,
                                                        bool targetedOnly) const {
  std::optional<std::int64_t> best;
  for (const Track* track : Tracks()) {
    if (targetedOnly && !(*track)->targeted) continue;
    const std::optional<std::int64_t> point = track->AdjacentEditPoint(tick, forward);
    if (!point) continue;
    if (!best || (forward ? *point < *best : *point > *best)) best = point;
  }
  // Stepping back from inside the sequence always has somewhere to go: its start.
  if (!forward && tick > 0 && (!best || *best < 0)) return 0;
  return best;
}

void Sequence::SetPlayhead(std::int64_t tick) {
  Data& data = Detach();
  const crl::Rational rate = data.settings.frameRate;
  // Without a frame grid there is no frame to hold the tick.
  if (!IsAcceptedFrameRate(rate)) {
    data.playhead = 0;
    return;
  }
  // The frame start comes from the exact rate in 128 bits, so a huge denominator or a tick
  // near the end of the range saturates rather than wraps.
  const std::int64_t frame = crl::FrameIndexAt(tick, rate);
  data.playhead = std::max<std::int64_t>(crl::FrameStartTicks(frame, rate), 0);
}

}  // namespace rhv::project
