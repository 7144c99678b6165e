#include <algorithm>
#include <string>

#include "app/context/editor_context.h"

namespace rhv::app {

void EditorContext::CaptureHistoryViewState() {
  selectionHistory_.resize(history_.Count() + 1);
  selectionHistory_[std::min(history_.Position(), history_.Count())] = CaptureSelectionState();
}

void EditorContext::RestoreHistoryViewState(std::uint64_t position) {
  if (position >= selectionHistory_.size() || !selectionHistory_[position].recorded) return;
  const SelectionState& state = selectionHistory_[position];
  if (state.activeSequenceId != 0 && state.activeSequenceId != project_->activeSequenceId &&
      project_.FindSequence(state.activeSequenceId) != nullptr) {
    project_.SetActiveSequenceId(state.activeSequenceId);
    ClearClipIsolation();
  }
  selectedClipIds_ = state.selectedClipIds;
  pickedAlone_ = state.pickedAlone;
  if (state.sourceMediaId != 0 && project_.FindMedia(state.sourceMediaId) != nullptr) {
    if (state.sourceMediaId != sourceMediaId_ || sourceSequenceId_ != 0) {
      sourceMediaId_ = state.sourceMediaId;
      sourceSequenceId_ = 0;
      sourcePlaying_ = false;
    }
    sourcePosition_ = ClampSourcePosition(state.sourcePosition);
    sourceIn_ = state.sourceIn == kNoTime ? kNoTime : SnapSourceTime(state.sourceIn);
    sourceOut_ = state.sourceOut == kNoTime ? kNoTime : SnapSourceTime(state.sourceOut);
  }
  viewerTarget_ = state.viewerTarget;
  // Put back at once: an undo shows the view as it was, without animation.
  StopTimelineAnimations();
  timelineView_.scroll = state.timelineScroll;
  timelineView_.zoom = std::clamp(state.timelineZoom, TimelineViewState::kMinZoom,
                                  TimelineViewState::kMaxZoom);
  timelineView_.verticalScroll = std::max(state.timelineVerticalScroll, 0.0f);
  PruneStaleReferences();
}

void EditorContext::PruneStaleReferences() {
  PruneSelection();
  if (sourceMediaId_ != 0 && project_.FindMedia(sourceMediaId_) == nullptr) {
    sourceMediaId_ = 0;
    sourcePosition_ = 0;
    sourceIn_ = kNoTime;
    sourceOut_ = kNoTime;
    sourcePlaying_ = false;
  }
  if (sourceSequenceId_ != 0 && project_.FindSequence(sourceSequenceId_) == nullptr) {
    sourceSequenceId_ = 0;
    sourcePlaying_ = false;
    SetStatus(u"The sequence open in Source was deleted, so Source is empty");
  }
}

void EditorContext::AfterHistoryMove() {
  ++revisions_.edit;
  ++revisions_.historyEdit;
  if (history_.LastAffectsPlayback()) InvalidatePlayback(false);
  // Trim mode ends quietly: the cut it showed may be gone.
  trimMonitor_ = TrimMonitorState();
  RestoreHistoryViewState(history_.Position());
  PruneStaleReferences();
  RefreshAudioPreviews();
}

bool EditorContext::StepHistory(bool forward) {
  CaptureHistoryViewState();
  const std::uint64_t position = history_.Position();
  // The command the step crosses: the one before the position, or the one at it.
  const bool exists = forward ? position < history_.Count() : position > 0;
  const std::u16string label =
      exists ? history_.Commands()[forward ? position : position - 1]->Label() : std::u16string();
  history_.ResetPendingRanges();
  if (!(forward ? history_.Redo(project_) : history_.Undo(project_))) {
    SetStatus(forward ? u"Nothing to redo" : u"Nothing to undo");
    return false;
  }
  AfterHistoryMove();
  SetStatus((forward ? u"Redo " : u"Undo ") + label);
  RaiseEvent(Event::ProjectChanged);
  NotifySelectionChanged();
  RaiseEvent(Event::SourceViewerChanged);
  RaiseEvent(Event::ProgramViewerChanged);
  AfterEdit(label);
  return true;
}

std::u16string EditorContext::HistoryBaseLabel() const {
  if (droppedCount_ > 0) return u"Oldest Available State";
  if (historyCleared_) return u"State When History Was Cleared";
  return u"Session Start";
}

bool EditorContext::RestoreHistoryState(std::uint64_t position) {
  if (position > history_.Count()) {
    SetStatus(u"That history state is no longer available");
    return false;
  }
  CaptureHistoryViewState();
  const std::uint64_t before = history_.Position();
  history_.ResetPendingRanges();
  const bool moved = history_.MoveTo(project_, position);
  if (history_.Position() == before) return moved;
  AfterHistoryMove();

  const std::uint64_t reached = history_.Position();
  std::u16string text;
  if (!moved) {
    text = u"Could not restore the requested history state";
  } else if (reached > 0) {
    text = u"History: " + history_.Commands()[reached - 1]->Label();
  } else {
    text = u"History: " + HistoryBaseLabel();
    if (droppedCount_ == 1) {
      text += u". 1 earlier action is no longer available.";
    } else if (droppedCount_ > 1) {
      const std::string count = std::to_string(droppedCount_);
      text += u". " + std::u16string(count.begin(), count.end()) +
              u" earlier actions are no longer available.";
    }
  }
  // Straight into the line: a jump's report neither times out nor enters the status history.
  status_.text = std::move(text);
  RaiseEvent(Event::ProjectChanged);
  NotifySelectionChanged();
  RaiseEvent(Event::SourceViewerChanged);
  RaiseEvent(Event::ProgramViewerChanged);
  return moved;
}

bool EditorContext::ClearHistory() {
  if (history_.Count() == 0) {
    SetStatus(u"History is already clear");
    return false;
  }
  history_.ResetPendingRanges();
  DropHistory();
  selectionHistory_.assign(1, CaptureSelectionState());
  droppedCount_ = 0;
  historyCleared_ = true;
  ++revisions_.historyEdit;
  SetStatus(u"History cleared");
  RaiseEvent(Event::ProjectChanged);
  return true;
}

}  // namespace rhv::app
