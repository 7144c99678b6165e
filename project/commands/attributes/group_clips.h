#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Gives the listed clips one new group id, or clears theirs. Ids that name no clip are passed
// over; a clip on a locked track refuses the edit. A group left with one clip is dissolved by
// the sequence edit. No command for fewer than two clips to group or none to ungroup; labelled
// "Group" or "Ungroup".
std::unique_ptr<crl::Command<Project>> GroupClips(std::uint64_t sequenceId,
                                                  std::vector<std::uint64_t> clipIds, bool group);

// Links the listed clips under one new link group (nothing to change when they already are
// exactly one link group), or unlinks: dissolves every link group a listed clip belongs to,
// also for members that were not listed, refused when a member is on a locked track. No command
// for fewer than two clips to link or none to unlink; labelled "Link" or "Unlink".
std::unique_ptr<crl::Command<Project>> LinkClips(std::uint64_t sequenceId,
                                                 std::vector<std::uint64_t> clipIds, bool link);

}  // namespace rhv::project::commands
