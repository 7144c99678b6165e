#include <algorithm>

#include "app/context/editor_context.h"

namespace rhv::app {

std::uint64_t LinkedAudioClipOf(const project::Sequence& sequence, std::uint64_t clipId) {
  const project::Clip* clip = sequence.FindClip(clipId);
  if (clip == nullptr || clip->linkGroupId == 0) return 0;
  for (const std::uint64_t id : sequence.ClipsGroupedWith(clipId)) {
    const project::Clip* mate = sequence.FindClip(id);
    if (id != clipId && mate != nullptr && mate->kind == project::ClipKind::Audio &&
        mate->linkGroupId == clip->linkGroupId) {
      return id;
    }
  }
  return 0;
}

bool EditorContext::OpenClipAudioEditor(std::uint64_t clipId, bool followLink) {
  const project::Sequence* sequence = ActiveSequence();
  const project::Clip* clip = sequence != nullptr ? sequence->FindClip(clipId) : nullptr;
  const bool hasPath = !project_->filePath.empty();
  const auto check = [&](const project::Clip* which) {
    if (!audioEdit_.checkClip || sequence == nullptr) {
      return which == nullptr ? std::u16string(u"Select a clip to edit.") : std::u16string();
    }
    return audioEdit_.checkClip(project_, *sequence, which, hasPath);
  };
  if (followLink && clip != nullptr && clip->kind == project::ClipKind::Video) {
    const std::uint64_t audio = LinkedAudioClipOf(*sequence, clipId);
    if (audio == 0) {
      // The check of the video clip itself says why it has no audio to edit.
      std::u16string reason = check(clip);
      if (reason.empty()) reason = u"This clip has no audio.";
      SetStatus(std::move(reason));
      return false;
    }
    clipId = audio;
    clip = sequence->FindClip(audio);
  }
  if (std::u16string reason = check(clip); !reason.empty()) {
    SetStatus(std::move(reason));
    return false;
  }
  if (SelectedClips().size() >= 2) {
    SetStatus(u"Edit one clip at a time.");
    return false;
  }
  if (!audioEdit_.openClip) {
    SetStatus(u"Audio editing is not available.");
    return false;
  }
  return audioEdit_.openClip(clipId, followLink);
}

bool EditorContext::OpenAudioEditor(std::uint64_t mediaId) {
  const project::MediaItem* media = project_.FindMedia(mediaId);
  std::u16string reason;
  if (audioEdit_.checkMedia) {
    reason = audioEdit_.checkMedia(project_, media, !project_->filePath.empty());
  } else if (media == nullptr) {
    reason = u"Select a media item to edit.";
  }
  if (!reason.empty()) {
    SetStatus(std::move(reason));
    return false;
  }
  if (!audioEdit_.openMedia) {
    SetStatus(u"Audio editing is not available.");
    return false;
  }
  return audioEdit_.openMedia(mediaId);
}

std::vector<std::u16string> EditorContext::WatchFolderFilesToImport(
    const std::vector<std::u16string>& paths) const {
  std::vector<std::u16string> wanted;
  if (!watchFolders_) return wanted;
  const auto known = [this](std::u16string_view path) {
    return project_.FindMediaByPath(path) != nullptr;
  };
  for (const std::u16string& path : paths) {
    if (!path.empty() && watchFolders_->IsPendingFile(known, path)) wanted.push_back(path);
  }
  return wanted;
}

}  // namespace rhv::app
