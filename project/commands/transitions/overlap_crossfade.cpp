#include "project/commands/transitions/overlap_crossfade.h"

#include "platform/time/saturating_ticks.h"

namespace rhv::project::commands {

using crl::ticks::SaturatingAdd;

std::optional<CrossfadePlan> PlanOverlapCrossfade(const Track& track, std::uint64_t movingClipId,
                                                  std::int64_t start, std::int64_t duration) {
  if (duration <= 0) return std::nullopt;
  const std::int64_t end = SaturatingAdd(start, duration);
  const Clip* overlapped = nullptr;
  for (const ClipHandle& clip : *track->clips) {
    if (clip->id == movingClipId) continue;
    const std::int64_t clipEnd = ClipEnd(*clip);
    if (clip->timelineStart >= end || clipEnd <= start) continue;
    if (overlapped != nullptr) return std::nullopt;
    overlapped = clip.get();
  }
  if (overlapped == nullptr) return std::nullopt;
  const std::int64_t overlappedEnd =
      ClipEnd(*overlapped);
  if (overlapped->timelineStart < start && overlappedEnd <= end) {
    return CrossfadePlan{start, overlappedEnd - start, TransitionAlignment::StartAtCut};
  }
  if (overlapped->timelineStart >= start && overlappedEnd > end) {
    return CrossfadePlan{end, end - overlapped->timelineStart, TransitionAlignment::EndAtCut};
  }
  return std::nullopt;
}

}  // namespace rhv::project::commands
