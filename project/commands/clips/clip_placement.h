#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project {

// How placed clips meet what is on their tracks. Any value but Insert overwrites.
enum class EditMode : std::int32_t {
  Overwrite = 0,  // the new clip trims, splits or removes what it covers
  Insert = 1,     // later material is pushed right first
};

}  // namespace rhv::project

namespace rhv::project::commands {

// Tracks an edit creates before it places anything.
struct NewTrackRequest {
  TrackKind kind = TrackKind::Video;
  TrackKind secondKind = TrackKind::Audio;
  bool wantsSecond = false;
  // Positions inside the group of their kind; negative or past the end: last.
  std::int32_t index = -1;
  std::int32_t secondIndex = -1;
  // When not empty, replaces the four fields above: one track per entry, in order, addressed by
  // ClipPlacement::newTrackIndex.
  std::vector<std::pair<TrackKind, std::int32_t>> tracks;
};

// One clip to add, described whole.
struct ClipPlacement {
  std::uint64_t trackId = 0;  // 0 only together with onNewTrack
  Clip clip;                  // id 0: the edit assigns one
  bool onNewTrack = false;
  std::int32_t newTrackIndex = -1;  // entry of NewTrackRequest::tracks; -1 when unused
};

// Opens room for an insert of `length` ticks at `at`: on every unlocked track that is listed or
// sync-locked, the clip that strictly holds `at` is split there and everything from `at` on
// (clips and transition cuts) moves right. Locked tracks never move.
void OpenInsertSpace(Project& project, Sequence& sequence, const std::set<std::uint64_t>& trackIds,
                     std::int64_t at, std::int64_t length);

// Places the clips on existing tracks of the sequence; false, leaving the caller to roll back,
// when any clip cannot go where it asks. The placements are updated in place: assigned ids,
// snapped starts, recomputed lengths and link groups.
bool PlaceClips(Project& project, Sequence& sequence, std::vector<ClipPlacement>& placements,
                EditMode mode, bool linkBySource, bool linkAll);

// The undoable edit that adds the clips to one sequence, creating the requested tracks first.
// No command for an empty list, a placement without a track, a clip without length, or a track
// request that cannot be met. The label is the given one, else "Add Track and Clip" with a track
// request, else "Insert" or "Overwrite".
std::unique_ptr<crl::Command<Project>> AddClips(std::uint64_t sequenceId,
                                                std::vector<ClipPlacement> placements,
                                                EditMode mode, bool linkBySource,
                                                std::optional<NewTrackRequest> newTrack,
                                                std::u16string label, bool linkAll);

}  // namespace rhv::project::commands
