#include "project/records/transition_timing.h"

#include <algorithm>
#include <cmath>

#include "platform/time/saturating_ticks.h"

namespace rhv::project {

using crl::ticks::SaturatingSub;

std::int64_t TransitionStart(const Transition& transition) {
  switch (transition.alignment) {
    case TransitionAlignment::StartAtCut:
      return transition.cutPoint;
    case TransitionAlignment::EndAtCut:
      return SaturatingSub(transition.cutPoint, transition.duration);
    default:
      // Division truncates toward zero, also for a negative duration from a file.
      return SaturatingSub(transition.cutPoint, transition.duration / 2);
  }
}

double TransitionProgressAt(const Transition& transition, std::int64_t tick) {
  if (transition.duration <= 0) return 1.0;
  // A difference that saturates lies far outside the transition, where the limits decide.
  const std::int64_t elapsed = SaturatingSub(tick, TransitionStart(transition));
  const double progress = static_cast<double>(elapsed) / static_cast<double>(transition.duration);
  return std::max(std::min(progress, 1.0), 0.0);
}

double TransitionDisplayProgressAt(const Transition& transition, std::int64_t tick) {
  if (transition.freeze && !IsAudioCrossfadeTransition(transition.type)) {
    if (!std::isfinite(transition.freezePhase)) return 0.5;
    return std::clamp(transition.freezePhase, 0.0, 1.0);
  }
  return TransitionProgressAt(transition, tick);
}

}  // namespace rhv::project
