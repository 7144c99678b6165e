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

// Labels are compared before translation, exactly and case-sensitively.
constexpr std::array<std::u16string_view, 6> kAudioEffectLabelParts = {
    u"Effect", u"High Pass", u"Low Pass", u"Compressor", u"Denoise", u"De-noise"};
constexpr std::array<std::u16string_view, 11> kAudioEffectLabels = {
    u"Set Gain",   u"Set Cutoff", u"Set Resonance", u"Set Threshold", u"Set Ratio",   u"Set Attack",
    u"Set Release", u"Set Makeup", u"Set Strength",  u"Set Model",     u"Set Material"};
constexpr std::array<std::u16string_view, 14> kLevelLabels = {
    u"Fade In",           u"Fade Out",          u"Set Fade In",        u"Set Fade Out",
    u"Set Volume",        u"Set Pan",           u"Adjust Volume",      u"Adjust Pan",
    u"Paste Attributes",  u"Remove Attributes", u"Normalize Loudness", u"Duck Under",
    u"Add Keyframe",      u"Move Keyframes"};

template <std::size_t N>
bool IsOneOf(const std::array<std::u16string_view, N>& labels, std::u16string_view label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// "Set Channel 2 Level": one channel's level of the selected audio clips.
bool IsChannelLevelLabel(std::u16string_view label) {
  constexpr std::u16string_view kPrefix = u"Set Channel ";
  constexpr std::u16string_view kSuffix = u" Level";
  if (!label.starts_with(kPrefix) || !label.ends_with(kSuffix)) return false;
  const std::u16string_view digits =
      label.substr(kPrefix.size(), label.size() - kPrefix.size() - kSuffix.size());
  return !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                        [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool Covers(const ChangedRanges& ranges, std::int64_t tick) {
  if (ranges.all) return true;
  return std::any_of(ranges.ranges.begin(), ranges.ranges.end(),
                     [tick](const project::ChangedRange& r) { return r.start <= tick && tick < r.end; });
}

bool Empty(const ChangedRanges& ranges) { return !ranges.all && ranges.ranges.empty(); }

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
  AbandonClipboardPaste();
  JoinClipboardWorker();
  DropHistory();
}

void EditorContext::DropHistory() {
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
    PruneStaleReferences();
    RefreshAudioPreviews();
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
    droppedCount_ += history_.LastTrimmed();
    RecordSelectionHistory(oldPosition, oldCount, before);
    RaiseEvent(EditorEvent::ProjectChanged);
    NotifySelectionChanged();
    RaiseEvent(EditorEvent::SourceViewerChanged);
    RaiseEvent(EditorEvent::ProgramViewerChanged);
    // The label is that of the command pushed; a merged command keeps its own label.
    AfterEdit(history_.Commands().empty() ? std::u16string() : history_.Commands().back()->Label());
    return outcome;
  }
  if (outcome == crl::kCommandNoChange) {
    if (!noChangeText.empty()) SetStatus(std::u16string(noChangeText));
    return outcome;
  }

  std::u16string text(refusalText);
  if (text.empty()) text = LockedSelectionText();
  if (!text.empty()) SetStatus(std::move(text));
  return outcome;
}

std::u16string EditorContext::LockedSelectionText() const {
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr || selectedClipIds_.empty()) return {};
  const bool allLocked = std::all_of(
      selectedClipIds_.begin(), selectedClipIds_.end(), [sequence](std::uint64_t id) {
        const project::Track* track = sequence->FindTrackOfClip(id);
        return track != nullptr && (*track)->locked;
      });
  if (!allLocked) return {};
  return selectedClipIds_.size() == 1
             ? u"That clip is on a locked track. Unlock the track to edit it."
             : u"Those clips are on locked tracks. Unlock them to edit.";
}

void EditorContext::AdoptSequenceSelection() {
  // The selection the sequence was saved with, of clips that are still there.
  selectedClipIds_.clear();
  pickedAlone_.clear();
  ForgetGapAndTransition();
  if (const Sequence* active = ActiveSequence()) {
    for (const std::uint64_t id : (*active)->selection) {
      if (active->FindClip(id) != nullptr) selectedClipIds_.push_back(id);
    }
  }
}

void EditorContext::ReplaceProject(project::Project project) {
  AbandonClipboardPaste();
  // Recognition of the old project's clips is stopped and waited for; its results and a
  // prepared transcription belong to that project alone.
  ResetTranscription();
  // The consolidation copies for the old project: it is stopped and waited for, so that its
  // drain can never relink items of the next project that happen to carry the same ids.
  consolidate_.reset();
  // Auto Balance is told to stop but not waited for: its late results carry the old generation.
  if (autoBalance_) autoBalance_->Cancel();
  autoBalanceRunActive_ = false;
  autoBalanceRun_.pending.clear();
  // A stop belongs to the old project's media items.
  stoppedStabilize_.clear();
  // Copied clips name the old project's tracks and sequence; effect and transition copies are
  // plain values that paste anywhere.
  copiedClips_ = std::make_shared<project::commands::ClipboardContents>();
  DropHistory();
  droppedCount_ = 0;
  historyCleared_ = false;
  project_ = std::move(project);
  ++generation_;
  ++revisions_.edit;
  ++revisions_.historyEdit;
  ++revisions_.frame;
  ++revisions_.activeSequence;
  ++revisions_.secondaryViewer;
  if (!project_->modified) {
    history_.MarkSaved(project_);
    project_.SetModified(false);
  } else {
    // Restored from a recovery copy: what the file holds is not known.
    history_.RecordSavedDocument(std::nullopt);
  }
  AdoptSequenceSelection();
  selectionHistory_.assign(1, CaptureSelectionState());

  programPlaying_ = false;
  sourcePlaying_ = false;
  sourceSequenceId_ = 0;
  sourceMediaId_ = 0;
  sourcePosition_ = 0;
  sourceIn_ = kNoTime;
  sourceOut_ = kNoTime;
  viewerTarget_ = ViewerTarget::Program;
  trimMonitor_ = TrimMonitorState();
  ForgetProgramPicture();
  sourcePicture_ = SourcePictureSlot();
  meters_ = AudioMeterSnapshot();
  probeDone_ = 0;
  probeTotal_ = 0;
  timelineHover_ = TimelineHoverLink();
  ForgetViewerState();
  timelineView_.scroll = 0;
  StopTimelineAnimations();
  // Straight into the line: the old project's last words are not history.
  status_.text = u"Ready";
  status_.timed = false;
  status_.secondsLeft = 0.0;

  RaiseEvent(Event::ProjectChanged);
  NotifySelectionChanged();
  RaiseEvent(Event::TimelineDisplayChanged);
  RaiseEvent(Event::SourceViewerChanged);
  RaiseEvent(Event::ProgramViewerChanged);
  RaiseEvent(Event::AudioMetersChanged);
  RaiseEvent(Event::TimelineHoverChanged);
}

SelectionState EditorContext::CaptureSelectionState() const {
  return {project_->activeSequenceId, selectedClipIds_, viewerTarget_,  true,
          pickedAlone_,               sourceMediaId_,    sourcePosition_, sourceIn_,
          sourceOut_,                 timelineView_.scroll, timelineView_.zoom,
          timelineView_.verticalScroll};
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
    pickedAlone_.clear();
    return;
  }
  std::erase_if(selectedClipIds_,
                [sequence](std::uint64_t id) { return sequence->FindClip(id) == nullptr; });
  std::erase_if(pickedAlone_, [this](std::uint64_t id) {
    return std::find(selectedClipIds_.begin(), selectedClipIds_.end(), id) ==
           selectedClipIds_.end();
  });
}

void EditorContext::InvalidatePlayback(bool everything) {
  ++revisions_.playbackChanges;
  ChangedRanges ranges = everything ? ChangedRanges::Everything() : history_.PendingRanges();
  // A change that names no range may have touched anything.
  if (!ranges.all && ranges.ranges.empty()) ranges = ChangedRanges::Everything();
  if (const Sequence* active = ActiveSequence()) {
    const ChangedRanges own = ChangedRangesForSequence(project_, (*active)->id, ranges);
    if (!Empty(own)) {
      ++revisions_.activeSequence;
      if (programPlaying_ || Covers(own, SnappedPlayhead())) ++revisions_.frame;
    }
  }
  if (project_.FindSequence(sourceSequenceId_) != nullptr &&
      !Empty(ChangedRangesForSequence(project_, sourceSequenceId_, ranges))) {
    ++revisions_.secondaryViewer;
  }
}

bool IsAudioEffectEditLabel(std::u16string_view label) {
  return std::any_of(kAudioEffectLabelParts.begin(), kAudioEffectLabelParts.end(),
                     [label](std::u16string_view part) {
                       return label.find(part) != std::u16string_view::npos;
                     }) ||
         label.starts_with(u"Add Gain") || IsOneOf(kAudioEffectLabels, label);
}

bool IsAudioLevelEditLabel(std::u16string_view label) {
  return IsOneOf(kLevelLabels, label) || label.starts_with(u"Clip Volume") ||
         IsChannelLevelLabel(label);
}

void EditorContext::AfterEdit(const std::u16string& label) {
  levelRefresh_.clear();
  if (IsAudioEffectEditLabel(label)) ++revisions_.audioEffects;
  const bool level = IsAudioLevelEditLabel(label);
  const Sequence* sequence = ActiveSequence();
  if (!level || sequence == nullptr) return;
  const auto add = [this](std::uint64_t id) {
    if (std::find(levelRefresh_.begin(), levelRefresh_.end(), id) == levelRefresh_.end()) {
      levelRefresh_.push_back(id);
    }
  };
  // Edits that reach clips beyond the selection refresh every audio clip of the sequence.
  if (label == u"Duck Under" || label == u"Normalize Loudness" || label == u"Paste Attributes" ||
      label == u"Remove Attributes") {
    for (const project::Track& track : (*sequence)->audioTracks) {
      for (const project::ClipHandle& clip : *track->clips)
        add(clip->id);
    }
    return;
  }
  for (const std::uint64_t id : AudioClipsWithLinks(selectedClipIds_))
    add(id);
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
  if (target == nullptr || !HasSource()) return refuse(u"Load a source and open a sequence first");
  // Media in Source always edits in; only a sequence can loop or be empty.
  const Sequence* source = SourceSequence();
  if (source == nullptr) return true;
  if ((*source)->id == (*target)->id) return refuse(u"A sequence cannot be edited into itself");
  if (!project_.CanNestSequence((*target)->id, (*source)->id)) {
    return refuse(u"That sequence already contains this one, so nesting it here would loop");
  }
  if (source->Duration() <= 0) return refuse(u"The source sequence is empty");
  return true;
}

}  // namespace rhv::app
