#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// One clip an add edit cuts.
struct AddEditTarget {
  std::uint64_t clipId = 0;
  std::uint64_t trackId = 0;
  std::uint64_t linkGroupId = 0;

  friend bool operator==(const AddEditTarget&, const AddEditTarget&) = default;
};

// What an add edit would cut: only clips that hold the cut strictly inside (a clip that starts
// or ends there is already cut), each once, in track order.
struct AddEditPlan {
  std::int64_t cut = 0;  // the start of the frame that holds the asked time
  bool lockedLinkedTarget = false;
  bool lockedNamedTarget = false;
  std::vector<AddEditTarget> targets;
};

// What every cut does to the two pieces Track::SplitClipAt left: the right piece takes fresh
// effect ids and the link group it is given, and a transcript is divided between the pieces.
// False when the track holds either piece no more.
bool SettleSplitPieces(Project& project, Track& track, std::uint64_t leftId, std::uint64_t rightId,
                       std::uint64_t rightLinkGroupId);

// The clips under the time on every unlocked track (allTracks), on the named track, or on every
// targeted unlocked track; with followLinks also their linked partners on any track, noting a
// partner on a locked track. Changes nothing.
AddEditPlan PlanAddEdit(const Sequence& sequence, std::int64_t time, std::uint64_t trackId,
                        bool allTracks, bool followLinks);
// The named clips that hold the time, noting one on a locked track, and with followLinks their
// linked partners.
AddEditPlan PlanAddEditOnClips(const Sequence& sequence, std::int64_t time,
                               const std::vector<std::uint64_t>& clipIds, bool followLinks);

// Cuts the planned clips in two. The left piece keeps the clip's id and link group; the right
// pieces take fresh ids, fresh effect ids, and a fresh link group shared by the right pieces of
// one group (none when only one clip of the group was cut). Refused when nothing can be cut or a
// clip that would have to be cut is locked. Labelled "Add Edit".
std::unique_ptr<crl::Command<Project>> AddEdit(std::uint64_t sequenceId, std::int64_t time,
                                               std::uint64_t trackId, bool allTracks,
                                               bool followLinks);
// No command for no clips.
std::unique_ptr<crl::Command<Project>> AddEditOnClips(std::uint64_t sequenceId, std::int64_t time,
                                                      std::vector<std::uint64_t> clipIds,
                                                      bool followLinks);

}  // namespace rhv::project::commands
