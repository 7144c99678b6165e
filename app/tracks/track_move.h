#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::app {

// Where a track would go if it moved, worked out by the timeline's planners from the menu
// actions or a header drag. Positions are storage positions among the tracks of the track's
// kind; rows are display rows (video shows its last stored track on top). A refused plan keeps
// the track id and kind, −1 positions and the refusal sentence; an empty plan (no such track
// or row) has every field at its empty value.
struct TrackMovePlan {
  std::uint64_t trackId = 0;
  int kind = 0;  // 0 video, 1 audio, 2 transcript
  int fromIndex = -1;
  int toIndex = -1;
  int fromRow = -1;
  int toRow = -1;
  float insertY = 0.0F;  // insertion line of a header drag
  std::u16string label;
  std::u16string refusal;
  bool valid = false;
};

// The one place that decides whether a plan becomes an edit: the "Move Track" command when the
// plan is valid and changes the track's position, no command otherwise. Whether the track may
// move (it exists and is unlocked) is decided when the command runs; the target index goes to
// the command unchanged, which limits it to the track's group.
std::unique_ptr<crl::Command<project::Project>> MakeTrackMoveCommand(std::uint64_t sequenceId,
                                                                     const TrackMovePlan& plan);

}  // namespace rhv::app
