#pragma once

#include <cstdint>

#include "engine/plans/program_frame_plan.h"
#include "platform/time/rational.h"
#include "project/clips/clip.h"

// Which moment of its source a clip shows at a sequence time.
namespace rhv::engine {

// The timeline time whose frame the clip shows once its frame-selection effects (Frame Hold,
// Step Rate) have picked it. A freeze-frame clip keeps the time.
std::int64_t RetimeClipTime(const rhv::project::Clip& clip, std::int64_t time,
                            crl::Rational sequenceRate);

// The source time at a timeline time, carried on past either end of the clip at the clip's
// speed (for transition handles); with `clamp`, limited to 0..limit - 1.
std::int64_t SourceTimeWithHandles(const rhv::project::Clip& clip, std::int64_t time,
                                   std::int64_t limit, bool clamp);

// The inner placement expressed in the outer placement's canvas.
LayerPlacement ComposePlacement(const LayerPlacement& outer, const LayerPlacement& inner);

}  // namespace rhv::engine
