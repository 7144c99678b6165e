#include "engine/effects/texture_look_packing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/effects/effect_slots.h"
#include "engine/effects/effect_blocks.h"
#include "platform/time/rational.h"

namespace rhv::engine {
namespace {

rhv::project::Effect Typed(std::int32_t type) {
  rhv::project::Effect effect;
  effect.type = rhv::project::EffectType{type};
  return effect;
}

void Set(rhv::project::Effect& effect, std::u16string_view name, double value) {
  rhv::project::EffectParam& param = effect.params.emplace_back();
  param.name = std::u16string(name);
  param.value.constant = value;
}

rhv::project::GradientColorStop ColorStop(std::uint64_t id, double offset, double grey) {
  rhv::project::GradientColorStop stop;
  stop.id = id;
  stop.offset.constant = offset;
  stop.red.constant = stop.green.constant = stop.blue.constant = grey;
  stop.midpoint.constant = 50;
  return stop;
}

TEST(TextureLookPackingTest, TexturesCarryTheirRowsRandomsAndClocks) {
  struct Row {
    std::int32_t type;
    float index;
    std::span<const rhv::project::EffectSlot> slots;
  };
  const std::vector<Row> rows{{31, 0, rhv::project::kFilmGrainSlots},
                              {36, 5, rhv::project::kLightLeakSlots},
                              {84, 8, rhv::project::kPaperTextureSlots},
                              {85, 9, rhv::project::kShadowPatternSlots}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    rhv::project::Effect effect = Typed(row.type);
    for (const auto& slot : row.slots) Set(effect, slot.param, 10.0 + slot.slot);
    const rhv::gfx::EffectBlock block = PackTextureEffect(effect, 0, 0, 1);
    EXPECT_EQ(block.kind, 10);
    EXPECT_EQ(block.p[0], row.index);
    for (const auto& slot : row.slots) EXPECT_EQ(block.p[slot.slot], 10.0f + slot.slot);
  }
  const rhv::project::Effect grain = Typed(31);
  const std::int64_t frame = crl::kTicksPerSecond / 25;
  const float first = PackTextureEffect(grain, 0, frame, 1).p[4];
  EXPECT_NE(first, PackTextureEffect(grain, 0, 2 * frame, 1).p[4]);  // every frame anew
  EXPECT_NE(first, PackTextureEffect(grain, 0, frame, 2).p[4]);      // and for every clip
  EXPECT_EQ(first, PackTextureEffect(grain, 0, frame, 1).p[4]);
  // Bokeh runs on the clip's clock, grain on the wrapped sequence clock.
  EXPECT_EQ(PackTextureEffect(Typed(34), 2 * crl::kTicksPerSecond, 0, 1).p[5], 2.0f);
  EXPECT_EQ(PackTextureEffect(grain, 2 * crl::kTicksPerSecond, 0, 1).p[5], 0.0f);

  // A leak without motion or breathing is packed as its static values.
  rhv::project::Effect leak = Typed(36);
  Set(leak, u"Angle", 30);
  Set(leak, u"Opacity", 80);
  Set(leak, u"Motion Amount", 0);
  Set(leak, u"Light Breathing", 0);
  const rhv::gfx::EffectBlock still = PackTextureEffect(leak, crl::kTicksPerSecond, 0, 1);
  EXPECT_EQ(still.p[6], 30.0f);
  EXPECT_EQ(still.p[2], 80.0f);
  // A quarter through its two-second period the drift is at its widest.
  leak.params[2].value.constant = 100;
  EXPECT_FLOAT_EQ(PackTextureEffect(leak, crl::kTicksPerSecond / 2, 0, 1).p[6], 42.0f);
}

TEST(TextureLookPackingTest, TheGradientAreaTakesTheFirstSixteenStopsInItsSpace) {
  rhv::project::Effect wash = Typed(37);
  rhv::project::EffectParam& param = wash.params.emplace_back();
  param.name = u"Gradient";
  param.kind = rhv::project::EffectParamKind::Gradient;
  param.gradient.space = rhv::project::GradientColorSpace::Linear;
  for (std::uint64_t i = 0; i < 20; ++i) {
    param.gradient.colorStops.push_back(ColorStop(i + 1, 95.0 - 5.0 * static_cast<double>(i), 0.5));
  }
  param.gradient.colorStops.push_back(ColorStop(99, 0.0, 1.0));  // ties keep document order
  const rhv::gfx::EffectBlock block = PackTextureEffect(wash, 0, 0, 1);
  EXPECT_EQ(block.gradient.colorStopCount, 16);
  EXPECT_EQ(block.gradient.space, 1);
  EXPECT_EQ(block.gradient.colorStops[0].position, 0.0f);
  EXPECT_NEAR(block.gradient.colorStops[0].color[0], 0.214f, 0.001f);  // the earlier grey
  EXPECT_EQ(block.gradient.colorStops[1].color[0], 1.0f);
  EXPECT_FLOAT_EQ(block.gradient.colorStops[15].position, 0.7f);
  EXPECT_EQ(block.gradient.opacityStopCount, 0);
}

TEST(TextureLookPackingTest, ALookFillsItsSlotsAndAsksForThePyramidOnlyWhenItNeedsIt) {
  rhv::project::Effect look = Typed(18);
  for (const auto& slot : rhv::project::kLookParamSlots) Set(look, slot.param, 0.0);
  auto set = [&](std::u16string_view name, double value) {
    for (auto& param : look.params) {
      if (param.name == name) param.value.constant = value;
    }
  };
  set(u"Exposure", 1.5);
  set(u"Focus Angle", 33);
  set(u"Diffusion", 100);
  rhv::gfx::EffectBlock block = PackLookEffect(look, 0, 7, 5000 * 254016000ll);
  EXPECT_EQ(block.kind, 8);
  EXPECT_EQ(block.p[1], 1.5f);
  EXPECT_EQ(block.p[121], 33.0f);
  EXPECT_EQ(block.p[89], 904.0f);  // 5000 ms wraps at 4096
  EXPECT_EQ(block.p[90], 0.0f);    // the lens section is off
  set(u"Lens", 1);
  EXPECT_EQ(PackLookEffect(look, 0, 7, 0).p[90], 1.0f);

  // Through the clip's effect list, with its Mix.
  Set(look, u"Mix", 60);
  rhv::project::Clip clip;
  clip.id = 7;
  clip.effects = {look, Typed(33)};
  const auto blocks = BuildEffectBlocks(clip, ProgramLayer{}, {}, std::nullopt, {});
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].kind, 8);
  EXPECT_EQ(blocks[0].p[94], 60.0f);
  EXPECT_EQ(blocks[1].kind, 10);
}

TEST(TextureLookPackingTest, BackdropsKeepTheirSeedAndRunOnTheirSpeed) {
  rhv::project::Effect recorder = Typed(72);  // "Field Recorder"
  Set(recorder, u"Scale", 150);
  Set(recorder, u"Layout", 2);
  Set(recorder, u"Meter Activity", 40);
  Set(recorder, u"Seed", 9);
  Set(recorder, u"Speed", 50);
  const std::int64_t second = crl::kTicksPerSecond;
  const rhv::gfx::EffectBlock block = PackBackdropEffect(recorder, 0, 2 * second, 5);
  EXPECT_EQ(block.kind, 14);
  EXPECT_EQ(block.p[0], 24.0f);
  EXPECT_EQ(block.p[3], 2.0f);  // no ramp source
  EXPECT_EQ(block.p[5], 1.0f);  // two seconds at half speed
  EXPECT_EQ(block.p[6], 150.0f);
  EXPECT_EQ(block.p[10], 9.0f);
  EXPECT_EQ(block.p[12], 2.0f);
  EXPECT_EQ(block.p[17], 40.0f);
  EXPECT_EQ(block.p[95], 0.0f);
  // The seed stays the same on every frame of the clip; the list form packs the same block.
  const rhv::gfx::EffectBlock later = PackBackdropEffect(recorder, 0, 3 * second, 5);
  EXPECT_EQ(later.p[4], block.p[4]);
  const EffectParamList list{recorder.type, recorder.params};
  EXPECT_EQ(PackBackdropEffect(list, 0, 2 * second, 5).p, block.p);

  rhv::project::Effect still = Typed(46);
  Set(still, u"Speed", 0);
  EXPECT_EQ(PackBackdropEffect(still, 0, 2 * second, 5).p[5], 0.0f);
  EXPECT_EQ(PackBackdropEffect(still, 0, 2 * second, 5).p[95], 1.0f);
  still.params[0].value.constant = 0.0001;
  EXPECT_EQ(PackBackdropEffect(still, 0, 2 * second, 5).p[95], 0.0f);
}

TEST(TextureLookPackingTest, ParticleSystemsFillTheParticleArea) {
  // No parameters: the settings' own defaults.
  const std::int64_t second = crl::kTicksPerSecond;
  const rhv::gfx::EffectBlock block = PackParticleEffect({}, 0, 3 * second / 2);
  EXPECT_EQ(block.kind, 15);
  EXPECT_EQ(block.particles.choices, (std::array<std::int32_t, 5>{220, 0, 2, 0, 0}));
  const auto& v = block.particles.values;
  EXPECT_EQ(v[0], 1.5f);   // the animation time in seconds
  EXPECT_EQ(v[1], 2.5f);   // "Life"
  EXPECT_EQ(v[4], 50.0f);  // "Emitter X"
  EXPECT_EQ(v[10], 30.0f);  // "Spread"
  EXPECT_EQ(v[23], 1.2f);  // "Size"
  EXPECT_EQ(v[31], 0.0f);  // "Align to Motion" off
  EXPECT_EQ(v[33], 100.0f);  // "Opacity"
  EXPECT_EQ(v[36], 0.0f);  // "Color Variation"
  EXPECT_EQ(block.p[94], 100.0f);  // the generic slots keep their defaults
  for (const auto& colour : block.particleColors) EXPECT_EQ(colour[3], 1.0f);
}

}  // namespace
}  // namespace rhv::engine
