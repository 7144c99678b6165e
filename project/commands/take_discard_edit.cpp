#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/text/text_conversion.h"
#include "project/commands/edit_support.h"

namespace rhv::project {

bool SavedDocumentState::MayDeleteFiles(const std::vector<std::uint64_t>& mediaIds,
                                        const std::vector<std::u16string>& paths) const {
  if (keepFiles_ || !saved_) return false;
  for (const std::uint64_t id : mediaIds) {
    if (saved_->FindMedia(id) != nullptr) return false;
  }
  for (const std::shared_ptr<const MediaItem>& item : saved_->media()) {
    if (std::find(paths.begin(), paths.end(), item->path) != paths.end()) return false;
  }
  return true;
}

TakeDiscardEdit::TakeDiscardEdit(std::u16string_view takeName, std::vector<std::uint64_t> mediaIds,
                                 std::vector<std::u16string> files, std::u16string extraPath,
                                 std::shared_ptr<const SavedDocumentState> savedDocument)
    : label_(u"Discard " + std::u16string(takeName) + u" Take"),
      mediaIds_(std::move(mediaIds)),
      files_(std::move(files)),
      extraPath_(std::move(extraPath)),
      savedDocument_(std::move(savedDocument)) {}

TakeDiscardEdit::~TakeDiscardEdit() {
  if (!discarded_ || !savedDocument_) return;
  // The discard can no longer be undone, but the project file may still hold the take: its
  // files go only when the file does not use them.
  std::vector<std::u16string> paths = files_;
  if (!extraPath_.empty()) paths.push_back(extraPath_);
  if (!savedDocument_->MayDeleteFiles(mediaIds_, paths)) return;
  for (const std::u16string& path : paths) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(crl::platform::NarrowText(path)), ignored);
  }
}

bool TakeDiscardEdit::Apply(Project& project) {
  if (appliedOnce_) {
    command_detail::InstallSnapshot(project, after_, before_);
    discarded_ = true;
    return true;
  }
  const Project previous = project;
  std::vector<std::uint64_t> present;
  for (const std::uint64_t id : mediaIds_) {
    if (project.FindMedia(id) != nullptr) present.push_back(id);
  }
  if (!present.empty() && !project.RemoveProjectItems(present, {}, {})) {
    project = previous;
    return false;
  }
  before_ = previous;
  after_ = project;
  appliedOnce_ = true;
  discarded_ = true;
  return true;
}

bool TakeDiscardEdit::Revert(Project& project) {
  if (!appliedOnce_) return false;
  command_detail::InstallSnapshot(project, before_, after_);
  discarded_ = false;
  return true;
}

void RepairActiveTrack(Sequence& sequence) {
  Sequence::Data& data = sequence.Detach();
  const auto repair = [](const std::vector<Track>& list, std::uint64_t& active) {
    if (list.empty()) {
      active = 0;
      return;
    }
    for (const Track& track : list) {
      if (track->id == active && !track->locked) return;
    }
    for (const Track& track : list) {
      if (track->targeted && !track->locked) {
        active = track->id;
        return;
      }
    }
    for (const Track& track : list) {
      if (!track->locked) {
        active = track->id;
        return;
      }
    }
    active = 0;
  };
  repair(data.videoTracks, data.activeTracks.video);
  repair(data.transcriptTracks, data.activeTracks.transcript);
  repair(data.audioTracks, data.activeTracks.audio);
}

}  // namespace rhv::project
