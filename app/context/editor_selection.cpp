#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"
#include "app/context/frame_math.h"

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
  selectedClipIds_ = std::move(ids);
  pickedAlone_.clear();
  NotifySelectionChanged();
}

void EditorContext::ClearSelection() {
  if (selectedClipIds_.empty() && pickedAlone_.empty()) return;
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
  std::vector<const project::Track*> order;
  for (auto it = (*sequence)->videoTracks.rbegin(); it != (*sequence)->videoTracks.rend(); ++it)
    order.push_back(&*it);
  for (const project::Track& track : (*sequence)->audioTracks)
    order.push_back(&track);
  for (const project::Track* track : order) {
    if (!(*track)->targeted || (*track)->locked) continue;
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

}  // namespace rhv::app
