#include "app/context/editor_context.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/context/builtin_catalogues.h"
#include "graphics/lottie_renderer/lottie_media.h"
#include "media/vector/vector_media.h"
#include "platform/time/tick_math.h"
#include "project/commands/edits.h"

namespace rhv::app {
namespace {

using project::ChangedRanges;
using project::Sequence;

constexpr std::array<std::u16string_view, 3> kAudioEffectLabels = {u"Effect", u"High Pass",
                                                                   u"Set Gain"};
constexpr std::array<std::u16string_view, 4> kLevelLabels = {u"Fade In", u"Set Volume",
                                                             u"Normalize Loudness", u"Duck Under"};

bool Touches(const ChangedRanges& ranges, std::uint64_t sequenceId) {
  if (sequenceId == 0) return false;
  if (ranges.all) return true;
  return std::any_of(
      ranges.ranges.begin(), ranges.ranges.end(),
      [sequenceId](const project::ChangedRange& r) { return r.objectId == sequenceId; });
}

bool Covers(const ChangedRanges& ranges, std::uint64_t sequenceId, std::int64_t tick) {
  if (ranges.all) return true;
  return std::any_of(ranges.ranges.begin(), ranges.ranges.end(),
                     [&](const project::ChangedRange& r) {
                       return r.objectId == sequenceId && r.start <= tick && tick < r.end;
                     });
}

std::string_view OutcomeWord(std::int32_t outcome) {
  return outcome == crl::kCommandApplied    ? "applied"
         : outcome == crl::kCommandNoChange ? "no-change"
                                            : "refused";
}

}  // namespace

EditorContext::EditorContext(CommandOriginTrace* trace) : trace_(trace) {
  // Effects made from here on must carry every family's parameters.
  RegisterBuiltinCatalogues();
  // Imports and filmstrips of Lottie and SVG files reach their readers through hooks below the
  // vector media code; they are put in place before anything can be imported.
  media::InstallVectorMedia();
  media::InstallLottieMedia();
  project_.AddSequence(u"Sequence 01", crl::Rational{25, 1}, 1920, 1080, 48000,
                       project::SequenceKind::Timeline, project_.bins()[0].id);
  project_.SetModified(false);
  history_.MarkSaved(project_);
  selectionHistory_.assign(1, CaptureSelectionState());
}

EditorContext::~EditorContext() {
  ClearHistory();
}

void EditorContext::ClearHistory() {
  // Changes that were never saved are being dropped; a discarded take's files may still be
  // wanted by whoever closes without saving.
  if (project_->modified) {
    history_.ClearKeepingFiles();
  } else {
    history_.Clear();
  }
}

const Sequence* EditorContext::ActiveSequence() const {
  return project_.FindSequence(project_->activeSequenceId);
}

std::int32_t EditorContext::ExecuteCommand(std::unique_ptr<crl::Command<project::Project>> command,
                                           std::u16string_view refusalText,
                                           std::u16string_view noChangeText) {
  if (!command) return crl::kCommandRefused;
  CommandOriginTrace& trace = trace_ != nullptr ? *trace_ : CommandOriginTrace::Instance();
  std::u16string label;
  if (trace.Enabled()) label = command->Label();

  const Sequence* active = ActiveSequence();
  const std::uint64_t noted = active != nullptr ? (*active)->id : 0;
  const bool wasEasy = active != nullptr && (*active)->kind == project::SequenceKind::Easy;
  const std::int64_t oldDuration = active != nullptr ? active->Duration() : 0;

  const SelectionState before = CaptureSelectionState();
  const std::uint64_t oldPosition = history_.Position();
  const std::uint64_t oldCount = history_.Count();

  history_.ResetPendingRanges();
  const std::int32_t outcome = history_.Push(
      project_, std::make_unique<project::UndoStack::TrackedCommand>(std::move(command), history_));
  if (trace.Enabled()) trace.Write(label, OutcomeWord(outcome));

  if (outcome == crl::kCommandApplied) {
    ++revisions_.edit;
    ++revisions_.historyEdit;
    if (history_.LastAffectsPlayback()) InvalidatePlayback(false);
    PruneSelection();
    const Sequence* now = ActiveSequence();
    if (wasEasy && now != nullptr && (*now)->id == noted &&
        (*now)->kind == project::SequenceKind::Easy) {
      const std::int64_t duration = now->Duration();
      if (duration < oldDuration && (*now)->playhead > duration) {
        project_.MutableSequence(noted)->SetPlayhead(std::max<std::int64_t>(duration, 0));
        ++revisions_.playheadChanges;
      }
    }
    revisions_.trimmedCommands += history_.LastTrimmed();
    RecordSelectionHistory(oldPosition, oldCount, before);
    RaiseEvent(EditorEvent::Document);
    if (Sequence* sequence = project_.MutableSequence(project_->activeSequenceId)) {
      if ((*sequence)->selection != selectedClipIds_) {
        sequence->Detach().selection = selectedClipIds_;
      }
    }
    RaiseEvent(EditorEvent::Selection);
    RaiseEvent(EditorEvent::SourceViewer);
    RaiseEvent(EditorEvent::ProgramViewer);
    // The label is that of the command pushed; a merged command keeps its own label.
    AfterEdit(history_.Commands().empty() ? std::u16string() : history_.Commands().back()->Label());
    return outcome;
  }
  if (outcome == crl::kCommandNoChange) {
    if (!noChangeText.empty()) SetStatus(std::u16string(noChangeText));
    return outcome;
  }

  std::u16string text(refusalText);
  if (text.empty()) {
    const Sequence* sequence = ActiveSequence();
    if (sequence != nullptr && !selectedClipIds_.empty()) {
      const bool allLocked = std::all_of(
          selectedClipIds_.begin(), selectedClipIds_.end(), [sequence](std::uint64_t id) {
            const project::Track* track = sequence->FindTrackOfClip(id);
            return track != nullptr && (*track)->locked;
          });
      if (allLocked) {
        text = selectedClipIds_.size() == 1
                   ? u"That clip is on a locked track. Unlock the track to edit it."
                   : u"Those clips are on locked tracks. Unlock them to edit.";
      }
    }
  }
  if (!text.empty()) SetStatus(std::move(text));
  return outcome;
}

void EditorContext::ReplaceProject(project::Project project) {
  ClearHistory();
  project_ = std::move(project);
  ++generation_;
  if (!project_->modified) {
    history_.MarkSaved(project_);
    project_.SetModified(false);
  } else {
    // Restored from a recovery copy: what the file holds is not known.
    history_.RecordSavedDocument(std::nullopt);
  }
  selectedClipIds_.clear();
  selectionHistory_.assign(1, CaptureSelectionState());
}

SelectionState EditorContext::CaptureSelectionState() const {
  return {project_->activeSequenceId, selectedClipIds_};
}

void EditorContext::RecordSelectionHistory(std::uint64_t oldPosition, std::uint64_t oldCount,
                                           const SelectionState& state) {
  // One entry per history position: the push dropped the redo tail after oldPosition, and
  // trimming dropped entries from the front.
  if (selectionHistory_.size() != oldCount + 1) selectionHistory_.resize(oldCount + 1);
  selectionHistory_.resize(std::min<std::size_t>(selectionHistory_.size(), oldPosition + 1));
  if (!history_.LastMerged() && oldPosition < selectionHistory_.size()) {
    selectionHistory_[oldPosition] = state;
  }
  const std::uint64_t trimmed =
      std::min<std::uint64_t>(history_.LastTrimmed(), selectionHistory_.size());
  selectionHistory_.erase(selectionHistory_.begin(),
                          selectionHistory_.begin() + static_cast<std::ptrdiff_t>(trimmed));
  selectionHistory_.resize(history_.Count() + 1);
  selectionHistory_[history_.Position()] = CaptureSelectionState();
}

void EditorContext::PruneSelection() {
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    selectedClipIds_.clear();
    return;
  }
  std::erase_if(selectedClipIds_,
                [sequence](std::uint64_t id) { return sequence->FindClip(id) == nullptr; });
}

void EditorContext::InvalidatePlayback(bool everything) {
  ++revisions_.playbackChanges;
  const ChangedRanges ranges = everything ? ChangedRanges::Everything() : history_.PendingRanges();
  if (const Sequence* active = ActiveSequence()) {
    if (Touches(ranges, (*active)->id)) {
      ++revisions_.activeSequence;
      if (Covers(ranges, (*active)->id, (*active)->playhead)) ++revisions_.frame;
    }
  }
  if (project_.FindSequence(sourceSequenceId_) != nullptr && Touches(ranges, sourceSequenceId_)) {
    ++revisions_.secondaryViewer;
  }
}

void EditorContext::Subscribe(EditorEvent event, std::function<void()> callback) {
  if (callback) subscribers_[static_cast<std::size_t>(event)].push_back(std::move(callback));
}

void EditorContext::RaiseEvent(EditorEvent event) {
  // A subscriber may subscribe further ones; those are called from the next event on.
  const std::vector<std::function<void()>> callbacks =
      subscribers_[static_cast<std::size_t>(event)];
  for (const auto& callback : callbacks)
    callback();
}

void EditorContext::AfterEdit(const std::u16string& label) {
  levelRefresh_.clear();
  if (std::find(kAudioEffectLabels.begin(), kAudioEffectLabels.end(), label) !=
      kAudioEffectLabels.end()) {
    ++revisions_.audioEffects;
  }
  const bool level =
      std::find(kLevelLabels.begin(), kLevelLabels.end(), label) != kLevelLabels.end() ||
      label.starts_with(u"Clip Volume");
  const Sequence* sequence = ActiveSequence();
  if (!level || sequence == nullptr) return;
  const auto add = [this](std::uint64_t id) {
    if (std::find(levelRefresh_.begin(), levelRefresh_.end(), id) == levelRefresh_.end()) {
      levelRefresh_.push_back(id);
    }
  };
  if (label == u"Duck Under" || label == u"Normalize Loudness") {
    for (const project::Track& track : (*sequence)->audioTracks) {
      for (const project::ClipHandle& clip : *track->clips)
        add(clip->id);
    }
    return;
  }
  for (const std::uint64_t id : selectedClipIds_) {
    const project::Clip* clip = sequence->FindClip(id);
    if (clip == nullptr) continue;
    if (clip->kind == project::ClipKind::Audio) {
      add(id);
      continue;
    }
    for (const std::uint64_t member : sequence->ClipsGroupedWith(id)) {
      const project::Clip* linked = sequence->FindClip(member);
      if (linked != nullptr && linked->kind == project::ClipKind::Audio) add(member);
    }
  }
  for (const std::uint64_t id : selectedClipIds_) {
    const project::Clip* clip = sequence->FindClip(id);
    if (clip != nullptr && clip->kind == project::ClipKind::Nested) add(id);
  }
}

bool EditorContext::CanEditSourceIntoSequence(std::u16string* message) const {
  const auto refuse = [message](std::u16string_view text) {
    if (message != nullptr) *message = text;
    return false;
  };
  const Sequence* target = ActiveSequence();
  const Sequence* source = project_.FindSequence(sourceSequenceId_);
  if (target == nullptr || source == nullptr) {
    return refuse(u"Load a source and open a sequence first");
  }
  if ((*source)->id == (*target)->id) return refuse(u"A sequence cannot be edited into itself");
  if (!project_.CanNestSequence((*target)->id, (*source)->id)) {
    return refuse(u"That sequence already contains this one, so nesting it here would loop");
  }
  if (source->Duration() <= 0) return refuse(u"The source sequence is empty");
  return true;
}

}  // namespace rhv::app
