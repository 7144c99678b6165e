#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Sets the fade-in or fade-out length of the clip, limited to what the other fade leaves of the
// clip; a negative length removes the fade. The part of the fade that lay beyond the clip's
// edge after a trim is dropped. Labelled "Fade In" or "Fade Out".
std::unique_ptr<crl::Command<Project>> SetClipFade(std::uint64_t sequenceId, std::uint64_t clipId,
                                                   bool fadeIn, std::int64_t length);

// Sets how animated images loop: the number of plays (0: for ever) and whether every second
// loop plays backwards. Other clips and locked ones are passed over; never refused. No command
// for no clips or a play count outside 0 to 1000. Labelled "Set GIF Playback".
std::unique_ptr<crl::Command<Project>> SetAnimatedImagePlayback(std::uint64_t sequenceId,
                                                                std::vector<std::uint64_t> clipIds,
                                                                int playCount, bool pingPong);

}  // namespace rhv::project::commands
