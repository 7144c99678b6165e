#include "app/context/editor_denoise.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"
#include "project/commands/effects/denoise.h"

namespace rhv::app {

bool EditorContext::StartDenoise(std::uint64_t sequenceId,
                                 const std::vector<std::uint64_t>& clipIds) {
  if (denoise_.job != nullptr) {
    SetStatus(u"De-noise is already running. Wait or cancel it first.");
    return false;
  }
  const project::Sequence* sequence = project_.FindSequence(sequenceId);
  if (sequence == nullptr || clipIds.empty() || clipIds.size() > DenoiseRunState::kMaxClips) {
    SetStatus(u"Select between 1 and 64 audio clips for De-noise.");
    return false;
  }
  std::vector<std::uint64_t> taken;
  std::vector<media::DenoiseRequest> requests;
  for (const std::uint64_t id : clipIds) {
    if (std::find(taken.begin(), taken.end(), id) != taken.end()) continue;
    const project::Clip* clip = sequence->FindClip(id);
    const project::Track* track = sequence->FindTrackOfClip(id);
    if (clip == nullptr || clip->kind != project::ClipKind::Audio || track == nullptr ||
        (*track)->locked) {
      SetStatus(u"De-noise requires audio clips on unlocked tracks.");
      return false;
    }
    const project::MediaItem* media = project_.FindMedia(clip->sourceId);
    if (media == nullptr || media->offline || media->audioStreams <= 0 ||
        clip->sourceIn >= clip->sourceOut) {
      SetStatus(u"The audio is unavailable. Relink the media and try De-noise again.");
      return false;
    }
    taken.push_back(id);
    requests.push_back({*clip, *media});
  }

  auto job = std::make_shared<media::DenoiseAnalysisJob>();
  bool started = false;
  try {
    started = job->Start(std::move(requests));
  } catch (const std::system_error&) {
    started = false;
  }
  if (!started) {
    job->RequestCancel();
    SetStatus(u"De-noise could not start. Try again.");
    return false;
  }
  denoise_.job = std::move(job);
  denoise_.clipIds = std::move(taken);
  denoise_.sequenceId = sequenceId;
  denoise_.generation = generation_;
  denoise_.revision = revisions_.edit;
  denoise_.progress = 0.0;
  denoise_.statusText.clear();
  denoise_.applied = false;
  SetProgressStatus(u"Analyzing audio for De-noise...");
  return true;
}

void EditorContext::DrainDenoiseResult() {
  if (denoise_.job == nullptr) return;
  // Profiles measured on clips that were edited since would be written onto other material.
  const bool projectChanged =
      denoise_.generation != generation_ || denoise_.revision != revisions_.edit;
  if (projectChanged) denoise_.job->RequestCancel();
  if (!denoise_.job->HasResult()) {
    denoise_.progress = denoise_.job->Progress();
    return;
  }
  const media::DenoiseResult result = denoise_.job->TakeResult();
  denoise_.job.reset();
  denoise_.progress = 1.0;

  std::u16string text;
  if (projectChanged) {
    text = u"The project changed during De-noise. Nothing was applied. Run De-noise again.";
  } else if (result.canceled) {
    text = u"De-noise canceled. The clips are unchanged.";
  } else if (!result.error.empty()) {
    text = crl::platform::WidenText(result.error);
  } else if (result.profiles.size() == denoise_.clipIds.size()) {
    auto command = project::commands::SetClipsDenoise(denoise_.sequenceId, denoise_.clipIds, true,
                                                      result.profiles);
    const std::int32_t outcome =
        command != nullptr ? ExecuteCommand(std::move(command)) : crl::kCommandRefused;
    denoise_.applied = outcome == crl::kCommandApplied;
    text = denoise_.applied
               ? u"De-noise applied. Adjust Denoise in the Inspector."
               : u"De-noise could not be applied. Unlock the audio tracks and try again.";
  } else {
    text = u"De-noise did not finish. The clips are unchanged. Try again.";
  }
  denoise_.statusText = text;
  SetStatus(std::move(text));
}

}  // namespace rhv::app
