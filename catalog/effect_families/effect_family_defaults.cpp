#include "catalog/effect_families/effect_family_defaults.h"

#include "catalog/effect_families/lens_effects.h"
#include "catalog/effect_families/particle_effects.h"
#include "catalog/effect_families/post_fx_effects.h"
#include "catalog/effect_families/stylize_effects.h"
#include "catalog/effect_families/texture_effects.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"

namespace rhv::project {
namespace {

std::vector<EffectParam> ParticleEffectParams(EffectType) {
  return ParticleSystemParams();
}

struct FamilyRange {
  std::uint32_t first;
  std::uint32_t last;
  EffectParamsBuilder builder;
};

constexpr FamilyRange kFamilyRanges[] = {
    {19, 30, StylizeEffectParams}, {31, 38, TextureEffectParams}, {84, 85, TextureEffectParams},
    {79, 83, LensEffectParams},    {93, 122, PostFxEffectParams}, {39, 39, ParticleEffectParams},
};

}  // namespace

bool RegisterEffectFamilyDefaults() {
  bool all = true;
  for (const FamilyRange& range : kFamilyRanges) {
    all = RegisterEffectDefaults(ToEffectType(range.first), ToEffectType(range.last),
                                 range.builder) &&
          all;
  }
  return all;
}

}  // namespace rhv::project
