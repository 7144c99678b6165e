#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Gives every listed picture clip one Look effect holding the preset of that catalogue index:
// its Look effects are replaced, not stacked, and the new one keeps the first old one's id and
// mask. Audio clips, clips gone and clips on locked tracks are passed over; nothing to change
// when no clip's stack changes. No command for no clips or an index outside the catalogue.
// "Apply Look " and the preset's name.
std::unique_ptr<crl::Command<Project>> ApplyLookPreset(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds,
                                                       int presetIndex);

}  // namespace rhv::project::commands
