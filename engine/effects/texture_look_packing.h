#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/effects/effect_block.h"
#include "project/records/effect.h"

// The packers of the families that need more than named parameters: textures, with their
// per-frame randoms, light-leak motion and sampled gradient, and the Look with its catalogue of
// slots.
namespace rhv::engine {

// A borrowed view of an effect type and its parameters, for clips that keep backdrop parameters
// without an effect record.
struct EffectParamList {
  rhv::project::EffectType type{};
  std::span<const rhv::project::EffectParam> params;

  // The parameter of exactly that name, or null.
  const rhv::project::EffectParam* Find(std::u16string_view name) const;
  // Its value at the tick; 0 for a name the list lacks.
  double ValueAt(std::u16string_view name, std::int64_t tick) const;
};

// A fraction in [0, 1) that mixes the value into the seed; the same inputs give the same answer.
float MixEffectSeed(std::uint64_t seed, std::uint64_t value);

// A texture effect (types 31 to 38, 84, 85) as a kind-10 block; `seed` tells clips apart.
rhv::gfx::EffectBlock PackTextureEffect(const rhv::project::Effect& effect,
                                        std::int64_t clipTick, std::int64_t animationTick,
                                        std::uint64_t seed);
rhv::gfx::EffectBlock PackTextureEffect(const EffectParamList& params, std::int64_t clipTick,
                                        std::int64_t animationTick, std::uint64_t seed);

// A generated backdrop (the 83 backdrop types) as a kind-14 block: its seed fixed for the clip,
// its clock scaled by "Speed" and standing still at 0.
rhv::gfx::EffectBlock PackBackdropEffect(const rhv::project::Effect& effect,
                                         std::int64_t clipTick, std::int64_t animationTick,
                                         std::uint64_t seed);
rhv::gfx::EffectBlock PackBackdropEffect(const EffectParamList& params, std::int64_t clipTick,
                                         std::int64_t animationTick, std::uint64_t seed);
// The backdrop's named values from p[6] on.
void PackBackdropExtras(const EffectParamList& params, std::int64_t clipTick,
                        std::array<float, 128>& slots);

// A "Look" as a kind-8 block.
rhv::gfx::EffectBlock PackLookEffect(const rhv::project::Effect& effect, std::int64_t clipTick,
                                     std::uint64_t clipId, std::int64_t animationTick);

// The particle system of a particle clip at the clip tick (kind 15): its evaluated settings in
// the particle area, the animation time in seconds, and the colour ramp at sixteen points.
rhv::gfx::EffectBlock PackParticleEffect(const std::vector<rhv::project::EffectParam>& params,
                                         std::int64_t clipTick, std::int64_t animationTick);

}  // namespace rhv::engine
