#include "app/context/editor_context.h"
#include "app/tracks/track_move.h"
#include "project/commands/media_items/media_item_commands.h"

namespace rhv::app {

const project::Track* EditorContext::TrackOfSelection() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    SetStatus(u"Open a sequence first");
    return nullptr;
  }
  if (!selectedClipIds_.empty()) {
    const project::Track* track = sequence->FindTrackOfClip(selectedClipIds_.front());
    if (track != nullptr) return track;
  }
  const project::Track* active = sequence->FindTrack((*sequence)->activeTracks.video);
  if (active != nullptr && (*active)->kind == project::TrackKind::Video && !(*active)->locked)
    return active;
  SetStatus(u"Select a clip or an active track first");
  return nullptr;
}

bool EditorContext::MoveTrackOfSelection(std::int32_t direction) {
  if (direction == 0) return false;
  // A selected clip's locked track is left to the planner, which asks to unlock it.
  const project::Track* track = TrackOfSelection();
  if (track == nullptr) return false;
  const project::Sequence* sequence = ActiveSequence();
  const TrackMovePlan plan = PlanTrackMoveBy(*sequence, (*track)->id, direction);
  auto command = MakeTrackMoveCommand((*sequence)->id, plan);
  if (!command) {
    // A move onto its own row is no move and says nothing.
    if (!plan.refusal.empty()) SetStatus(plan.refusal);
    return false;
  }
  if (ExecuteCommand(std::move(command), u"That track could not be moved") != crl::kCommandApplied)
    return false;
  SetStatus(plan.label);
  return true;
}

bool EditorContext::InterpretFootage(const std::vector<std::uint64_t>& mediaIds,
                                     const project::MediaInterpretation& interpretation,
                                     const project::ColorInfo& colorInfo) {
  if (!RunEdit(project::commands::InterpretFootage(mediaIds, interpretation, colorInfo),
               u"Interpret Footage could not be applied")) {
    return false;
  }
  SetStatus(u"Interpret Footage applied");
  return true;
}

}  // namespace rhv::app
