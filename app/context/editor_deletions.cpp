#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"
#include "project/commands/sequence_edits/sequence_commands.h"
#include "project/commands/track_edits/track_edits.h"

namespace rhv::app {
namespace {

// A clip that shows the sequence it names: a nested clip, or an audio clip taken from a
// sequence's mix.
bool DeletionsClipNestsSequence(const project::Project& project, const project::Clip& clip,
                                std::uint64_t sequenceId) {
  if (clip.sourceId != sequenceId) return false;
  if (clip.kind == project::ClipKind::Nested) return true;
  return clip.kind == project::ClipKind::Audio && project.FindSequence(clip.sourceId) != nullptr;
}

std::u16string DeletionsTrackName(const project::Track& track) {
  return track->name.empty() ? std::u16string(u"track") : track->name;
}

std::size_t DeletionsTracksOfKind(const project::Sequence& sequence, project::TrackKind kind) {
  return sequence.TracksOfKind(kind).size();
}

}  // namespace

std::u16string EditorContext::SequenceDeletionBlocker(std::uint64_t sequenceId) const {
  if (project_.FindSequence(sequenceId) == nullptr) {
    return u"That sequence is no longer in the project";
  }
  if (project_.sequences().size() < 2) {
    return u"A project keeps at least one sequence. Make another sequence first, then delete "
           u"this one.";
  }
  for (const project::Sequence& other : project_.sequences()) {
    if (other->id == sequenceId) continue;
    for (const project::Track* track : other.Tracks()) {
      if (!(*track)->locked) continue;
      for (const project::ClipHandle& clip : *(*track)->clips) {
        if (DeletionsClipNestsSequence(project_, *clip, sequenceId)) {
          return u"A locked track in " + other->settings.name +
                 u" holds this sequence. Unlock that track, then delete it.";
        }
      }
    }
  }
  return {};
}

bool EditorContext::DeleteSequence(std::uint64_t sequenceId, bool removeNestingClips) {
  const std::u16string blocker = SequenceDeletionBlocker(sequenceId);
  if (!blocker.empty()) {
    SetStatus(blocker);
    return false;
  }
  const std::u16string use = DescribeSequenceUse(sequenceId);
  if (!use.empty() && !removeNestingClips) {
    // The caller asks the user, then comes back with the clips' removal agreed.
    SetStatus(use + u" Deleting it removes those clips.");
    return false;
  }
  const std::u16string name = (*project_.FindSequence(sequenceId))->settings.name;
  const auto policy = removeNestingClips ? project::commands::NestedClipPolicy::RemoveNestedClips
                                         : project::commands::NestedClipPolicy::RefuseIfUsed;
  if (!RunEdit(project::commands::DeleteSequence(sequenceId, policy),
               u"That sequence could not be deleted")) {
    return false;
  }
  SetStatus(use.empty() ? u"Deleted " + name
                        : u"Deleted " + name + u". " + use +
                              u" Those clips came out with it; Undo puts everything back.");
  return true;
}

std::u16string EditorContext::TrackDeletionRefusal(std::uint64_t sequenceId,
                                                   std::uint64_t trackId) const {
  const project::Sequence* sequence = project_.FindSequence(sequenceId);
  const project::Track* track = sequence != nullptr ? sequence->FindTrack(trackId) : nullptr;
  if (track == nullptr) return {};
  if ((*track)->locked) return u"Unlock the track before deleting it";
  const project::TrackKind kind = (*track)->kind;
  if (kind == project::TrackKind::Video &&
      DeletionsTracksOfKind(*sequence, project::TrackKind::Video) <= 1) {
    return u"A sequence keeps at least one video track";
  }
  if (kind == project::TrackKind::Audio &&
      DeletionsTracksOfKind(*sequence, project::TrackKind::Audio) <= 1) {
    return u"A sequence keeps at least one audio track";
  }
  return {};
}

bool EditorContext::DeleteTrack(std::uint64_t trackId) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    SetStatus(u"Open a sequence first");
    return false;
  }
  if ((*sequence)->kind == project::SequenceKind::Easy) {
    SetStatus(u"Convert the Easy Sequence to Pro before changing its tracks");
    return false;
  }
  const project::Track* track = sequence->FindTrack(trackId);
  if (track == nullptr) {
    SetStatus(u"That track is no longer in the sequence");
    return false;
  }
  const std::uint64_t sequenceId = (*sequence)->id;
  const std::u16string refusal = TrackDeletionRefusal(sequenceId, trackId);
  if (!refusal.empty()) {
    SetStatus(refusal);
    return false;
  }
  const std::u16string name = DeletionsTrackName(*track);
  const bool populated = !(*track)->clips->empty() || !(*track)->transitions->empty();

  // Run now for an empty track, or later on the user's yes: by then the project, the sequence or
  // the track may have changed, so everything is looked up again.
  const std::uint64_t generation = generation_;
  std::weak_ptr<const int> alive = alive_;
  auto remove = [this, alive, generation, sequenceId, trackId, name] {
    if (alive.expired()) return;
    if (generation != generation_ || project_->activeSequenceId != sequenceId) {
      SetAlertStatus(u"The project or sequence changed. Reopen the timeline menu and try again.",
                     true);
      return;
    }
    const project::Sequence* now = project_.FindSequence(sequenceId);
    if (now == nullptr || now->FindTrack(trackId) == nullptr) {
      SetStatus(u"That track is no longer in the sequence");
      return;
    }
    const std::u16string again = TrackDeletionRefusal(sequenceId, trackId);
    if (!again.empty()) {
      SetStatus(again);
      return;
    }
    if (RunEdit(project::commands::RemoveTrack(sequenceId, trackId),
                u"That track could not be deleted")) {
      SetStatus(u"Deleted " + name);
    }
  };

  if (populated) {
    if (!RequestConfirmation(u"Delete Track",
                             u"Delete " + name +
                                 u" and everything on it? Undo puts the track and its contents "
                                 u"back.",
                             u"Delete", std::move(remove))) {
      SetStatus(u"Deleting a populated track requires confirmation");
      return false;
    }
    return true;
  }
  remove();
  const project::Sequence* after = project_.FindSequence(sequenceId);
  return after != nullptr && after->FindTrack(trackId) == nullptr;
}

bool EditorContext::DeleteSelectedTrack() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    SetStatus(u"Open a sequence first");
    return false;
  }
  for (const std::uint64_t clipId : selectedClipIds_) {
    const project::Track* track = sequence->FindTrackOfClip(clipId);
    if (track != nullptr) return DeleteTrack((*track)->id);
  }
  const project::Track* active = sequence->FindTrack((*sequence)->activeTracks.video);
  if (active != nullptr && (*active)->kind == project::TrackKind::Video && !(*active)->locked) {
    return DeleteTrack((*active)->id);
  }
  SetStatus(u"Select a clip or an active track first");
  return false;
}

bool EditorContext::DeleteHistoryActions(std::uint64_t index) {
  const std::uint64_t length = history_.Count();
  if (index == 0 || index > length) {
    SetStatus(u"Select a History action to delete");
    return false;
  }
  std::vector<std::u16string> labels;
  labels.reserve(length);
  for (const auto& command : history_.Commands())
    labels.push_back(command->Label());
  CaptureHistoryViewState();
  const std::uint64_t before = history_.Position();
  history_.ResetPendingRanges();
  if (!history_.DiscardFrom(project_, index - 1)) {
    SetStatus(u"Could not delete the selected History actions");
    return false;
  }
  if (history_.Position() != before) {
    AfterHistoryMove();
  } else {
    PruneStaleReferences();
  }
  selectionHistory_.resize(history_.Count() + 1);

  const std::u16string& label = labels[index - 1];
  if (index == length) {
    ReplaceStatusText(u"Deleted History action: " + label);
  } else {
    ReplaceStatusText(u"Deleted " + crl::platform::WidenText(std::to_string(length - index + 1)) +
                      u" History actions from " + label);
  }
  RaiseEvent(Event::ProjectChanged);
  NotifySelectionChanged();
  RaiseEvent(Event::SourceViewerChanged);
  RaiseEvent(Event::ProgramViewerChanged);
  return true;
}

}  // namespace rhv::app
