#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

// Music visualizations that accompany audio clips: a visualization clip over exactly the audio
// clip's time, reading the same source and stream, linked to it so the two move together.
namespace rhv::project::commands {

struct VisualizationPlacement {
  std::uint64_t trackId = 0;  // 0: chosen above the picture
  bool onNewTrack = false;
  // When not empty, the effect's parameters instead of its defaults.
  std::vector<EffectParam> parameters;
  std::int32_t style = 0;
};

// The visualization clip accompanying the audio clip, or 0: a clip of its group or link group
// of kind visualization reading the same source and stream.
std::uint64_t LinkedVisualizationOf(const Sequence& sequence, std::uint64_t clipId);
bool HasLinkedVisualization(const Sequence& sequence, std::uint64_t clipId);

// Gives every listed audio clip that has none a visualization of the style. Clips that are not
// audio, have no source or length, sit on locked tracks or have one already are passed over; a
// destination that cannot take a visualization refuses all; refused when none was added. With
// `onNewTrack`, visualizations share the new tracks where they do not overlap. No command for
// sequence id 0 or no clips. "Add Music Visualization".
std::unique_ptr<crl::Command<Project>> AddVisualization(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        VisualizationPlacement placement);

}  // namespace rhv::project::commands
