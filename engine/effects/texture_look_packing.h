#pragma once

#include <cstdint>

#include "engine/effects/effect_block.h"
#include "project/records/effect.h"

// The packers of the families that need more than named parameters: textures, with their
// per-frame randoms, light-leak motion and sampled gradient, and the Look with its catalogue of
// slots.
namespace rhv::engine {

// A fraction in [0, 1) that mixes the value into the seed; the same inputs give the same answer.
float MixEffectSeed(std::uint64_t seed, std::uint64_t value);

// A texture effect (types 31 to 38, 84, 85) as a kind-10 block; `seed` tells clips apart.
rhv::gfx::EffectBlock PackTextureEffect(const rhv::project::Effect& effect,
                                        std::int64_t clipTick, std::int64_t animationTick,
                                        std::uint64_t seed);

// A "Look" as a kind-8 block.
rhv::gfx::EffectBlock PackLookEffect(const rhv::project::Effect& effect, std::int64_t clipTick,
                                     std::uint64_t clipId, std::int64_t animationTick);

}  // namespace rhv::engine
