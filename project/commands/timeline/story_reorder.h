#pragma once

#include <cstdint>
#include <memory>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Moves a storyboard card of an Easy Sequence, with the clips grouped or linked with it, before
// another card of its track (or after the last one for 0): the material after its old place
// closes up and the material from its new place opens up, on every track of the card's clips.
// Refused outside an Easy Sequence, on a locked track, and when a grouped clip does not start
// with the card or shares its start with another clip of its track. No command for clip 0 or a
// card placed before itself; labelled "Reorder Clip".
std::unique_ptr<crl::Command<Project>> ReorderStoryClip(std::uint64_t sequenceId,
                                                        std::uint64_t clipId,
                                                        std::uint64_t beforeClipId);

}  // namespace rhv::project::commands
