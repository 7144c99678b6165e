#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/effects/effect_block.h"
#include "engine/plans/program_frame_plan.h"
#include "project/clips/clip.h"
#include "project/records/effect.h"

// The video effects of a clip at one time, packed into the blocks the compositor reads.
namespace rhv::engine {

struct EffectBlockOptions {
  // The keys' "View" parameter (their matte view) reaches the block only when this is set.
  std::uint8_t honourMatteView = 0;
  std::uint64_t omittedEffectId = 0;  // left out; 0 none
};

// What the packers are given besides the effect list.
struct EffectBlockFrame {
  std::int64_t sourceTick = 0;  // the media time shown, for "Stabilize"
  std::int32_t surfaceWidth = 0;
  std::int32_t surfaceHeight = 0;
  std::int64_t clipTick = 0;      // parameter curves are evaluated here
  std::int64_t sequenceTick = 0;  // drives the animation clocks
};

// One block per packed effect, in effect-list order. An extra effect is tried on a copy of the
// list: a Look replaces the clip's Looks, anything else is appended.
std::vector<rhv::gfx::EffectBlock> BuildEffectBlocks(
    const rhv::project::Clip& clip, const ProgramLayer& layer, const EffectBlockFrame& frame,
    const std::optional<rhv::project::Effect>& extra, const EffectBlockOptions& options);

// A film look (types 13 to 17) as a kind-11 block.
rhv::gfx::EffectBlock PackFilmLookEffect(const rhv::project::Effect& effect,
                                         std::int64_t clipTick, std::int64_t animationTick);

// A colour parameter's red, green, blue and alpha at the tick, at a position along its gradient.
std::array<float, 4> SampleColorParameter(const rhv::project::EffectParam& param,
                                          std::int64_t tick, double position);

// The animation clock of the stylize, texture and film-look programs: seconds of the tick,
// repeating every 4.096 s, negative before 0.
float WrappedEffectSeconds(std::int64_t tick);

}  // namespace rhv::engine
