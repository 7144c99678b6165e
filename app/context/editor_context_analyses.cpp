#include <algorithm>
#include <string>
#include <utility>

#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"
#include "project/commands/effects/denoise.h"
#include "project/commands/media_state/media_state_edits.h"
#include "project/commands/multi_clip/multi_clip_commands.h"

namespace rhv::app {
namespace {

constexpr std::int32_t kAnalysesStabilizeRunning = 1;
constexpr std::int32_t kAnalysesStabilizeWaiting = 2;
constexpr std::int32_t kAnalysesStabilizeStopped = 4;
constexpr std::int32_t kAnalysesGalleryRequested = 1;

std::u16string AnalysesCount(std::int64_t value) {
  return crl::platform::WidenText(std::to_string(value));
}

// The undo step's values for each balanced clip, in the order the grade lists them.
std::vector<project::commands::ClipColorGrade> AnalysesGrades(
    const std::vector<AutoBalanceEntry>& entries) {
  std::vector<project::commands::ClipColorGrade> grades;
  for (const AutoBalanceEntry& entry : entries) {
    grades.push_back({entry.clipId,
                      {{u"Temperature", entry.temperature},
                       {u"Tint", entry.tint},
                       {u"Exposure", entry.exposure},
                       {u"Contrast", entry.contrast}}});
  }
  return grades;
}

void AnalysesRetryGallery(GalleryPreviews& gallery) {
  ++gallery.requestCount;
  gallery.requestId = 0;
  gallery.message.clear();
  gallery.state = kAnalysesGalleryRequested;
}

}  // namespace

void EditorContext::BeginAutoBalanceRun(std::uint64_t sequenceId) {
  autoBalanceRun_ = AutoBalanceRunState();
  autoBalanceRun_.sequenceId = sequenceId;
  const project::Sequence* active = ActiveSequence();
  autoBalanceRun_.time = active != nullptr && (*active)->id == sequenceId ? Playhead() : 0;
}

void EditorContext::DrainAutoBalanceResults() {
  if (!autoBalance_) return;
  AutoBalanceRunState& run = autoBalanceRun_;
  // Busy is asked before taking, so results that land in between wait for the next drain.
  const bool busy = autoBalance_->IsBusy();
  for (AutoBalanceResult& result : autoBalance_->TakeCompleted()) {
    if (result.key != generation_ || result.canceled) {
      run.stale = true;
    } else if (!result.message.empty() || !result.ok) {
      ++run.failures;
      if (run.firstFailure.empty()) {
        run.firstFailure = (result.label.empty() ? u"Clip" : result.label) + u": " +
                           (result.message.empty() ? u"The frame could not be balanced."
                                                   : crl::platform::WidenText(result.message));
      }
    } else {
      run.pending.push_back({result.clipId, std::move(result.label), result.temperature,
                             result.tint, result.exposure, result.contrast});
    }
  }
  if (busy || !autoBalanceRunActive_) return;
  autoBalanceRunActive_ = false;
  run.finished = true;
  if (run.stale) {
    run.pending.clear();
    run.lastStatus = u"Auto Balance canceled. Nothing was changed.";
    SetStatus(run.lastStatus);
    return;
  }
  if (!run.pending.empty()) {
    const std::size_t count = run.pending.size();
    std::u16string label =
        count == 1 ? u"Auto Balance" : u"Auto Balance " + AnalysesCount(static_cast<std::int64_t>(count)) + u" Clips";
    run.appliedEntries = run.pending;
    auto command = project::commands::SetColorGradeParametersEach(
        run.sequenceId, AnalysesGrades(run.pending), run.time, std::move(label));
    const std::int32_t outcome =
        command != nullptr ? ExecuteCommand(std::move(command)) : crl::kCommandRefused;
    if (outcome == crl::kCommandApplied) {
      run.applied = static_cast<std::int32_t>(count);
    } else {
      run.nothingChanged = true;
    }
  }
  std::u16string text;
  if (run.applied == 1) {
    const AutoBalanceEntry& entry = run.appliedEntries.front();
    text = u"Auto Balance set " + entry.name + u": Temperature " +
           FormatFixed(entry.temperature, 1) + u", Tint " + FormatFixed(entry.tint, 1) +
           u", Exposure " + FormatFixed(entry.exposure, 2) + u", Contrast " +
           FormatFixed(entry.contrast, 1) + u".";
  } else if (run.applied > 1) {
    text = u"Auto Balance set " + AnalysesCount(run.applied) + u" clips.";
  } else if (run.nothingChanged) {
    text = u"Auto Balance found nothing to change.";
  }
  if (run.failures > 0) {
    if (!text.empty()) text += u" ";
    text += run.firstFailure;
  }
  run.lastStatus = text;
  run.pending.clear();
  if (!text.empty()) SetAlertStatus(std::move(text), run.applied > 0 || run.failures > 0);
}

bool EditorContext::ToggleDenoise(const std::vector<std::uint64_t>& clipIds) {
  const std::vector<std::uint64_t> audio = AudioClipsWithLinks(clipIds);
  if (audio.empty()) {
    SetStatus(u"Select a clip with audio first");
    return false;
  }
  if (denoise_.job != nullptr) {
    SetStatus(u"De-noise is already running. Wait or cancel it in the status bar.");
    return false;
  }
  const std::uint64_t sequenceId = project_->activeSequenceId;
  if (!ClipsHaveDenoise(audio)) return StartDenoise(sequenceId, audio);
  // Bypassed, not removed: the measured profiles stay for the next time it is switched on.
  if (!RunEdit(project::commands::SetClipsDenoise(sequenceId, audio, false, {}),
               u"De-noise could not be changed. Unlock the audio tracks and try again.")) {
    return false;
  }
  SetStatus(u"De-noise bypassed. The effect settings are preserved.");
  return true;
}

bool EditorContext::StopStabilizeAnalysis(std::uint64_t mediaId) {
  const project::MediaItem* media = project_.FindMedia(mediaId);
  if (media == nullptr || (media->stabilizationStatus != kAnalysesStabilizeRunning &&
                           media->stabilizationStatus != kAnalysesStabilizeWaiting)) {
    return false;
  }
  if (!ApplyEdit(project::commands::MakeStabilizationEdit(
          mediaId, kAnalysesStabilizeStopped, std::nullopt,
          u"Analysis stopped. Choose Start Stabilize Analysis in the Project panel."))) {
    return false;
  }
  media = project_.FindMedia(mediaId);
  const auto same = std::find_if(stoppedStabilize_.begin(), stoppedStabilize_.end(),
                                 [mediaId](const auto& stop) { return stop.mediaId == mediaId; });
  if (same != stoppedStabilize_.end()) {
    same->path = media->path;
  } else {
    stoppedStabilize_.push_back({mediaId, media->path});
  }
  PostStatus(media->name.empty() ? u"Stopped analyzing the source"
                                 : u"Stopped analyzing " + media->name,
             false, true);
  return true;
}

bool EditorContext::IsStabilizeAnalysisStopped(const project::MediaItem& media) const {
  return std::any_of(stoppedStabilize_.begin(), stoppedStabilize_.end(), [&](const auto& stop) {
    return stop.mediaId == media.id && stop.path == media.path;
  });
}

void EditorContext::ClearStabilizeAnalysisStop(std::uint64_t mediaId) {
  std::erase_if(stoppedStabilize_, [mediaId](const auto& stop) { return stop.mediaId == mediaId; });
  const project::MediaItem* media = project_.FindMedia(mediaId);
  if (media != nullptr && media->stabilizationStatus == kAnalysesStabilizeStopped) {
    ApplyEdit(project::commands::MakeStabilizationEdit(mediaId, project::kStabilizationNone,
                                                       std::nullopt, u""));
  }
}

void EditorContext::RetryBackdropPreviews() {
  AnalysesRetryGallery(backdropPreviews_);
  ++backdropPreviews_.revision;
}

void EditorContext::RetryPackagePreviews() {
  AnalysesRetryGallery(packagePreviews_);
  ++packagePreviews_.revision;
}

void EditorContext::RetryLookPreviews() {
  AnalysesRetryGallery(lookPreviews_);
  lookPreviews_.previews.clear();
  RaiseEvent(Event::LookGalleryChanged);
}

}  // namespace rhv::app
