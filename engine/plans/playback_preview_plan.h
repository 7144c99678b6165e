#pragma once

#include <cstdint>

#include "engine/plans/program_frame_plan.h"
#include "media/previews/playback_preview_index.h"

namespace rhv::engine {

// The frame at the tick played from a preview file in place of the sequence's own layers: one
// media layer of the file, filling the segment's frame.
ProgramFramePlan MakePlaybackPreviewPlan(const rhv::media::PlaybackPreviewSegment& segment,
                                         std::int64_t tick);

}  // namespace rhv::engine
