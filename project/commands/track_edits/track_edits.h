#pragma once

#include <cstdint>
#include <memory>

#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project {

namespace command_detail {

// A height change of one track. Dragging a track's edge pushes one of these per step; they fold
// into the first, so undo goes back to the height from before the drag.
class TrackHeightEdit : public MergeableSequenceEdit {
 public:
  TrackHeightEdit(std::uint64_t sequenceId, std::uint64_t trackId, float height);
  ~TrackHeightEdit() override;

  std::uint64_t TrackId() const { return trackId_; }

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::uint64_t trackId_ = 0;
};

}  // namespace command_detail

namespace commands {

// A new track at the end of its kind's group, named after the group's new count. A kind that is
// not video, audio or transcript is refused.
std::unique_ptr<crl::Command<Project>> AddTrack(std::uint64_t sequenceId, TrackKind kind);
// A video track, then an audio track, as one step.
std::unique_ptr<crl::Command<Project>> AddTrackPair(std::uint64_t sequenceId);
// Deletes the track with its clips and transitions. A locked track, and the last video or the
// last audio track, are refused; the last transcript track may go. Captions that read the track
// keep their settings but follow no track any more.
std::unique_ptr<crl::Command<Project>> RemoveTrack(std::uint64_t sequenceId, std::uint64_t trackId);
// Makes the track the active one of its kind; a locked track is refused.
std::unique_ptr<crl::Command<Project>> SetActiveTrack(std::uint64_t sequenceId,
                                                      std::uint64_t trackId);
// Stores the height as given (the timeline clamps while dragging); a height that is not a finite
// number is refused, since every later layout of the timeline would inherit it.
std::unique_ptr<crl::Command<Project>> SetTrackHeight(std::uint64_t sequenceId,
                                                      std::uint64_t trackId, float height);
// Scene colours in place of thumbnails; only video tracks have them.
std::unique_ptr<crl::Command<Project>> SetTrackShowSceneColors(std::uint64_t sequenceId,
                                                               std::uint64_t trackId, bool show);
// Sync lock of one track, or with allOfKind of every track on its side of the timeline: the
// audio tracks on one side, the video and transcript tracks on the other.
std::unique_ptr<crl::Command<Project>> SetTrackSyncLock(std::uint64_t sequenceId,
                                                        std::uint64_t trackId, bool syncLocked,
                                                        bool allOfKind);

}  // namespace commands
}  // namespace rhv::project
