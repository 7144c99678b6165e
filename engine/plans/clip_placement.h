#pragma once

#include <cstdint>

#include "engine/plans/program_frame_plan.h"
#include "project/animation/motion.h"

namespace rhv::engine {

// The sizes a placement is worked out between.
struct PlacementSizes {
  std::int32_t surfaceWidth = 0;
  std::int32_t surfaceHeight = 0;
  std::int32_t canvasWidth = 0;
  std::int32_t canvasHeight = 0;
  std::int32_t outputWidth = 0;
  std::int32_t outputHeight = 0;
};

// Where a clip's surface lands in the output at a clip tick: the motion's position, anchor,
// scale and rotation, the fit of its scale mode, and for media the pixel aspect, the rotation
// and the ratio of a proxy's size to the media's. `generated` is a title, graphic, colour
// matte, backdrop or particle surface, `plainMedia` decoded media without slate or nested plan.
LayerPlacement ComputeClipPlacement(const rhv::project::Motion& motion, const ProgramLayer& layer,
                                    const PlacementSizes& sizes, std::int64_t clipTick,
                                    bool generated, bool plainMedia);

}  // namespace rhv::engine
