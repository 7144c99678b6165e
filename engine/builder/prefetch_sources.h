#pragma once

#include <cstdint>
#include <vector>

#include "engine/plans/plan_queries.h"
#include "project/model/project.h"
#include "project/sequences/sequence.h"

namespace rhv::engine {

// How playback moves: its speed (negative backwards) and its loop.
struct PrefetchPlayback {
  double speed = 1.0;
  bool loop = false;
  std::int64_t loopStart = 0;
  std::int64_t loopEnd = 0;
};

// The media that playback will decode within `lookAhead` ticks of `time` in the playing
// direction (wrapping at the loop): the sources of the frames at each coming edit, each clip
// once, soonest first.
std::vector<DecodeSource> PlanPrefetchSources(const rhv::project::Project& project,
                                              const rhv::project::Sequence& sequence,
                                              std::int64_t time, std::int64_t lookAhead,
                                              const PrefetchPlayback& playback,
                                              bool ignoreOptimizedMedia,
                                              bool softwareDecodeOptimized);

}  // namespace rhv::engine
