#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "catalog/transitions/transition_types.h"
#include "project/model/project.h"
#include "project/records/transition.h"

namespace rhv::project::commands {

// A duration or limit that nothing bounds. It is a marker, never a length: it compares as larger
// than every real value and is never negated or added to.
inline constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::min();

// Why a transition does not fit, or what bounds the one that does.
enum class TransitionRefusal : std::int32_t {
  None = 0,
  InvalidDuration = 1,
  LockedTrack = 2,
  WrongTrackDomain = 3,
  NoEditPoint = 4,
  OccupiedEditPoint = 5,
  OutgoingClipTooShort = 6,
  IncomingClipTooShort = 7,
  OutgoingHandleExhausted = 8,
  IncomingHandleExhausted = 9,
};

struct TransitionPlacement {
  bool fits = false;
  // The longest duration the clip lengths and source handles allow, or kNoLimit.
  std::int64_t handleLimit = 0;
  // Why it does not fit; when it fits, what bounds handleLimit.
  TransitionRefusal refusal = TransitionRefusal::None;
  // The longest duration the clip lengths alone allow, or kNoLimit.
  std::int64_t lengthLimit = 0;
  // It fits, but runs past the source the clips have.
  bool exceedsHandles = false;

  friend bool operator==(const TransitionPlacement&, const TransitionPlacement&) = default;
};

// Whether a transition of the type, duration and alignment fits at the cut of the track, and
// how long it may be. The transition with `ignoredTransitionId` (0: none) does not occupy its
// cut, so a transition can be checked again where it is. Changes nothing.
TransitionPlacement CheckTransitionPlacement(const Project& project, const Sequence& sequence,
                                             const Track& track, std::int64_t cut,
                                             TransitionType type, std::int64_t duration,
                                             TransitionAlignment alignment,
                                             std::uint64_t ignoredTransitionId);

// The source the clip has before its start (head) or after its end, in timeline ticks, or
// kNoLimit when its source has no end (stills, titles, generated clips).
std::int64_t TransitionHandleRoom(const Project& project, const Clip& clip, bool head);

// The snake_case code and the sentence of a refusal; an unknown value is the general refusal.
std::string_view TransitionRefusalCode(TransitionRefusal refusal);
std::u16string_view TransitionRefusalText(TransitionRefusal refusal);

}  // namespace rhv::project::commands
