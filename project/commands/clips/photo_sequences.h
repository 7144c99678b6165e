#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/transitions/transition_types.h"
#include "project/commands/prepared_project_edit.h"
#include "project/model/project.h"
#include "project/records/transition.h"
#include "project/undo/command.h"

// Still photos turned into timed clips at an insertion point: a slideshow puts one clip per
// photo on the targeted video track, a timelapse puts the photos back to back on a new sequence
// and inserts that as one nested clip. A long list is worked out on a worker against a snapshot
// and installed later as one undo step.
namespace rhv::project::commands {

enum class PhotoSequenceMode : std::int32_t {
  Timelapse = 0,
  Slideshow = 1,
};

struct PhotoSequenceSettings {
  std::u16string name;  // the timelapse's new sequence; white space at either end is dropped
  std::int64_t photoDuration = 0;
  bool transitionsEnabled = false;
  TransitionType transitionType = 0;
  std::int64_t transitionDuration = 0;
  TransitionAlignment transitionAlignment = TransitionAlignment::Centered;
  std::uint64_t binId = 0;  // where a timelapse's sequence is filed; 0 for the root
};

// A photo sequence worked out on a snapshot, for installing later.
struct PreparedPhotoSequence {
  Project project;  // the whole document after the edit
  PhotoSequenceMode mode = PhotoSequenceMode::Slideshow;
  std::uint64_t sequenceId = 0;
  std::int64_t start = 0;     // the insertion time on its frame
  std::int64_t duration = 0;  // photos × the photo duration in whole frames
  std::vector<std::uint64_t> mediaIds;
  // Clips on the sequence's video tracks the edit made, the pieces it split off included.
  std::vector<std::uint64_t> clipIds;
  std::u16string label;
  bool valid = false;
};

// Durations are rounded down to whole frames of the sequence; a photo must last at least one
// frame and at least as long as a transition. Refused when no video track is targeted and
// unlocked, or a photo is missing, offline or has no picture. No command for sequence id 0,
// fewer than two photos, a photo id that is 0 or repeated, a negative time, a photo duration
// that is not positive, a sound transition or one without length, or a timelapse without a
// name. "Create Timelapse" or "Add Slideshow".
std::unique_ptr<crl::Command<Project>> CreatePhotoSequence(std::uint64_t sequenceId,
                                                           std::vector<std::uint64_t> mediaIds,
                                                           std::int64_t time,
                                                           PhotoSequenceMode mode,
                                                           PhotoSequenceSettings settings);

// The same edit applied to the snapshot, which may be read on any thread; never touches the
// live document. Not valid when the edit cannot be made or made nothing.
PreparedPhotoSequence PreparePhotoSequence(Project snapshot, std::uint64_t sequenceId,
                                           std::vector<std::uint64_t> mediaIds, std::int64_t time,
                                           PhotoSequenceMode mode, PhotoSequenceSettings settings);

// Null unless the preparation has a label, a sequence its document holds and a length; callers
// check that it is valid first.
std::unique_ptr<command_detail::PreparedProjectEdit> MakePreparedPhotoSequenceEdit(
    PreparedPhotoSequence prepared);

}  // namespace rhv::project::commands
