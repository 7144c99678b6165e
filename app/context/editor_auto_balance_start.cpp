#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

constexpr const char16_t* kAutoBalanceNoPicture = u"This clip has no picture to balance.";

}  // namespace

AutoBalanceStart EditorContext::FailAutoBalanceStart(AutoBalanceStart& start, std::int32_t code,
                                                     std::u16string message) {
  start.code = code;
  start.message = std::move(message);
  SetStatus(start.message);
  return start;
}

AutoBalanceStart EditorContext::StartAutoBalance(std::uint64_t sequenceId,
                                                 const std::vector<std::uint64_t>& clipIds) {
  AutoBalanceStart start;
  if (IsAutoBalanceRunning()) {
    return FailAutoBalanceStart(start, 1, u"Auto Balance is already running.");
  }
  const project::Sequence* sequence =
      sequenceId == 0 ? ActiveSequence() : project_.FindSequence(sequenceId);
  if (sequence == nullptr) {
    return FailAutoBalanceStart(start, 2, u"Open a sequence before running Auto Balance.");
  }
  if (clipIds.empty()) return FailAutoBalanceStart(start, 3, u"Select a video clip to balance.");
  const bool active = (*sequence)->id == project_->activeSequenceId;
  const std::int64_t runTime = active ? (*sequence)->playhead : 0;

  std::vector<AutoBalanceRequest> requests;
  for (const std::uint64_t clipId : clipIds) {
    const project::Clip* clip = sequence->FindClip(clipId);
    if (clip == nullptr) return FailAutoBalanceStart(start, 6, u"No clip has that ID.");
    const project::MediaItem* media = project_.FindMedia(clip->sourceId);
    const std::u16string label = AutoBalanceClipLabel(*clip, media);
    const std::u16string reason = AutoBalanceUnavailableReason(*clip);
    if (!reason.empty()) {
      // An offline picture is worth saying; a clip without one is passed over.
      if (reason != kAutoBalanceNoPicture) {
        return FailAutoBalanceStart(start, 5, label + u": " + reason);
      }
      continue;
    }
    const project::Track* track = sequence->FindTrackOfClip(clipId);
    if (track != nullptr && (*track)->locked) {
      return FailAutoBalanceStart(start, 7, label + u" is on a locked track. Unlock it first.");
    }
    const std::int64_t end = project::ClipEnd(*clip);
    const std::int64_t at = active && runTime >= clip->timelineStart && runTime < end
                                ? runTime
                                : clip->timelineStart + clip->timelineDuration / 2;
    AutoBalanceRequest request;
    request.sequenceId = (*sequence)->id;
    request.clipId = clipId;
    request.label = label;
    request.media = *media;
    request.sourceTime = clip->SourceTimeAt(at);
    requests.push_back(std::move(request));
  }
  if (requests.empty()) return FailAutoBalanceStart(start, 4, kAutoBalanceNoPicture);

  const std::int64_t count = static_cast<std::int64_t>(requests.size());
  if (!SubmitAutoBalance(std::move(requests))) {
    autoBalanceRunActive_ = false;
    return FailAutoBalanceStart(start, 1, u"Auto Balance is already running.");
  }
  start.submitted = count;
  SetProgressStatus(AutoBalanceStatusText());
  return start;
}

bool EditorContext::CancelImport() {
  if (IsClipboardPasteRunning()) return CancelClipboardPaste();
  if (importCancel_ && importDone_ < importTotal_) {
    importCancel_();
    return true;
  }
  return false;
}

bool EditorContext::CancelOptimizeMedia() {
  if (optimizeCancel_ && (optimizerCurrent_ != 0 || optimizerQueued_ > 0)) {
    optimizeCancel_();
    return true;
  }
  return false;
}

}  // namespace rhv::app
