#include "graphics/particles/particle_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/effect_families/particle_effects.h"
#include "project/captions/effect_param_equality.h"

namespace rhv::project {
namespace {

std::string Utf8(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

TEST(ParticleSettingsTest, TheParameterListFollowsItsTable) {
  enum Kind { Number, Choice, Toggle, Ramp };
  struct Row {
    std::u16string_view name;
    Kind kind;
    double defaultValue, minimum, maximum, step;
    bool percent, angle;
    std::u16string_view unit;
  };
  const Row rows[] = {
      {u"Particles", Number, 220, 1, 4000, 1, false, false, u""},
      {u"Emit", Choice, 0, 0, 2, 1, false, false, u""},
      {u"Life", Number, 2.5, 0.05, 60, 0.02, false, false, u"s"},
      {u"Life Variation", Number, 30, 0, 100, 0.3, true, false, u""},
      {u"Seed", Number, 0, 0, 999, 1, false, false, u""},
      {u"Emitter", Choice, 2, 0, 4, 1, false, false, u""},
      {u"Emitter X", Number, 50, -100, 200, 0.3, true, false, u""},
      {u"Emitter Y", Number, 50, -100, 200, 0.3, true, false, u""},
      {u"Emitter Width", Number, 40, 0, 400, 0.3, true, false, u""},
      {u"Emitter Height", Number, 40, 0, 400, 0.3, true, false, u""},
      {u"Emitter Angle", Number, 0, -360, 360, 0.5, false, true, u""},
      {u"Direction", Number, 90, 0, 360, 0.5, false, true, u""},
      {u"Spread", Number, 30, 0, 360, 0.5, false, true, u""},
      {u"Speed", Number, 25, -400, 400, 0.3, true, false, u""},
      {u"Speed Variation", Number, 30, 0, 100, 0.3, true, false, u""},
      {u"Radial", Number, 0, 0, 100, 0.3, true, false, u""},
      {u"Gravity", Number, 0, -400, 400, 0.3, true, false, u""},
      {u"Gravity Angle", Number, 270, 0, 360, 0.5, false, true, u""},
      {u"Wind X", Number, 0, -400, 400, 0.3, true, false, u""},
      {u"Wind Y", Number, 0, -400, 400, 0.3, true, false, u""},
      {u"Drag", Number, 0, 0, 20, 0.02, false, false, u"/s"},
      {u"Turbulence", Number, 0, 0, 200, 0.3, true, false, u""},
      {u"Turbulence Scale", Number, 30, 1, 400, 0.3, true, false, u""},
      {u"Turbulence Speed", Number, 40, -400, 400, 0.3, true, false, u""},
      {u"Orbit", Number, 0, -720, 720, 0.5, false, false, u"deg/s"},
      {u"Shape", Choice, 0, 0, 5, 1, false, false, u""},
      {u"Size", Number, 1.2, 0.01, 50, 0.05, true, false, u""},
      {u"Size Variation", Number, 40, 0, 100, 0.3, true, false, u""},
      {u"Grow", Number, 100, 0, 800, 0.4, true, false, u""},
      {u"Softness", Number, 70, 0, 100, 0.3, true, false, u""},
      {u"Aspect", Number, 100, 5, 800, 0.4, true, false, u""},
      {u"Rotation", Number, 0, -360, 360, 0.5, false, true, u""},
      {u"Spin", Number, 0, -1440, 1440, 0.5, false, false, u"deg/s"},
      {u"Spin Variation", Number, 0, 0, 100, 0.3, true, false, u""},
      {u"Align to Motion", Toggle, 0, 0, 1, 0.01, false, false, u""},
      {u"Stretch", Number, 0, 0, 400, 0.3, true, false, u""},
      {u"Blend Mode", Choice, 0, 0, 13, 1, false, false, u""},
      {u"Opacity", Number, 100, 0, 100, 0.4, true, false, u""},
      {u"Fade In", Number, 10, 0, 100, 0.3, true, false, u""},
      {u"Fade Out", Number, 25, 0, 100, 0.3, true, false, u""},
      {u"Color Variation", Number, 0, 0, 100, 0.3, true, false, u""},
      {u"Color", Ramp, 0, 0, 1, 0.01, false, false, u""},
  };
  const std::vector<EffectParam> params = ParticleSystemParams();
  ASSERT_EQ(params.size(), std::size(rows));
  for (std::size_t i = 0; i < params.size(); ++i) {
    const EffectParam& p = params[i];
    const Row& row = rows[i];
    SCOPED_TRACE(Utf8(row.name));
    EXPECT_EQ(p.name, row.name);
    const EffectParamKind kind = row.kind == Choice ? EffectParamKind::Choice
                                 : row.kind == Ramp ? EffectParamKind::Gradient
                                                    : EffectParamKind::Number;
    EXPECT_EQ(p.kind, kind);
    EXPECT_EQ(p.toggle, row.kind == Toggle);
    EXPECT_TRUE(p.value.keys.empty());
    if (row.kind == Ramp) {
      EXPECT_TRUE(GradientsEqual(p.gradient, DefaultParticleColor()));
      continue;
    }
    EXPECT_EQ(p.value.constant, row.defaultValue);
    EXPECT_EQ(p.defaultValue, row.defaultValue);
    EXPECT_EQ(p.minimum, row.minimum);
    EXPECT_EQ(p.maximum, row.maximum);
    EXPECT_DOUBLE_EQ(p.step, row.step);
    EXPECT_EQ(p.percent, row.percent);
    EXPECT_EQ(p.degrees, row.angle);
    EXPECT_EQ(p.unit, row.unit);
  }
  const std::vector<std::u16string> blendModes = {
      u"Normal",     u"Multiply",   u"Screen",     u"Overlay",    u"Darken",
      u"Lighten",    u"Color Dodge", u"Color Burn", u"Hard Light", u"Soft Light",
      u"Difference", u"Exclusion",  u"Add",        u"Subtract"};
  EXPECT_EQ(FindEffectParam(params, u"Blend Mode")->options, blendModes);
  EXPECT_EQ(FindEffectParam(params, u"Emit")->options,
            (std::vector<std::u16string>{u"Continuous", u"Burst", u"Burst Loop"}));
  EXPECT_EQ(FindEffectParam(params, u"Emitter")->options,
            (std::vector<std::u16string>{u"Point", u"Line", u"Rectangle", u"Ellipse", u"Ring"}));
  EXPECT_EQ(FindEffectParam(params, u"Shape")->options,
            (std::vector<std::u16string>{u"Soft Dot", u"Dot", u"Ring", u"Square", u"Star",
                                         u"Streak"}));
}

TEST(ParticleSettingsTest, AnEmptyListResolvesToTheDefaults) {
  const ParticleSettings s = ResolveParticleSettings(std::vector<EffectParam>{}, 0);
  EXPECT_EQ(s.count, 220);
  EXPECT_EQ(s.emitMode, 0);
  EXPECT_EQ(s.life, 2.5);
  EXPECT_DOUBLE_EQ(s.lifeVariation, 0.3);
  EXPECT_DOUBLE_EQ(s.speedVariation, 0.3);
  EXPECT_DOUBLE_EQ(s.sizeVariation, 0.4);
  EXPECT_EQ(s.emitter, 2);
  EXPECT_EQ(s.emitterWidth, 40);
  EXPECT_EQ(s.emitterHeight, 40);
  EXPECT_EQ(s.emitterX, 50);
  EXPECT_EQ(s.emitterY, 50);
  EXPECT_EQ(s.direction, 90);
  EXPECT_EQ(s.spread, 30);
  EXPECT_EQ(s.speed, 25);
  EXPECT_EQ(s.gravityAngle, 270);
  EXPECT_EQ(s.shape, 0);
  EXPECT_EQ(s.size, 1.2);
  EXPECT_EQ(s.grow, 100);
  EXPECT_EQ(s.softness, 70);
  EXPECT_EQ(s.aspect, 100);
  EXPECT_EQ(s.blendMode, 0);
  EXPECT_EQ(s.opacity, 100);
  EXPECT_EQ(s.fadeIn, 10);
  EXPECT_EQ(s.fadeOut, 25);
  EXPECT_EQ(s.color.space, crl::color::GradientSpace::Oklab);
  const auto white = s.color.ColorAt(0.5);
  EXPECT_NEAR(white[0], 1.0, 1e-6);
  EXPECT_DOUBLE_EQ(white[3], 1.0);
  // An unresolved record holds the defaults with an empty ramp.
  EXPECT_TRUE(ParticleSettings{}.color.colorStops.empty());
  EXPECT_EQ(ParticleSettings{}.color.space, crl::color::GradientSpace::Oklab);
}

TEST(ParticleSettingsTest, ValuesAreConvertedAndLimited) {
  const struct {
    std::u16string_view name;
    double value;
    double (*read)(const ParticleSettings&);
    double expected;
  } cases[] = {
      {u"Particles", 0, [](const ParticleSettings& s) { return double(s.count); }, 0},
      {u"Particles", 5000, [](const ParticleSettings& s) { return double(s.count); }, 4000},
      {u"Particles", -3, [](const ParticleSettings& s) { return double(s.count); }, 0},
      {u"Particles", 220.5, [](const ParticleSettings& s) { return double(s.count); }, 221},
      {u"Emit", 2.5, [](const ParticleSettings& s) { return double(s.emitMode); }, 2},
      {u"Emitter", -0.4, [](const ParticleSettings& s) { return double(s.emitter); }, 0},
      {u"Shape", 9, [](const ParticleSettings& s) { return double(s.shape); }, 5},
      {u"Blend Mode", 13.6, [](const ParticleSettings& s) { return double(s.blendMode); }, 13},
      {u"Life", 0, [](const ParticleSettings& s) { return s.life; }, 0.01},
      {u"Aspect", 0, [](const ParticleSettings& s) { return s.aspect; }, 1},
      {u"Turbulence Scale", 0, [](const ParticleSettings& s) { return s.turbulenceScale; }, 0.01},
      {u"Drag", -1, [](const ParticleSettings& s) { return s.drag; }, 0},
      {u"Life Variation", 150, [](const ParticleSettings& s) { return s.lifeVariation; }, 1.0},
      {u"Radial", -20, [](const ParticleSettings& s) { return s.radial; }, 0},
      {u"Align to Motion", 0.49, [](const ParticleSettings& s) { return double(s.alignToMotion); }, 0},
      {u"Align to Motion", 0.5, [](const ParticleSettings& s) { return double(s.alignToMotion); }, 1},
      {u"Speed", -900, [](const ParticleSettings& s) { return s.speed; }, -900},
      {u"Gravity", 1e6, [](const ParticleSettings& s) { return s.gravity; }, 1e6},
      {u"Softness", 120, [](const ParticleSettings& s) { return s.softness; }, 100},
      {u"Size", -1, [](const ParticleSettings& s) { return s.size; }, 0},
      {u"Stretch", -5, [](const ParticleSettings& s) { return s.stretch; }, 0},
      {u"Fade Out", -5, [](const ParticleSettings& s) { return s.fadeOut; }, 0},
  };
  for (const auto& c : cases) {
    std::vector<EffectParam> params = ParticleSystemParams();
    FindEffectParam(params, c.name)->value = Curve(c.value);
    EXPECT_DOUBLE_EQ(c.read(ResolveParticleSettings(params, 0)), c.expected)
        << Utf8(c.name) << " " << c.value;
  }
}

TEST(ParticleSettingsTest, KeyedValuesFollowTheTick) {
  std::vector<EffectParam> params = ParticleSystemParams();
  Curve& seed = FindEffectParam(params, u"Seed")->value;
  seed.SetKeyValue(0, 0, Interpolation::Linear);
  seed.SetKeyValue(100, 1, Interpolation::Linear);
  EXPECT_DOUBLE_EQ(ResolveParticleSettings(params, 25).seed, 0.25);

  Gradient& ramp = FindEffectParam(params, u"Color")->gradient;
  ramp.colorStops[0].red.SetKeyValue(0, 1, Interpolation::Linear);
  ramp.colorStops[0].red.SetKeyValue(100, 0, Interpolation::Linear);
  EXPECT_NEAR(ResolveParticleSettings(params, 100).color.colorStops[0].red, 0.0, 1e-12);
  EXPECT_NEAR(ResolveParticleSettings(params, 50).color.colorStops[0].red, 0.5, 1e-12);

  // A "Color" of another kind is passed over for the white ramp.
  EffectParam* color = FindEffectParam(params, u"Color");
  color->kind = EffectParamKind::Number;
  EXPECT_EQ(ResolveParticleSettings(params, 100).color.colorStops[0].red, 1.0);
}

TEST(ParticleSettingsTest, EmitterRowsByEmitter) {
  const struct {
    std::u16string_view name;
    std::int32_t emitter;
    bool applies;
  } cases[] = {
      {u"Emitter Height", 1, false}, {u"Emitter Height", 2, true}, {u"Emitter Height", 4, true},
      {u"Emitter Height", 0, false}, {u"Emitter Width", 1, true},  {u"Emitter Width", 0, false},
      {u"Emitter Angle", 0, false},  {u"Emitter Angle", 3, true},  {u"Speed", 0, true},
      {u"emitter width", 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParticleParamAppliesToEmitter(c.name, c.emitter), c.applies) << Utf8(c.name) << c.emitter;
}

TEST(ParticleSettingsTest, ColorRampsNumberTheirStops) {
  const Gradient ramp = MakeParticleColorRamp({{0, 1, 0, 0}, {40, 0, 1, 0}, {100, 0, 0, 1}},
                                              {{0, 100}, {100, 0}}, GradientColorSpace::Oklab);
  ASSERT_EQ(ramp.colorStops.size(), 3u);
  ASSERT_EQ(ramp.opacityStops.size(), 2u);
  EXPECT_EQ(ramp.StopIds(), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ramp.colorStops[1].offset.constant, 40);
  EXPECT_EQ(ramp.colorStops[1].midpoint.constant, 50);
  EXPECT_EQ(ramp.opacityStops[1].alpha.constant, 0);
  EXPECT_EQ(ramp.space, GradientColorSpace::Oklab);
}

}  // namespace
}  // namespace rhv::project
