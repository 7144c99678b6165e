#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/time/rational.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project {

// The edge of a clip that a trim moves.
enum class TrimEdge : std::int32_t {
  Head = 0,  // the clip's start
  Tail = 1,  // the clip's end
};

}  // namespace rhv::project

namespace rhv::project::commands {

// One clip edge to move to a new absolute timeline position.
struct ClipTrim {
  std::uint64_t clipId = 0;
  TrimEdge edge = TrimEdge::Tail;
  std::int64_t position = 0;
};

// The clip with the edge moved to the position (already on the frame grid): the source edge
// that shows there moves with it and the other edge stays, on the timeline and in the source.
// Nothing when no source range gives that length, or the range would leave the source.
std::optional<Clip> TrimmedClip(const Project& project, const Clip& clip, TrimEdge edge,
                                std::int64_t position, crl::Rational frameRate);

// Whether every clip of the track from the one before `tick` on is in order and sound: a check
// of a track whose clips before that point did not change.
bool TrackValidFrom(const Track& track, crl::Rational frameRate, std::int64_t tick);

// Moves clip edges to new positions, snapped to the nearest frame. A plain trim changes only the
// trimmed clips and refuses what would run into a neighbour; a ripple trim keeps each clip's
// other edge where it is on the timeline and moves everything after the old edge by the change,
// on the trimmed tracks and on sync-locked tracks, the latest point first. No command for an
// empty list. Labelled "Ripple Trim" or "Trim".
std::unique_ptr<crl::Command<Project>> TrimClips(std::uint64_t sequenceId,
                                                 std::vector<ClipTrim> trims, bool ripple);
std::unique_ptr<crl::Command<Project>> TrimClip(std::uint64_t sequenceId, std::uint64_t clipId,
                                                TrimEdge edge, std::int64_t position, bool ripple);

}  // namespace rhv::project::commands
