#pragma once

#include <cstdint>
#include <optional>

#include "engine/effects/effect_block.h"
#include "engine/plans/program_frame_plan.h"
#include "gpu/compositor/composite_layer.h"
#include "media/video/video_frame.h"
#include "project/records/effect.h"

// A layer of a frame plan with its source surface turned into the compositor's input record:
// placement, crop, border, opacity, blend, transition and effect chain.
namespace rhv::engine {

struct LayerFrameSizes {
  std::int32_t canvasWidth = 0;
  std::int32_t canvasHeight = 0;
  std::int32_t outputWidth = 0;
  std::int32_t outputHeight = 0;
};

rhv::gfx::CompositeLayer BuildClipLayer(const ProgramLayer& layer,
                                        const rhv::media::VideoFrame& surface,
                                        const LayerFrameSizes& sizes, std::int64_t sequenceTick,
                                        const std::optional<rhv::project::Effect>& extra);

// An adjustment clip: no picture of its own; its effects apply to the composite below it.
rhv::gfx::CompositeLayer BuildAdjustmentLayer(const ProgramLayer& layer,
                                              std::int32_t outputWidth,
                                              std::int32_t outputHeight,
                                              std::int64_t sequenceTick,
                                              const std::optional<rhv::project::Effect>& extra);

// An effect block in the form the compositor's effect chain takes it.
rhv::gfx::CompositeEffect ToCompositeEffect(const rhv::gfx::EffectBlock& block);

}  // namespace rhv::engine
