#pragma once

#include <cstdint>

#include "project/clips/clip.h"
#include "project/clips/testing/timeline_units.h"

namespace rhv::project::testing {

// A clip of whole frames at 25 fps: `frames` frames of its source from the start, placed at
// `startFrame`, its timeline length worked out the way a track expects it.
inline Clip FrameClip(std::uint64_t id, ClipKind kind, std::int64_t startFrame, std::int64_t frames,
                      std::uint64_t sourceId = 0) {
  Clip clip;
  clip.id = id;
  clip.kind = kind;
  clip.sourceId = sourceId;
  clip.sourceIn = 0;
  clip.sourceOut = Frames(frames);
  clip.timelineStart = Frames(startFrame);
  clip.UpdateTimelineDuration(kFps25);
  return clip;
}

}  // namespace rhv::project::testing
