#include "catalog/effect_families/effect_family_defaults.h"

#include <gtest/gtest.h>

#include "catalog/effect_families/lens_effects.h"
#include "catalog/effect_families/particle_effects.h"
#include "catalog/effect_families/post_fx_effects.h"
#include "catalog/effect_families/stylize_effects.h"
#include "catalog/effect_families/texture_effects.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "catalog/testing/param_checks.h"

namespace rhv::project {
namespace {

std::vector<EffectParam> Nothing(EffectType) {
  return {};
}

TEST(EffectFamilyDefaults, MakeEffectBuildsEveryFamilyTypeOnceRegistered) {
  ASSERT_TRUE(RegisterEffectFamilyDefaults());
  EXPECT_TRUE(RegisterEffectFamilyDefaults());  // again: same builders, accepted

  int built = 0;
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
    const EffectType type = ToEffectType(v);
    std::vector<EffectParam> expected;
    if (IsStylizeEffect(type)) {
      expected = StylizeEffectParams(type);
    } else if (IsTextureEffect(type)) {
      expected = TextureEffectParams(type);
    } else if (IsLensEffect(type)) {
      expected = LensEffectParams(type);
    } else if (IsPostFxEffect(type)) {
      expected = PostFxEffectParams(type);
    } else if (type == kParticleSystemEffectType) {
      expected = ParticleSystemParams();
    } else {
      continue;
    }
    ++built;
    const Effect effect = MakeEffect(type, 9);
    EXPECT_EQ(effect.id, 9u);
    EXPECT_TRUE(effect.enabled);
    EXPECT_EQ(testing::Names(effect.params), testing::Names(expected)) << v;
    EXPECT_FALSE(effect.params.empty()) << v;
    EXPECT_EQ(FindEffectParam(effect.params, u"Mix") != nullptr, EffectTypeHasMix(type)) << v;
  }
  EXPECT_EQ(built, 12 + 10 + 5 + 30 + 1);

  // The neighbours of the families are not theirs to build.
  EXPECT_EQ(MakeEffect(ToEffectType(18), 0).params.size(), 121u);
  EXPECT_TRUE(MakeEffect(ToEffectType(86), 0).params.empty());
  EXPECT_TRUE(MakeEffect(ToEffectType(40), 0).params.empty());
  EXPECT_FALSE(RegisterEffectDefaults(ToEffectType(30), ToEffectType(30), Nothing));
  EXPECT_FALSE(RegisterEffectDefaults(ToEffectType(39), ToEffectType(39), Nothing));
  EXPECT_FALSE(RegisterEffectDefaults(ToEffectType(122), ToEffectType(122), Nothing));
}

TEST(EffectFamilyDefaults, WorkedExamplesThroughMakeEffect) {
  ASSERT_TRUE(RegisterEffectFamilyDefaults());
  const Effect toneMap = MakeEffect(ToEffectType(104), 0);
  ASSERT_EQ(toneMap.params.size(), 5u);
  EXPECT_EQ(toneMap.params[3].appliesToChoiceMask, 5u);
  const Effect wash = MakeEffect(ToEffectType(37), 0);
  EXPECT_EQ(wash.params.size(), 4u);
  const Effect cel = MakeEffect(ToEffectType(19), 0);
  EXPECT_EQ(FindEffectParam(cel.params, u"Hue")->defaultValue, 210);
  const Effect anamorphic = MakeEffect(ToEffectType(79), 0);
  EXPECT_TRUE(FindEffectParam(anamorphic.params, u"Tint")->hue);
}

}  // namespace
}  // namespace rhv::project
