#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/plans/program_frame_plan.h"
#include "gpu/compositor/composite_layer.h"

// A media layer's source frame with its whole effect chain already applied, kept so that a still,
// a frozen clip or a paused frame does not run the same chain again.
namespace rhv::engine {

struct EffectResultEntry {
  std::shared_ptr<void> texture;  // the composed surface with its compositor lease
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t lastUse = 0;
  std::uint64_t bytes = 0;  // width × height × 8: four half floats a pixel
};
using EffectResultCache = std::map<std::uint64_t, EffectResultEntry>;

// An effect that changes the picture at the clip time: enabled, not an audio or placement effect,
// and not neutral there.
bool IsActiveChainEffect(const rhv::project::Effect& effect, std::int64_t clipTime);

// Whether a media layer's result may come from (and go into) the cache: never for exact frames,
// during playback only for stills and frozen clips, never under a preview effect, only for a
// plain media clip layer with at least one active effect.
bool EffectResultsApply(const ProgramFramePlan& plan, const ProgramLayer& layer, bool exact,
                        bool playing);

// Everything the layer's chain result depends on besides its source time and frame size: clip,
// media and decoder identity, source window, colour codes, captions and active effects; the plan
// time too when the chain changes by itself from frame to frame.
std::uint64_t EffectChainKey(const ProgramFramePlan& plan, const ProgramLayer& layer,
                             std::int32_t frameWidth, std::int32_t frameHeight);

// The cache key of one result.
std::uint64_t EffectResultKey(std::uint64_t chainKey, std::int64_t sourceTime, std::int32_t width,
                              std::int32_t height);

// The one-layer composition that bakes the layer's effect chain at its frame size into a
// transparent half-float surface: the chain's inputs only, centred, unscaled, unrotated and
// opaque, without what the layer's own placement draws afterwards (mask, crop, border, shadow,
// reveal, blend).
// `frame` is the frame's own request, whose colour settings the bake takes.
rhv::gfx::CompositeRequest EffectResultRequest(const rhv::gfx::CompositeRequest& frame,
                                               const rhv::gfx::CompositeLayer& layer);

// The layer drawing the cached result instead of its source: the chain's own effects and inputs
// go, its placement effects stay. The surface is in the plan's output colour (the compositor's
// codes `transfer` and `primaries`).
void UseEffectResult(rhv::gfx::CompositeLayer& layer, const EffectResultEntry& entry,
                     std::uint32_t transfer, std::uint32_t primaries);

}  // namespace rhv::engine
