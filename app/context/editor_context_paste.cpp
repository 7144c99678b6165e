#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "app/context/editor_context.h"
#include "app/context/frame_math.h"
#include "catalog/transitions/transition_catalog.h"
#include "platform/text/text_conversion.h"
#include "platform/time/saturating_ticks.h"
#include "project/commands/clips/paste_clips.h"
#include "project/commands/effects/effect_stack.h"
#include "project/commands/transitions/add_transition.h"
#include "project/commands/transitions/transition_fit.h"
#include "project/commands/transitions/transition_properties.h"
#include "project/records/transition_timing.h"

namespace rhv::app {
namespace {

// The name a copied transition goes by: a Smart Transition's package name when known.
std::u16string PasteTransitionName(const EditorContext::CopiedTransition& copied) {
  project::Transition transition = project::MakeTransition(copied.type, 0);
  transition.package = copied.package;
  return project::TransitionDisplayName(transition);
}

// "1 clip", "3 clips".
std::u16string PasteClipCount(std::size_t count) {
  if (count == 1) return u"1 clip";
  return crl::platform::WidenText(std::to_string(count)) + u" clips";
}

}  // namespace

const project::Transition* EditorContext::SelectedTransition(std::uint64_t* trackId) const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr || selectedTransitionId_ == 0) return nullptr;
  const project::Track* track = sequence->FindTrack(selectedTransitionTrack_);
  if (track == nullptr) return nullptr;
  if (trackId != nullptr) *trackId = (*track)->id;
  return track->FindTransition(selectedTransitionId_);
}

bool EditorContext::PasteClipsAt(project::EditMode mode, std::int64_t time) {
  // Something copied elsewhere since the editor's own copy is what the user means to paste.
  if (!ClipboardHoldsOwnClips()) {
    return PasteClipboardMedia(true, static_cast<std::int32_t>(mode), time);
  }
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  if (!copiedClips_ || copiedClips_->clips.empty()) {
    SetStatus(u"The clipboard is empty");
    return false;
  }
  const std::size_t count = copiedClips_->clips.size();
  auto result = std::make_shared<project::commands::PasteClipsResult>();
  if (!RunEdit(project::commands::PasteClips((*sequence)->id, *copiedClips_, time, mode, result),
               u"There is no room to paste here")) {
    if (!result->message.empty()) SetStatus(result->message);
    return false;
  }
  SetSelection(result->clipIds);
  CaptureHistoryViewState();
  SetStatus((mode == project::EditMode::Insert ? u"Inserted " : u"Pasted ") +
            PasteClipCount(count));
  return true;
}

bool EditorContext::PasteAttributes(const std::vector<std::uint64_t>& clipIds,
                                    project::commands::ClipAttributeSet groups) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  if (!copiedClips_ || copiedClips_->clips.empty()) {
    SetStatus(u"Copy a clip before pasting its attributes");
    return false;
  }
  if (clipIds.empty()) {
    SetStatus(u"Select a clip first");
    return false;
  }
  return RunEdit(project::commands::PasteClipAttributes(
                     (*sequence)->id, copiedClips_->clips.front().clip, clipIds, groups),
                 u"Those clips cannot take these attributes");
}

bool EditorContext::PasteEffect(const std::vector<std::uint64_t>& clipIds, std::uint64_t before,
                                std::uint64_t after) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  if (!copiedEffect_) {
    SetStatus(u"No effect on the clipboard");
    return false;
  }
  if (clipIds.empty()) {
    SetStatus(u"Select a clip first");
    return false;
  }
  return RunEdit(project::commands::InsertEffectCopy(u"Paste Effect", (*sequence)->id,
                                                     *copiedEffect_, clipIds, before, after),
                 u"Those clips cannot take this effect");
}

std::u16string EditorContext::TransitionPlacementError(std::uint64_t sequenceId,
                                                       std::uint64_t trackId, std::int64_t time,
                                                       std::int32_t type, std::int64_t duration,
                                                       project::TransitionAlignment alignment,
                                                       std::u16string fallback) const {
  const project::Sequence* sequence = project_.FindSequence(sequenceId);
  if (sequence == nullptr) return fallback;
  const project::commands::TransitionPlacement plan = project::commands::PlanTransition(
      project_, *sequence, trackId, time, type, duration, alignment);
  if (plan.fits) return fallback;
  const std::u16string_view reason = project::commands::TransitionRefusalText(plan.refusal);
  return reason.empty() ? fallback : std::u16string(reason);
}

bool EditorContext::PasteTransition() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const CopiedTransition copied = copiedTransition_;
  if (!copied.present) {
    SetStatus(u"No transition on the clipboard");
    return false;
  }
  const std::uint64_t sequenceId = (*sequence)->id;
  const auto alignment = static_cast<project::TransitionAlignment>(copied.alignment);
  const std::u16string name = PasteTransitionName(copied);
  if (selectedTransitionId_ == 0) {
    const std::int64_t at = Playhead();
    const std::u16string refusal =
        TransitionPlacementError(sequenceId, 0, at, copied.type, copied.duration, alignment,
                                 u"That transition does not fit here");
    if (!RunEdit(project::commands::AddTransition(sequenceId, 0, at, copied.type, copied.duration,
                                                  alignment, copied.package, {}, std::nullopt,
                                                  std::nullopt),
                 refusal)) {
      return false;
    }
    SetStatus(u"Pasted " + name);
    return true;
  }

  std::uint64_t trackId = 0;
  const project::Transition* selected = SelectedTransition(&trackId);
  if (selected == nullptr) {
    SetStatus(u"Select a transition first");
    return false;
  }
  const std::uint64_t transitionId = selected->id;
  bool any = false;
  const bool sameType =
      selected->type == copied.type &&
      (copied.type != project::kSmartTransition || selected->package == copied.package);
  if (!sameType) {
    any |= RunEdit(project::commands::SetTransitionType(sequenceId, trackId, transitionId,
                                                        copied.type, copied.package),
                   u"That transition type does not fit here");
  }
  // Each step changes the transition the next one reads.
  selected = SelectedTransition(nullptr);
  if (selected != nullptr && selected->alignment != alignment) {
    any |= RunEdit(
        project::commands::SetTransitionAlignment(sequenceId, trackId, transitionId, alignment),
        u"");
  }
  selected = SelectedTransition(nullptr);
  if (selected != nullptr && selected->duration != copied.duration) {
    any |= RunEdit(project::commands::SetTransitionDuration(sequenceId, trackId, transitionId,
                                                            copied.duration),
                   u"That duration does not fit here");
  }
  if (!any) {
    SetStatus(u"Transition already matches the clipboard");
    return false;
  }
  SetStatus(u"Pasted " + name);
  return true;
}

bool EditorContext::SetDefaultTransitionFromSelection() {
  const project::Sequence* sequence = ActiveSequence();
  const project::Transition* selected = SelectedTransition(nullptr);
  if (sequence == nullptr || selected == nullptr) {
    SetStatus(u"Select a transition first");
    return false;
  }
  defaultTransitionType_ = selected->type;
  const std::int64_t frame = FrameLength((*sequence)->settings.frameRate);
  if (frame >= 1) {
    // To the nearest frame, halves up, in 128 bits so long durations cannot wrap.
    const __int128 frames = (static_cast<__int128>(selected->duration) * 2 + frame) /
                            (static_cast<__int128>(frame) * 2);
    defaultTransitionFrames_ = static_cast<std::int32_t>(
        std::clamp<__int128>(frames, 1, std::numeric_limits<std::int32_t>::max()));
  }
  SetStatus(u"Default transition is now " + project::TransitionDisplayName(*selected));
  return true;
}

bool EditorContext::ToggleSelectedTransitionFreeze() {
  std::uint64_t trackId = 0;
  const project::Transition* selected = SelectedTransition(&trackId);
  if (selected == nullptr || project::IsAudioCrossfadeTransition(selected->type)) {
    SetStatus(u"Select a video transition first");
    return false;
  }
  double phase = selected->freezePhase;
  const std::int64_t playhead = Playhead();
  const std::int64_t start = project::TransitionStart(*selected);
  if (!selected->freeze && start <= playhead &&
      playhead < crl::ticks::SaturatingAdd(start, selected->duration)) {
    phase = project::TransitionProgressAt(*selected, playhead);
  }
  return RunEdit(project::commands::SetTransitionFreeze(project_->activeSequenceId, trackId,
                                                        selected->id, !selected->freeze, phase),
                 u"The transition could not be changed. Check whether its track is locked.");
}

bool EditorContext::NudgeSelectedTransitionDuration(std::int32_t frames) {
  const project::Sequence* sequence = ActiveSequence();
  std::uint64_t trackId = 0;
  const project::Transition* selected = SelectedTransition(&trackId);
  if (frames == 0 || sequence == nullptr || selected == nullptr) return false;
  const std::int64_t frame = FrameLength((*sequence)->settings.frameRate);
  if (frame <= 0) return false;
  const __int128 wanted =
      static_cast<__int128>(selected->duration) + static_cast<__int128>(frames) * frame;
  const std::int64_t duration = static_cast<std::int64_t>(
      std::clamp<__int128>(wanted, frame, std::numeric_limits<std::int64_t>::max()));
  const project::commands::TransitionPlacement check = project::commands::CheckTransitionPlacement(
      project_, *sequence, *sequence->FindTrack(trackId), selected->cutPoint, selected->type,
      duration, selected->alignment, selected->id);
  std::u16string refusal = u"That duration does not fit here";
  if (!check.fits) {
    const std::u16string_view reason = project::commands::TransitionRefusalText(check.refusal);
    if (!reason.empty()) refusal = reason;
  }
  return RunEdit(
      project::commands::SetTransitionDuration((*sequence)->id, trackId, selected->id, duration),
      refusal);
}

}  // namespace rhv::app
