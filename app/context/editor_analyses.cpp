#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"

namespace rhv::app {
namespace {

constexpr project::EffectType kEditorAnalysesDenoiseType{71};

}  // namespace

std::u16string AutoBalanceClipLabel(const project::Clip& clip, const project::MediaItem* media) {
  if (!clip.name.empty()) return clip.name;
  if (media != nullptr && !media->name.empty()) return media->name;
  return u"Clip";
}

std::u16string FormatFixed(double value, int precision) {
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
  if (length < 0) return {};
  const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1);
  return std::u16string(buffer, buffer + size);
}

float DenoiseClipShare(float overall, std::size_t count, std::size_t index, bool current) {
  const float done = overall * static_cast<float>(count);
  const float position = static_cast<float>(index);
  if (done >= position + 1.0F) return 1.0F;
  if (current) return std::clamp(done - position, 0.0F, 1.0F);
  return -1.0F;
}

AutoBalanceQueue& EditorContext::AutoBalance() {
  if (!autoBalance_) autoBalance_ = std::make_unique<AutoBalanceQueue>(autoBalanceAnalysis_);
  return *autoBalance_;
}

bool EditorContext::SubmitAutoBalance(std::vector<AutoBalanceRequest> requests) {
  for (AutoBalanceRequest& request : requests) request.key = generation_;
  const std::uint64_t sequenceId = requests.empty() ? 0 : requests.front().sequenceId;
  if (!AutoBalance().Enqueue(std::move(requests))) return false;
  BeginAutoBalanceRun(sequenceId);
  autoBalanceRunActive_ = true;
  return true;
}

std::vector<AutoBalanceResult> EditorContext::TakeAutoBalanceResults() {
  if (!autoBalance_) return {};
  // Busy is asked before taking, so a batch that finishes in between is drained next time.
  const bool busy = autoBalance_->IsBusy();
  std::vector<AutoBalanceResult> results = autoBalance_->TakeCompleted();
  std::erase_if(results, [this](const AutoBalanceResult& r) { return r.key != generation_; });
  if (!busy) autoBalanceRunActive_ = false;
  return results;
}

bool EditorContext::IsAutoBalanceRunning() const {
  return autoBalanceRunActive_ || (autoBalance_ && autoBalance_->IsBusy());
}

float EditorContext::AutoBalanceProgress() const {
  if (!autoBalance_) return 0.0F;
  const std::int32_t total = autoBalance_->TotalCount();
  if (total <= 0) return 0.0F;
  return static_cast<float>(autoBalance_->CompletedCount()) / static_cast<float>(total);
}

std::u16string EditorContext::AutoBalanceStatusText() const {
  if (!autoBalance_) return {};
  std::u16string label = autoBalance_->CurrentLabel();
  std::u16string text = u"Auto Balance: reading " + (label.empty() ? u"the frame" : label);
  const std::int32_t total = autoBalance_->TotalCount();
  if (total >= 2) {
    const std::int32_t step = std::min(autoBalance_->CompletedCount() + 1, total);
    text += u" (" + crl::platform::WidenText(std::to_string(step)) + u" of " +
            crl::platform::WidenText(std::to_string(total)) + u")";
  }
  return text;
}

std::u16string EditorContext::AutoBalanceUnavailableReason(const project::Clip& clip) const {
  if (clip.kind == project::ClipKind::Video) {
    const project::MediaItem* media = project_.FindMedia(clip.sourceId);
    if (media != nullptr && media->videoStreams > 0) {
      return media->offline ? u"The media is offline. Relink it first." : u"";
    }
  }
  return u"This clip has no picture to balance.";
}

void EditorContext::CancelAutoBalance() {
  if (!autoBalance_) return;
  // Pending clips come back canceled at once, so the collector ends the run as canceled.
  autoBalance_->Cancel();
  DrainAutoBalanceResults();
}

void EditorContext::AdoptDenoiseJob(std::shared_ptr<media::DenoiseAnalysisJob> job,
                                    std::vector<std::uint64_t> clipIds) {
  // The drain treats a handed-over job like one the context started: an edit after this point
  // keeps its profiles from being written.
  DenoiseRunState run;
  run.job = std::move(job);
  run.clipIds = std::move(clipIds);
  run.sequenceId = project_->activeSequenceId;
  run.generation = generation_;
  run.revision = revisions_.edit;
  denoise_ = std::move(run);
}

void EditorContext::CancelDenoise() {
  if (!denoise_.job) return;
  denoise_.job->RequestCancel();
  SetProgressStatus(u"Canceling De-noise...");
}

std::optional<float> EditorContext::DenoiseProgressForClip(std::uint64_t clipId) const {
  if (!denoise_.job || denoise_.generation != generation_ ||
      denoise_.sequenceId != project_->activeSequenceId) {
    return std::nullopt;
  }
  const auto found = std::find(denoise_.clipIds.begin(), denoise_.clipIds.end(), clipId);
  if (found == denoise_.clipIds.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(found - denoise_.clipIds.begin());
  return DenoiseClipShare(denoise_.job->Progress(), denoise_.clipIds.size(), index,
                          denoise_.job->CurrentClipId() == clipId);
}

bool EditorContext::ClipsHaveDenoise(const std::vector<std::uint64_t>& clipIds) const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const std::vector<std::uint64_t> audio = AudioClipsWithLinks(clipIds);
  if (audio.empty()) return false;
  return std::all_of(audio.begin(), audio.end(), [sequence](std::uint64_t id) {
    const project::Clip* clip = sequence->FindClip(id);
    return clip != nullptr &&
           std::any_of(clip->effects.begin(), clip->effects.end(), [](const project::Effect& e) {
             return e.type == kEditorAnalysesDenoiseType && e.enabled;
           });
  });
}

void EditorContext::SetAnalysisFailure(std::uint64_t mediaId, std::int32_t kind, bool failed,
                                       std::u16string text) {
  analysisFailures_[{mediaId, kind}] = {failed, std::move(text)};
}

std::u16string EditorContext::AnalysisFailureText(std::uint64_t mediaId,
                                                  std::int32_t kind) const {
  const project::MediaItem* media = project_.FindMedia(mediaId);
  if (media != nullptr && media->offline) {
    return u"The source file is offline. Relink the clip, then retry analysis.";
  }
  const auto found = analysisFailures_.find({mediaId, kind});
  if (found == analysisFailures_.end() || !found->second.first) return {};
  if (found->second.second.empty()) return u"The audio decoder could not complete analysis.";
  return found->second.second;
}

}  // namespace rhv::app
