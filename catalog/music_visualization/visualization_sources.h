#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "project/clips/clip.h"

namespace rhv::project {

// A media item and stream whose sound drives a visualization.
using VisualizationAudioSource = std::pair<std::uint64_t, std::int32_t>;  // sourceId, stream

// A visualization clip, or any clip with an enabled Music Visualization effect. The clip's own
// enabled flag is not looked at.
bool HasMusicVisualization(const Clip& clip);

// Walks one track's clips in order and appends the (sourceId, streamIndex) of each enabled clip
// with a visualization and a source, unless the list already holds that pair. Calling it for
// the tracks of a sequence in order gives the sequence's sources in first-seen order; null
// handles are skipped.
void AppendVisualizationAudioSources(std::span<const std::shared_ptr<const Clip>> clips,
                                     std::vector<VisualizationAudioSource>& sources);

}  // namespace rhv::project
