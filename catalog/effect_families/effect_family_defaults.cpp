#include "catalog/effect_families/effect_family_defaults.h"

#include "catalog/effect_families/lens_effects.h"
#include "catalog/effect_families/particle_effects.h"
#include "catalog/effect_families/post_fx_effects.h"
#include "catalog/effect_families/stylize_effects.h"
#include "catalog/effect_families/texture_effects.h"
#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/make_effect.h"

namespace rhv::project {
namespace {

std::vector<EffectParam> ParticleEffectParams(EffectType) {
  return ParticleSystemParams();
}

struct FamilyBuilder {
  EffectFamily family;
  EffectParamsBuilder builder;
};

constexpr FamilyBuilder kFamilyBuilders[] = {
    {EffectFamily::Stylize, StylizeEffectParams},    {EffectFamily::Texture, TextureEffectParams},
    {EffectFamily::Lens, LensEffectParams},          {EffectFamily::PostFx, PostFxEffectParams},
    {EffectFamily::Particles, ParticleEffectParams},
};

}  // namespace

bool RegisterEffectFamilyDefaults() {
  bool all = true;
  for (const FamilyBuilder& family : kFamilyBuilders)
    all = RegisterFamilyDefaults(family.family, family.builder) && all;
  return all;
}

}  // namespace rhv::project
