#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Groups of what a clip carries, copied or reset together.
struct ClipAttributeSet {
  bool motion = false;
  bool opacity = false;      // the opacity curve and blend mode
  bool crop = false;         // the four crop curves
  bool audioLevels = false;  // gain, pan and channel levels
  bool effects = false;
  bool fades = false;
};

// Copies the groups from the copied clip onto the targets: picture groups between picture clips,
// audio levels between audio clips, the effects that suit each target (with fresh ids), and
// fades kept within each target's length. Targets gone, on locked tracks or equal to the source
// are passed over. Effects that would give a clip more than four captions and visualizations,
// or captions a clip cannot show, refuse all. No command for no targets. "Paste Attributes".
std::unique_ptr<crl::Command<Project>> PasteClipAttributes(std::uint64_t sequenceId, Clip source,
                                                           std::vector<std::uint64_t> targetIds,
                                                           ClipAttributeSet groups);

// Puts the groups of the clips back as a new clip has them. No command for no clips.
// "Remove Attributes".
std::unique_ptr<crl::Command<Project>> RemoveClipAttributes(std::uint64_t sequenceId,
                                                            std::vector<std::uint64_t> clipIds,
                                                            ClipAttributeSet groups);

}  // namespace rhv::project::commands
