#include "graphics/particles/particle_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "catalog/effect_families/particle_effects.h"

namespace rhv::project {
namespace {

ParticleSettings Defaults() {
  return ResolveParticleSettings(std::vector<EffectParam>{}, 0);
}

std::vector<ParticleSprite> Simulated(const ParticleSettings& s, double time, std::int32_t capacity = 4000,
                                double width = 1920, double height = 1080) {
  std::vector<ParticleSprite> sprites(static_cast<std::size_t>(std::max(capacity, 1)));
  const std::int32_t n = s.Simulate(time, width, height, sprites.data(), capacity);
  sprites.resize(static_cast<std::size_t>(n));
  return sprites;
}

bool Same(const std::vector<ParticleSprite>& a, const std::vector<ParticleSprite>& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(ParticleSprite)) == 0;
}

TEST(ParticleSimulationTest, TheHashAndNoise) {
  const double h = ParticleHash(1, 2, 3);
  const double expected = std::sin(12.9898 * 1 + 78.233 * 2 + 37.719 * 3) * 43758.5453;
  EXPECT_EQ(h, expected - std::floor(expected));
  for (double x : {-3.7, 0.0, 0.5, 12.25}) {
    const double n = ParticleValueNoise(x, 2.5, 7);
    EXPECT_GE(n, 0.0);
    EXPECT_LT(n, 1.0);
  }
  // At a lattice point the noise is the corner's hash.
  EXPECT_EQ(ParticleValueNoise(3, 4, 5), ParticleHash(3, 4, 5));
}

TEST(ParticleSimulationTest, AdditiveBlends) {
  for (std::int32_t mode = -1; mode <= 14; ++mode)
    EXPECT_EQ(IsAdditiveParticleBlend(mode), mode == 2 || mode == 6 || mode == 12) << mode;
}

TEST(ParticleSimulationTest, DegenerateInputGivesNothing) {
  ParticleSettings s = Defaults();
  ParticleSprite sprite;
  EXPECT_EQ(s.Simulate(1, 100, 100, nullptr, 4), 0);
  EXPECT_EQ(s.Simulate(1, 100, 100, &sprite, 0), 0);
  EXPECT_EQ(s.Simulate(-1, 100, 100, &sprite, 1), 0);
  EXPECT_EQ(s.Simulate(NAN, 100, 100, &sprite, 1), 0);
  EXPECT_EQ(s.Simulate(INFINITY, 100, 100, &sprite, 1), 0);
  EXPECT_EQ(s.Simulate(1, 0, 100, &sprite, 1), 0);
  EXPECT_EQ(s.Simulate(1, 100, 0, &sprite, 1), 0);
  s.count = 0;
  EXPECT_EQ(s.Simulate(1, 100, 100, &sprite, 1), 0);
}

TEST(ParticleSimulationTest, EmitModes) {
  ParticleSettings s = Defaults();
  // Continuous: the field is already full at time 0.
  EXPECT_GT(Simulated(s, 0).size(), 150u);

  // Burst: every particle is at age 0 at time 0, so the fade-in hides all of them; none is left
  // once the longest life has passed.
  s.emitMode = 1;
  EXPECT_TRUE(Simulated(s, 0).empty());
  s.fadeIn = 0;
  const std::vector<ParticleSprite> born = Simulated(s, 0);
  EXPECT_EQ(born.size(), 220u);
  EXPECT_FALSE(Simulated(s, 1.0).empty());
  EXPECT_TRUE(Simulated(s, (1 + s.lifeVariation) * s.life).empty());

  // Burst Loop: a new burst at every life, with new random values.
  s.emitMode = 2;
  s.life = 2;
  s.fadeOut = 0;
  const std::vector<ParticleSprite> first = Simulated(s, 0);
  const std::vector<ParticleSprite> second = Simulated(s, 2.0);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first[0].x, second[0].x);
}

TEST(ParticleSimulationTest, ReproducibleAndSeeded) {
  ParticleSettings s = Defaults();
  s.turbulence = 20;
  s.orbit = 30;
  EXPECT_TRUE(Same(Simulated(s, 3.25), Simulated(s, 3.25)));
  ParticleSettings other = s;
  other.seed = 1;
  const std::vector<ParticleSprite> a = Simulated(s, 3.25, 220, 640, 360);
  const std::vector<ParticleSprite> b = Simulated(other, 3.25, 220, 640, 360);
  std::size_t same = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) same += a[i].x == b[i].x;
  EXPECT_EQ(same, 0u);
}

TEST(ParticleSimulationTest, DragThreshold) {
  ParticleSettings s = Defaults();
  s.gravity = 50;
  s.drag = 0.0001;
  const std::vector<ParticleSprite> free = Simulated(s, 2);
  s.drag = 0.0;
  EXPECT_TRUE(Same(free, Simulated(s, 2)));
  s.drag = 0.00011;
  EXPECT_FALSE(Same(free, Simulated(s, 2)));
}

TEST(ParticleSimulationTest, CapacityKeepsTheFirstVisibleSlots) {
  ParticleSettings s = Defaults();
  s.count = 4000;
  s.fadeIn = 0;
  s.fadeOut = 0;
  const std::vector<ParticleSprite> all = Simulated(s, 1.5);
  const std::vector<ParticleSprite> first = Simulated(s, 1.5, 100);
  ASSERT_EQ(first.size(), 100u);
  EXPECT_EQ(std::memcmp(first.data(), all.data(), 100 * sizeof(ParticleSprite)), 0);
}

// A pass that places each slot on its own sees exactly the sprites of the whole simulation, and
// nothing for the slots that are invisible or out of range.
TEST(ParticleSimulationTest, SlotsOnTheirOwnMatchTheWholeSimulation) {
  ParticleSettings s = Defaults();
  s.count = 300;
  s.emitMode = 1;
  s.turbulence = 15;
  const std::vector<ParticleSprite> all = Simulated(s, 2.4, 4000, 640, 360);
  std::vector<ParticleSprite> each;
  for (std::int32_t slot = 0; slot < s.count + 2; ++slot) {
    ParticleSprite sprite;
    if (SimulateParticleSlot(s, slot, 2.4, 640, 360, sprite)) each.push_back(sprite);
  }
  EXPECT_TRUE(Same(all, each));
  EXPECT_LT(all.size(), 300u);  // some Burst particles have died by 2.4 s
  ParticleSprite sprite;
  EXPECT_FALSE(SimulateParticleSlot(s, -1, 1.2, 640, 360, sprite));
  EXPECT_FALSE(SimulateParticleSlot(s, 0, -1.0, 640, 360, sprite));
  EXPECT_FALSE(SimulateParticleSlot(s, 0, 1.2, 0, 360, sprite));
}

// One particle worked out by hand: a Burst from a Point, straight up, no variation.
TEST(ParticleSimulationTest, AHandWorkedParticle) {
  ParticleSettings s = Defaults();
  s.count = 1;
  s.emitMode = 1;
  s.emitter = 0;
  s.spread = 0;
  s.lifeVariation = 0;
  s.speedVariation = 0;
  s.sizeVariation = 0;
  s.fadeIn = 0;
  s.fadeOut = 0;
  s.speed = 30;
  s.size = 2;
  s.grow = 50;
  s.aspect = 150;
  const std::vector<ParticleSprite> sprites = Simulated(s, 1.25, 1, 1920, 1080);
  ASSERT_EQ(sprites.size(), 1u);
  const ParticleSprite& p = sprites[0];
  // Age 1.25 of a 2.5 s life: o = 0.5, up 0.3 × 1.25 frame heights from the centre.
  EXPECT_NEAR(p.x, 960.0, 1e-3);
  EXPECT_NEAR(p.y, (0.5 - 0.375) * 1080, 1e-3);
  const double size = 0.02 * (1 + (0.5 - 1) * 0.5);  // 0.015
  EXPECT_NEAR(p.halfHeight, size * 1080 / 2, 1e-3);
  EXPECT_NEAR(p.halfLength, size * 1.5 * 1080 / 2, 1e-3);
  EXPECT_FLOAT_EQ(p.angle, 0.0f);
  EXPECT_FLOAT_EQ(p.red, 1.0f);
  EXPECT_FLOAT_EQ(p.alpha, 1.0f);
}

TEST(ParticleSimulationTest, RadialPointLaunchesOutward) {
  ParticleSettings s = Defaults();
  s.emitter = 0;
  s.radial = 1.0;
  s.emitMode = 1;
  s.fadeIn = 0;
  s.count = 50;
  s.lifeVariation = 0;
  const std::vector<ParticleSprite> sprites = Simulated(s, 0.5, 50, 1000, 1000);
  ASSERT_EQ(sprites.size(), 50u);
  for (std::int32_t i = 0; i < 50; ++i) {
    const double angle = 2 * std::numbers::pi * ParticleHash(7.0 * i + s.seed, 3, 19);
    const double dx = sprites[i].x - 500.0;
    const double dy = sprites[i].y - 500.0;
    EXPECT_NEAR(std::atan2(dy, dx), std::remainder(angle, 2 * std::numbers::pi), 1e-4) << i;
  }
}

TEST(ParticleSimulationTest, StretchAlignsAndRestingParticlesDoNot) {
  ParticleSettings s = Defaults();
  s.emitMode = 1;
  s.fadeIn = 0;
  s.rotation = 10;
  s.stretch = 50;
  s.spread = 0;
  s.speedVariation = 0;
  s.direction = 0;  // moving right
  const std::vector<ParticleSprite> moving = Simulated(s, 0.5);
  ASSERT_FALSE(moving.empty());
  EXPECT_NEAR(moving[0].angle, 10 * std::numbers::pi / 180, 1e-5);  // atan2 of rightward motion is 0
  EXPECT_GT(moving[0].halfLength, moving[0].halfHeight * 1.05);
  s.direction = 90;  // moving up: the angle turns with the motion
  EXPECT_NEAR(Simulated(s, 0.5)[0].angle, (10 - 90) * std::numbers::pi / 180, 1e-5);
  s.speed = 0;
  const std::vector<ParticleSprite> resting = Simulated(s, 0.5);
  EXPECT_NEAR(resting[0].angle, 10 * std::numbers::pi / 180, 1e-6);
  EXPECT_FLOAT_EQ(resting[0].halfLength, resting[0].halfHeight);
}

TEST(ParticleSimulationTest, ColourAndGrowth) {
  ParticleSettings s = Defaults();
  std::vector<EffectParam> params = ParticleSystemParams();
  FindEffectParam(params, u"Color")->gradient =
      MakeParticleColorRamp({{0, 1.2, 0.5, -0.1}, {100, 1.2, 0.5, -0.1}}, {{0, 100}, {100, 100}},
                            GradientColorSpace::Srgb);
  s.color = ResolveParticleSettings(params, 0).color;
  for (const ParticleSprite& p : Simulated(s, 1)) {
    EXPECT_FLOAT_EQ(p.red, 1.0f);
    EXPECT_FLOAT_EQ(p.green, 0.5f);
    EXPECT_FLOAT_EQ(p.blue, 0.0f);
  }
  s.colorVariation = 100;
  bool shifted = false;
  for (const ParticleSprite& p : Simulated(s, 1)) shifted = shifted || p.green != 0.5f;
  EXPECT_TRUE(shifted);

  // Grow 0: the size falls to nothing at the end of life, and those last instants are skipped.
  ParticleSettings shrink = Defaults();
  shrink.emitMode = 1;
  shrink.fadeIn = 0;
  shrink.fadeOut = 0;
  shrink.grow = 0;
  shrink.lifeVariation = 0;
  const std::vector<ParticleSprite> early = Simulated(shrink, 0.25);
  const std::vector<ParticleSprite> late = Simulated(shrink, 2.25);
  ASSERT_EQ(early.size(), late.size());
  EXPECT_LT(late[0].halfHeight, early[0].halfHeight * 0.2f);
}

}  // namespace
}  // namespace rhv::project
