#pragma once

#include <cstdint>
#include <optional>

#include "project/records/transition.h"
#include "project/tracks/track.h"

namespace rhv::project::commands {

// A crossfade that an overwrite makes where the placed clip covers one end of one other clip.
struct CrossfadePlan {
  std::int64_t cut = 0;
  std::int64_t duration = 0;
  TransitionAlignment alignment = TransitionAlignment::StartAtCut;

  friend bool operator==(const CrossfadePlan&, const CrossfadePlan&) = default;
};

// The crossfade for a clip about to be placed over [start, start + duration) of the track,
// leaving the moving clip itself out: when exactly one other clip overlaps the range and only
// at one of its ends, the overlapped part becomes the transition (starting at the placed clip's
// start when it covers that clip's tail, ending at the placed clip's end when it covers its
// head). Nothing for no overlap, two or more overlapping clips, a range inside one clip, or a
// duration that is not positive.
std::optional<CrossfadePlan> PlanOverlapCrossfade(const Track& track, std::uint64_t movingClipId,
                                                  std::int64_t start, std::int64_t duration);

}  // namespace rhv::project::commands
