#include "catalog/effect_families/particle_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/effects/effect_types.h"
#include "catalog/testing/param_checks.h"

namespace rhv::project {
namespace {

using testing::ExpectWellFormed;
using testing::Param;

std::vector<std::u16string> Strings(std::span<const std::u16string_view> views) {
  return {views.begin(), views.end()};
}

TEST(ParticleEffects, ListIsWellFormedAndBuiltFromItsSpecs) {
  const std::vector<EffectParam> params = ParticleSystemParams();
  ExpectWellFormed(params, "Particle System");
  const auto specs = ParticleSystemParamSpecs();
  ASSERT_EQ(params.size(), 42u);
  ASSERT_EQ(specs.size(), params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const EffectParam& p = params[i];
    EXPECT_EQ(p.name, specs[i].name) << i;
    // A unit replaces the percent and angle display; it never comes with them.
    if (!p.unit.empty()) {
      EXPECT_FALSE(p.percent || p.degrees) << testing::Utf8(p.name);
    }
    EXPECT_FALSE(p.percent && p.degrees) << testing::Utf8(p.name);
    EXPECT_EQ(p.appliesToChoiceMask, 0u) << testing::Utf8(p.name);
    EXPECT_FALSE(p.gating) << testing::Utf8(p.name);
  }
  // A generator draws on its own: it has nothing to mix with.
  EXPECT_EQ(FindEffectParam(params, u"Mix"), nullptr);
  EXPECT_FALSE(EffectTypeHasMix(kParticleSystemEffectType));
}

// The rows that the render cost, the simulation and the rasteriser read, and those whose display
// differs from a plain number.
TEST(ParticleEffects, RowsOthersReadByName) {
  struct Case {
    std::u16string_view name;
    std::size_t index;
    testing::NumberRow row;
  };
  const Case cases[] = {
      {u"Particles", 0, {220, 1, 4000, 1, false, false, u""}},
      {u"Life", 2, {2.5, 0.05, 60, 0.02, false, false, u"s"}},
      {u"Emitter X", 6, {50, -100, 200, 0.3, true, false, u""}},
      {u"Direction", 11, {90, 0, 360, 0.5, false, true, u""}},
      {u"Drag", 20, {0, 0, 20, 0.02, false, false, u"/s"}},
      {u"Orbit", 24, {0, -720, 720, 0.5, false, false, u"deg/s"}},
      {u"Size", 26, {1.2, 0.01, 50, 0.05, true, false, u""}},
      {u"Softness", 29, {70, 0, 100, 0.3, true, false, u""}},
      {u"Spin", 32, {0, -1440, 1440, 0.5, false, false, u"deg/s"}},
      {u"Opacity", 37, {100, 0, 100, 0.4, true, false, u""}},
  };
  const std::vector<EffectParam> params = ParticleSystemParams();
  for (const Case& c : cases) {
    ASSERT_LT(c.index, params.size());
    const EffectParam& p = params[c.index];
    EXPECT_EQ(p.name, c.name);
    testing::ExpectNumberRow(p, c.row, testing::Utf8(c.name));
  }
  const EffectParam align = Param(params, u"Align to Motion");
  EXPECT_TRUE(align.toggle);
  EXPECT_EQ(align.defaultValue, 0);
  EXPECT_EQ(align.step, 0.01);
}

TEST(ParticleEffects, ChoicesAndTheirDefaults) {
  struct Case {
    std::u16string_view name;
    std::vector<std::u16string> options;
    double defaultIndex;
  };
  const Case cases[] = {
      {u"Emit", Strings(ParticleEmitChoices()), 0},
      {u"Emitter", Strings(ParticleEmitterChoices()), 2},
      {u"Shape", Strings(ParticleShapeChoices()), 0},
      {u"Blend Mode", Strings(BlendModeChoices()), 0},
  };
  const std::vector<EffectParam> params = ParticleSystemParams();
  for (const Case& c : cases) {
    const EffectParam p = Param(params, c.name);
    EXPECT_EQ(p.kind, EffectParamKind::Choice) << testing::Utf8(c.name);
    EXPECT_EQ(p.options, c.options) << testing::Utf8(c.name);
    EXPECT_EQ(p.defaultValue, c.defaultIndex) << testing::Utf8(c.name);
  }
  // The rasteriser's shape and blend numbering.
  EXPECT_EQ(ParticleShapeChoices().back(), u"Streak");
  EXPECT_EQ(ParticleEmitterChoices()[2], u"Rectangle");
  EXPECT_EQ(BlendModeChoices()[12], u"Add");
}

TEST(ParticleEffects, ColorIsOpaqueWhiteOverTheWholeLife) {
  const std::vector<EffectParam> params = ParticleSystemParams();
  const EffectParam& color = params.back();
  EXPECT_EQ(color.name, u"Color");
  ASSERT_EQ(color.kind, EffectParamKind::Gradient);
  const Gradient& g = color.gradient;
  EXPECT_EQ(g.space, GradientColorSpace::Oklab);
  EXPECT_EQ(g.StopIds(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
  ASSERT_EQ(g.colorStops.size(), 2u);
  ASSERT_EQ(g.opacityStops.size(), 2u);
  for (const GradientColorStop& stop : g.colorStops) {
    EXPECT_EQ(stop.red.constant, 1);
    EXPECT_EQ(stop.green.constant, 1);
    EXPECT_EQ(stop.blue.constant, 1);
    EXPECT_EQ(stop.midpoint.constant, 50);
  }
  EXPECT_EQ(g.colorStops[0].offset.constant, 0);
  EXPECT_EQ(g.colorStops[1].offset.constant, 100);
  for (const GradientOpacityStop& stop : g.opacityStops)
    EXPECT_EQ(stop.alpha.constant, 100);
}

}  // namespace
}  // namespace rhv::project
