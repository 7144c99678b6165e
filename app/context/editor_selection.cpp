#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"
#include "app/context/frame_math.h"
#include "project/commands/tracks/track_flags.h"

namespace rhv::app {
namespace {

bool SelectionHolds(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The clip under the time on the track: it starts at or before the time and ends after it.
const project::Clip* ClipAtTime(const project::Track& track, std::int64_t time) {
  for (const project::ClipHandle& clip : *track->clips) {
    if (clip->timelineStart <= time && time < project::ClipEnd(*clip)) return &*clip;
  }
  return nullptr;
}

// Top to bottom as the timeline draws them: video from the last, transcript, audio.
std::vector<const project::Track*> DisplayOrder(const project::Sequence& sequence) {
  std::vector<const project::Track*> order;
  for (auto it = sequence->videoTracks.rbegin(); it != sequence->videoTracks.rend(); ++it)
    order.push_back(&*it);
  for (const project::Track& track : sequence->transcriptTracks)
    order.push_back(&track);
  for (const project::Track& track : sequence->audioTracks)
    order.push_back(&track);
  return order;
}

bool Editable(const project::Track& track) { return track->targeted && !track->locked; }

// The first clip starting at or after the time (forward), or the last ending at or before it,
// other than the clip to pass over.
const project::Clip* NextClipFrom(const project::Track& track, std::int64_t time, bool forward,
                                  std::uint64_t passOver) {
  const project::Clip* found = nullptr;
  for (const project::ClipHandle& clip : *track->clips) {
    if (clip->id == passOver) continue;
    if (forward && clip->timelineStart >= time) return &*clip;
    if (!forward && project::ClipEnd(*clip) <= time) found = &*clip;
  }
  return found;
}

std::u16string_view NoClipText(bool forward) {
  return forward ? u"No later clip" : u"No earlier clip";
}

}  // namespace

std::vector<std::uint64_t> EditorContext::GroupOf(std::uint64_t clipId, bool alone) const {
  if (alone) return {clipId};
  const project::Sequence* sequence = ActiveSequence();
  std::vector<std::uint64_t> group;
  if (sequence != nullptr) group = sequence->ClipsGroupedWith(clipId);
  if (group.empty()) group = {clipId};
  return group;
}

void EditorContext::TargetProgramViewer() {
  if (viewerTarget_ == ViewerTarget::Source) SetViewerTarget(ViewerTarget::Program);
}

void EditorContext::SetSelection(std::vector<std::uint64_t> ids) {
  if (!ids.empty()) TargetProgramViewer();
  ForgetGapAndTransition();
  selectedClipIds_ = std::move(ids);
  pickedAlone_.clear();
  NotifySelectionChanged();
}

void EditorContext::ClearSelection() {
  if (selectedClipIds_.empty() && pickedAlone_.empty() && !gapSelected_ &&
      selectedTransitionId_ == 0) {
    return;
  }
  ForgetGapAndTransition();
  selectedClipIds_.clear();
  pickedAlone_.clear();
  NotifySelectionChanged();
}

void EditorContext::SelectClip(std::uint64_t clipId, SelectMode mode, bool alone) {
  if (clipId == 0) {
    ClearSelection();
    return;
  }
  TargetProgramViewer();
  ForgetGapAndTransition();
  const std::vector<std::uint64_t> group = GroupOf(clipId, alone);
  if (mode == SelectMode::Replace) {
    if (selectedClipIds_ == group &&
        (alone ? pickedAlone_ == std::vector<std::uint64_t>{clipId} : pickedAlone_.empty())) {
      return;
    }
    selectedClipIds_ = group;
    pickedAlone_.clear();
    if (alone) pickedAlone_.push_back(clipId);
    NotifySelectionChanged();
    return;
  }
  const bool toggle = mode == SelectMode::Toggle;
  if (alone) {
    if (!SelectionHolds(selectedClipIds_, clipId)) {
      selectedClipIds_.push_back(clipId);
      pickedAlone_.push_back(clipId);
    } else if (toggle) {
      std::erase(selectedClipIds_, clipId);
      std::erase(pickedAlone_, clipId);
    } else {
      return;
    }
    NotifySelectionChanged();
    return;
  }
  const bool all = std::all_of(group.begin(), group.end(), [this](std::uint64_t id) {
    return SelectionHolds(selectedClipIds_, id);
  });
  if (all && !toggle) return;
  for (const std::uint64_t id : group) {
    std::erase(pickedAlone_, id);
    if (all) {
      std::erase(selectedClipIds_, id);
    } else if (!SelectionHolds(selectedClipIds_, id)) {
      selectedClipIds_.push_back(id);
    }
  }
  NotifySelectionChanged();
}

void EditorContext::SetClipSelected(std::uint64_t clipId, bool toggle) {
  if (clipId == 0) {
    ClearSelection();
    return;
  }
  ForgetGapAndTransition();
  if (toggle) {
    if (SelectionHolds(selectedClipIds_, clipId)) {
      std::erase(selectedClipIds_, clipId);
      std::erase(pickedAlone_, clipId);
    } else {
      selectedClipIds_.push_back(clipId);
    }
  } else if (selectedClipIds_ != std::vector<std::uint64_t>{clipId} || !pickedAlone_.empty()) {
    selectedClipIds_ = {clipId};
    pickedAlone_.clear();
  }
  NotifySelectionChanged();
}

std::vector<std::uint64_t> EditorContext::SelectedClips() const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return selectedClipIds_;
  std::vector<std::uint64_t> clips;
  for (const std::uint64_t id : selectedClipIds_) {
    const std::vector<std::uint64_t> members =
        SelectionHolds(pickedAlone_, id)
            ? (sequence->FindClip(id) != nullptr ? std::vector<std::uint64_t>{id}
                                                 : std::vector<std::uint64_t>{})
            : sequence->ClipsGroupedWith(id);
    for (const std::uint64_t member : members) {
      if (!SelectionHolds(clips, member)) clips.push_back(member);
    }
  }
  return clips;
}

bool EditorContext::IsClipSelected(std::uint64_t clipId) const {
  return SelectionHolds(selectedClipIds_, clipId);
}

bool EditorContext::SelectClipAtPlayhead() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    SetStatus(u"Open a sequence first");
    return false;
  }
  const std::int64_t playhead = (*sequence)->playhead;
  for (const project::Track* track : DisplayOrder(*sequence)) {
    if ((*track)->kind == project::TrackKind::Transcript || !Editable(*track)) continue;
    if (const project::Clip* clip = ClipAtTime(*track, playhead)) {
      const std::u16string name = clip->name;
      SelectClip(clip->id, SelectMode::Replace, false);
      SetStatus(u"Selected " + name);
      return true;
    }
  }
  SetStatus(u"No clip under the playhead on a targeted track");
  return false;
}

bool EditorContext::SelectAllOnTrack() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const project::Track* track = nullptr;
  if (!selectedClipIds_.empty()) track = sequence->FindTrackOfClip(selectedClipIds_.front());
  if (track == nullptr) {
    for (const project::Track* candidate : sequence->Tracks()) {
      if ((*candidate)->targeted && !(*candidate)->locked &&
          ClipAtTime(*candidate, (*sequence)->playhead) != nullptr) {
        track = candidate;
        break;
      }
    }
  }
  if (track == nullptr) {
    SetStatus(u"No track to select");
    return false;
  }
  if ((*track)->clips->empty()) {
    SetStatus(u"Track is empty");
    return false;
  }
  std::vector<std::uint64_t> ids;
  for (const project::ClipHandle& clip : *(*track)->clips)
    ids.push_back(clip->id);
  const std::u16string name = (*track)->name;
  SetSelection(std::move(ids));
  SetStatus(u"Selected all clips on " + name);
  return true;
}

bool EditorContext::GoToSelectionEdge(bool start) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  bool found = false;
  std::int64_t edge = 0;
  for (const std::uint64_t id : SelectedClips()) {
    const project::Clip* clip = sequence->FindClip(id);
    if (clip == nullptr) continue;
    const std::int64_t at = start ? clip->timelineStart : project::ClipEnd(*clip);
    edge = !found ? at : start ? std::min(edge, at) : std::max(edge, at);
    found = true;
  }
  if (!found) {
    SetStatus(u"Select a clip first");
    return false;
  }
  const crl::Rational rate = (*sequence)->settings.frameRate;
  // The end lands on the selection's last frame, not past it.
  if (!start && edge > 0) edge -= FrameLength(rate);
  SetPlayhead(std::max<std::int64_t>(edge, 0));
  return true;
}

bool EditorContext::SelectAdjacentClip(bool forward) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  std::int64_t reference = (*sequence)->playhead;
  const project::Track* track = nullptr;
  std::uint64_t selected = 0;
  if (!selectedClipIds_.empty()) {
    if (const project::Clip* clip = sequence->FindClip(selectedClipIds_.front())) {
      selected = clip->id;
      reference = forward ? project::ClipEnd(*clip) : clip->timelineStart;
      track = sequence->FindTrackOfClip(selected);
    }
  }
  if (track == nullptr) {
    for (const project::Track* candidate : sequence->Tracks()) {
      if (Editable(*candidate) && ClipAtTime(*candidate, (*sequence)->playhead) != nullptr) {
        track = candidate;
        break;
      }
    }
  }
  if (track == nullptr) {
    // The nearest clip in the direction on any targeted track; the earlier track on a tie.
    std::optional<std::int64_t> best;
    for (const project::Track* candidate : sequence->Tracks()) {
      if (!Editable(*candidate)) continue;
      for (const project::ClipHandle& clip : *(*candidate)->clips) {
        const std::int64_t distance = forward ? clip->timelineStart - reference
                                              : reference - project::ClipEnd(*clip);
        if (distance >= 0 && (!best || distance < *best)) {
          best = distance;
          track = candidate;
        }
      }
    }
  }
  const project::Clip* found =
      track != nullptr ? NextClipFrom(*track, reference, forward, selected) : nullptr;
  if (found == nullptr) {
    SetStatus(std::u16string(NoClipText(forward)));
    return false;
  }
  const std::uint64_t id = found->id;
  const std::int64_t start = found->timelineStart;
  const std::u16string name = found->name;
  SelectClip(id, SelectMode::Replace, false);
  SetPlayhead(start);
  SetStatus(u"Selected " + name);
  return true;
}

bool EditorContext::ExtendSelection(bool forward) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  if (selectedClipIds_.empty()) return SelectAdjacentClip(forward);
  const project::Track* track = nullptr;
  for (const std::uint64_t id : selectedClipIds_) {
    if ((track = sequence->FindTrackOfClip(id)) != nullptr) break;
  }
  if (track == nullptr) return false;
  const project::Clip* edgeClip = nullptr;
  for (const std::uint64_t id : selectedClipIds_) {
    if (sequence->FindTrackOfClip(id) != track) continue;
    const project::Clip* clip = sequence->FindClip(id);
    if (edgeClip == nullptr ||
        (forward ? project::ClipEnd(*clip) > project::ClipEnd(*edgeClip)
                 : clip->timelineStart < edgeClip->timelineStart)) {
      edgeClip = clip;
    }
  }
  const std::int64_t edge = forward ? project::ClipEnd(*edgeClip) : edgeClip->timelineStart;
  const project::Clip* found = NextClipFrom(*track, edge, forward, edgeClip->id);
  if (found == nullptr) {
    SetStatus(std::u16string(NoClipText(forward)));
    return false;
  }
  std::vector<std::uint64_t> ids = selectedClipIds_;
  if (!SelectionHolds(ids, found->id)) ids.push_back(found->id);
  SetSelection(std::move(ids));
  return true;
}

bool EditorContext::SelectClipAboveBelow(bool above) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const project::Clip* selected =
      selectedClipIds_.empty() ? nullptr : sequence->FindClip(selectedClipIds_.front());
  const std::int64_t probe = selected != nullptr
                                 ? selected->timelineStart + selected->timelineDuration / 2
                                 : (*sequence)->playhead;
  const std::vector<const project::Track*> order = DisplayOrder(*sequence);
  const auto count = static_cast<std::ptrdiff_t>(order.size());
  std::ptrdiff_t at = above ? count - 1 : 0;
  if (selected != nullptr) {
    const project::Track* own = sequence->FindTrackOfClip(selected->id);
    const auto it = std::find(order.begin(), order.end(), own);
    if (it != order.end()) at = (it - order.begin()) + (above ? -1 : 1);
  }
  for (; at >= 0 && at < count; at += above ? -1 : 1) {
    const project::Track& track = *order[static_cast<std::size_t>(at)];
    if (track->locked) continue;
    if (const project::Clip* clip = ClipAtTime(track, probe)) {
      SelectClip(clip->id, SelectMode::Replace, false);
      return true;
    }
  }
  SetStatus(above ? u"Nothing above" : u"Nothing below");
  return false;
}

bool EditorContext::SelectGap(std::uint64_t trackId, std::int64_t tick) {
  const project::Sequence* sequence = ActiveSequence();
  const project::Track* track = sequence != nullptr ? sequence->FindTrack(trackId) : nullptr;
  const std::optional<project::TickInterval> gap =
      track != nullptr && !(*track)->locked ? track->GapAt(tick) : std::nullopt;
  if (!gap) {
    ClearSelection();
    return false;
  }
  TargetProgramViewer();
  selectedClipIds_.clear();
  const TickRange span{gap->start, gap->end};
  if (gapSelected_ && gapTrack_ == trackId && gapSpan_ == span && selectedTransitionId_ == 0) {
    return true;
  }
  pickedAlone_.clear();
  ForgetGapAndTransition();
  gapSelected_ = true;
  gapTrack_ = trackId;
  gapSpan_ = span;
  NotifySelectionChanged();
  return true;
}

bool EditorContext::SelectGapAtPlayhead() {
  const project::Sequence* sequence = ActiveSequence();
  std::uint64_t found = 0;
  bool passed = false;
  std::int64_t playhead = 0;
  if (sequence != nullptr) {
    playhead = (*sequence)->playhead;
    for (const project::Track* track : sequence->Tracks()) {
      if (!Editable(*track)) continue;
      if (track->GapAt(playhead)) {
        found = (*track)->id;
        break;
      }
      passed = true;
    }
  }
  // Targeted tracks without a gap there leave nothing selected on the way.
  if (passed) ClearSelection();
  if (found == 0) {
    SetStatus(u"No gap under the playhead on a targeted track");
    return false;
  }
  SelectGap(found, playhead);
  SetStatus(u"Gap selected. Press Delete to close it.");
  return true;
}

bool EditorContext::SelectTransition(std::uint64_t trackId, std::uint64_t transitionId) {
  const project::Sequence* sequence = ActiveSequence();
  const project::Track* track =
      sequence != nullptr && trackId != 0 ? sequence->FindTrack(trackId) : nullptr;
  if (transitionId == 0 || track == nullptr || track->FindTransition(transitionId) == nullptr) {
    ClearSelection();
    return false;
  }
  TargetProgramViewer();
  selectedClipIds_.clear();
  if (selectedTransitionTrack_ == trackId && selectedTransitionId_ == transitionId &&
      !gapSelected_) {
    return true;
  }
  pickedAlone_.clear();
  ForgetGapAndTransition();
  selectedTransitionTrack_ = trackId;
  selectedTransitionId_ = transitionId;
  NotifySelectionChanged();
  return true;
}

bool EditorContext::ApplyTrackEdits(
    std::vector<std::unique_ptr<crl::Command<project::Project>>> edits) {
  for (auto& edit : edits) {
    if (!ApplyEdit(std::move(edit))) return false;
  }
  return true;
}

bool EditorContext::SetAllTrackTargets(bool on) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    SetStatus(u"Open a sequence first");
    return false;
  }
  std::vector<std::unique_ptr<crl::Command<project::Project>>> edits;
  for (const project::Track* track : sequence->Tracks()) {
    if (!(*track)->locked && (*track)->targeted != on) {
      edits.push_back(project::commands::SetTrackFlag((*sequence)->id, (*track)->id,
                                                      project::TrackFlag::Targeted, on));
    }
  }
  if (edits.empty()) {
    SetStatus(on ? u"Every unlocked track is already targeted" : u"No track is targeted");
    return true;
  }
  if (!ApplyTrackEdits(std::move(edits))) {
    SetStatus(u"Those tracks could not be targeted");
    return false;
  }
  SetStatus(on ? u"Targeted every unlocked track" : u"Cleared every track target");
  return true;
}

bool EditorContext::ToggleTrackTarget(bool only) {
  const project::Track* track = TrackOfSelection();
  if (track == nullptr) return false;
  const project::Sequence* sequence = ActiveSequence();
  if ((*track)->locked) {
    SetStatus(u"Unlock this track before targeting it");
    return false;
  }
  const std::uint64_t sequenceId = (*sequence)->id;
  const std::uint64_t trackId = (*track)->id;
  const std::u16string name = (*track)->name;
  const bool on = only || !(*track)->targeted;
  std::vector<std::unique_ptr<crl::Command<project::Project>>> edits;
  if (only) {
    for (const project::Track& other : sequence->TracksOfKind((*track)->kind)) {
      if (other->id != trackId && other->targeted && !other->locked) {
        edits.push_back(project::commands::SetTrackFlag(sequenceId, other->id,
                                                        project::TrackFlag::Targeted, false));
      }
    }
  }
  if (on != (*track)->targeted) {
    edits.push_back(
        project::commands::SetTrackFlag(sequenceId, trackId, project::TrackFlag::Targeted, on));
  }
  if (edits.empty()) {
    SetStatus(name + u" is already the only targeted row");
    return true;
  }
  if (!ApplyTrackEdits(std::move(edits))) {
    SetStatus(u"That track could not be targeted");
    return false;
  }
  SetStatus(name + (on ? u" is targeted" : u" is no longer targeted"));
  return true;
}

}  // namespace rhv::app
