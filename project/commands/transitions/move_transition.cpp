#include "project/commands/transitions/move_transition.h"

#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/transitions/transition_fit.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

EditResult Move(const Project& project, Sequence& sequence, std::uint64_t trackId,
                std::uint64_t transitionId, std::uint64_t targetTrackId, std::int64_t cutPoint) {
  const Track* source = sequence.FindTrack(trackId);
  if (source == nullptr || (*source)->locked) return EditResult::Refused;
  const Transition* found = source->FindTransition(transitionId);
  if (found == nullptr) return EditResult::Refused;
  const std::uint64_t targetId = targetTrackId != 0 ? targetTrackId : trackId;
  const Track* target = sequence.FindTrack(targetId);
  if (target == nullptr || (*target)->locked || (*target)->kind != (*source)->kind) {
    return EditResult::Refused;
  }
  const std::int64_t cut = FrameFloor(cutPoint, sequence->settings.frameRate);
  if (cut < 0) return EditResult::Refused;
  const bool sameTrack = targetId == trackId;
  if (sameTrack && cut == found->cutPoint) return EditResult::NothingToChange;

  const Transition moving = *found;
  const std::uint64_t ignored = sameTrack ? transitionId : 0;
  const TransitionPlacement room = CheckTransitionPlacement(
      project, sequence, *target, cut, moving.type, moving.duration, moving.alignment, ignored);
  // Less source than it needs shortens it; a handle of nothing leaves it to the clip lengths.
  const std::int64_t duration = room.handleLimit > 0 && room.handleLimit < moving.duration
                                    ? room.handleLimit
                                    : moving.duration;
  if (!CheckTransitionPlacement(project, sequence, *target, cut, moving.type, duration,
                                moving.alignment, ignored)
           .fits) {
    return EditResult::Refused;
  }
  if (!sequence.MutableTrack(trackId)->RemoveTransition(transitionId)) return EditResult::Refused;
  // Same id and every setting; the seed stays, so it still draws what it drew.
  Transition moved = moving;
  moved.cutPoint = cut;
  moved.duration = duration;
  if (!sequence.MutableTrack(targetId)->PlaceTransition(std::move(moved))) {
    // The sequence edit restores the whole sequence on a refusal, the transition with it.
    return EditResult::Refused;
  }
  return EditResult::Applied;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> MoveTransitionToCut(std::uint64_t sequenceId,
                                                           std::uint64_t trackId,
                                                           std::uint64_t transitionId,
                                                           std::uint64_t targetTrackId,
                                                           std::int64_t cutPoint) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Move Transition", sequenceId,
      [=](Project& project, Sequence& sequence) {
        return Move(project, sequence, trackId, transitionId, targetTrackId, cutPoint);
      },
      true);
}

}  // namespace rhv::project::commands
