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

// The sentence that tells the user to unlock the track before moving it.
std::u16string UnlockBeforeMovingText(const project::Track& track);

// A plan that says why the track cannot move: its id and kind, no positions, the sentence.
TrackMovePlan RefusedTrackMovePlan(std::uint64_t trackId, int kind, std::u16string refusal);

// "Move <name> above <row 1>" when the track ends on the top row, else "Move <name> below <the
// track now above it>", read from the kind's tracks in display order after the move.
std::u16string TrackMoveLabel(const project::Sequence& sequence, const project::Track& track,
                              int kind, int fromRow, int toRow);

// A valid plan from one display row to another among `rowCount` rows; the target row is
// clamped into the rows. A plan onto the track's own row says it stays where it is.
TrackMovePlan MakeTrackMovePlan(const project::Sequence& sequence, const project::Track& track,
                                int kind, int fromRow, int toRow, int rowCount);

// The plan of a move by whole display rows (−1 up, +1 down) from the menus or the editor
// context. A missing track gives an empty plan; a locked track, the only track of its kind and
// a move past the top or bottom row give refused plans.
TrackMovePlan PlanTrackMoveBy(const project::Sequence& sequence, std::uint64_t trackId,
                              int deltaRows);

// The one place that decides whether a plan becomes an edit: the "Move Track" command when the
// plan is valid and changes the track's position, no command otherwise. Whether the track may
// move (it exists and is unlocked) is decided when the command runs; the target index goes to
// the command unchanged, which limits it to the track's group.
std::unique_ptr<crl::Command<project::Project>> MakeTrackMoveCommand(std::uint64_t sequenceId,
                                                                     const TrackMovePlan& plan);

}  // namespace rhv::app
