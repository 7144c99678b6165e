#include <array>

#include "app/context/editor_context.h"
#include "audio/engine/audio_playback_engine.h"

namespace rhv::app {

bool EditorContext::PreviewClipAudio(const project::Clip& clip) {
  return PreviewAudioValues(clip.id, clip.audio.gainDb, clip.audio.pan, clip.fadeIn, clip.fadeOut);
}

bool EditorContext::PreviewAudioValues(std::uint64_t clipId, const project::Curve& gain,
                                       const project::Curve& pan, std::int64_t fadeIn,
                                       std::int64_t fadeOut) {
  if (audioEngine_ == nullptr || clipId == 0) return false;
  if (audioEngine_->PublishLiveClipOverride(clipId, gain, pan, fadeIn, fadeOut)) {
    pendingAudioPreview_.pending = false;
    return true;
  }
  // Every slot is taken: the latest values wait for the per-tick flush.
  pendingAudioPreview_.clipId = clipId;
  pendingAudioPreview_.gain = gain;
  pendingAudioPreview_.pan = pan;
  pendingAudioPreview_.fadeIn = fadeIn;
  pendingAudioPreview_.fadeOut = fadeOut;
  ++pendingAudioPreview_.revision;
  pendingAudioPreview_.pending = true;
  return false;
}

void EditorContext::RefreshAudioPreviews() {
  if (audioEngine_ == nullptr) return;
  std::array<std::uint64_t, engine::LiveClipOverrideTable::kSlots> ids{};
  const std::size_t count = audioEngine_->LiveClipOverrideIds(&ids);
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return;
  for (std::size_t i = 0; i < count && i < ids.size(); ++i) {
    // A clip the sequence no longer holds keeps its slot until the engine lets it go.
    if (const project::Clip* clip = sequence->FindClip(ids[i])) PreviewClipAudio(*clip);
  }
}

}  // namespace rhv::app
