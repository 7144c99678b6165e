#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/tests/compositor_fixture.h"
#include "platform/testing/scoped_environment.h"

namespace rhv::gfx {
namespace {

using crl::platform::testing::ScopedEnvironment;
using EffectChainTest = CompositorFixture;

CompositeEffect Effect(std::uint32_t type,
                       std::initializer_list<std::pair<int, float>> params = {}) {
  CompositeEffect effect;
  effect.type = type;
  effect.params[kParamMix] = 100.0f;
  for (const auto& [slot, value] : params)
    effect.params[static_cast<std::size_t>(slot)] = value;
  return effect;
}

std::vector<std::uint32_t> Passes(const VideoCompositor& compositor) {
  return compositor.Counters().lastEffectPasses;
}

TEST_F(EffectChainTest, PassesAreTheConversionsAndEffectsThatNeedThem) {
  struct Case {
    std::string name;
    std::vector<CompositeEffect> effects;
    std::vector<std::uint32_t> passes;
  };
  const Case cases[] = {
      {"no effects", {}, {100}},
      {"brightness decodes its own input", {Effect(2, {{1, 10.0f}})}, {2}},
      {"a small blur needs linear input", {Effect(1, {{0, 3.0f}})}, {100, 1}},
      {"a plate index past the plates is skipped", {Effect(13, {{0, 4.0f}})}, {100}},
      {"a stamp without a stamp picture is skipped", {Effect(12)}, {100}},
      {"placement runs after the layer is placed",
       {Effect(47, {{1, 1.0f}, {2, 100.0f}})},
       {100, 47}},
      {"two effects", {Effect(3, {{2, 100.0f}}), Effect(7, {{0, 50.0f}})}, {3, 7}},
      {"a key with a choke converts first", {Effect(4, {{4, 10.0f}})}, {100, 4}},
      {"a key without a choke decodes itself", {Effect(5)}, {5}},
  };
  const LayerTexture picture = BgraPicture(6, 4, [](std::int32_t x, std::int32_t y) {
    return Bgra{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50), 90, 255};
  });
  for (const Case& c : cases) {
    CompositeRequest request = Request(6, 4);
    CompositeLayer layer = DecodedPictureLayer(picture);
    layer.effects = c.effects;
    request.layers.push_back(std::move(layer));
    ASSERT_TRUE(compositor_.Compose(request, true).ok) << c.name << ": " << compositor_.LastError();
    EXPECT_EQ(Passes(compositor_), c.passes) << c.name;
  }
  // Shown texel for texel without effects, the picture is read by the layer pass itself.
  CompositeRequest request = Request(6, 4);
  request.layers.push_back(PictureLayer(picture));
  ASSERT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
  EXPECT_EQ(Passes(compositor_), std::vector<std::uint32_t>{});
}

TEST_F(EffectChainTest, AnAdjustmentLayerWithoutEffectsLeavesTheFrameAsItWas) {
  const LayerTexture picture = BgraPicture(5, 3, [](std::int32_t x, std::int32_t y) {
    return Bgra{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 90), 200, 255};
  });
  CompositeRequest plain = Request(5, 3);
  plain.outputDepth = 16;
  plain.layers.push_back(PictureLayer(picture));
  const auto before = Read(compositor_.Compose(plain, true));
  CompositeRequest adjusted = Request(5, 3);
  adjusted.outputDepth = 16;
  adjusted.layers.push_back(PictureLayer(picture));
  CompositeLayer adjustment;
  adjustment.adjustment = true;
  adjustment.sourceWidth = 5;
  adjustment.sourceHeight = 3;
  adjusted.layers.push_back(std::move(adjustment));
  const auto after = Read(compositor_.Compose(adjusted, true));
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(after[i].r, before[i].r, 1e-3f) << i;
    EXPECT_NEAR(after[i].b, before[i].b, 1e-3f) << i;
  }
}

TEST_F(EffectChainTest, TheGenericEffectsSwitchChangesTheShadersButNotThePicture) {
  const LayerTexture picture = FlatPicture(4, 4, {30, 60, 90, 255});
  const auto compose = [&] {
    CompositeRequest request = Request(4, 4);
    request.outputDepth = 16;
    CompositeLayer layer = PictureLayer(picture);
    layer.effects = {Effect(20, {{0, 50.0f}, {1, 3.0f}}), Effect(3, {{2, 100.0f}, {0, 0.5f}}),
                     Effect(48, {{2, 20.0f}})};
    request.layers.push_back(std::move(layer));
    return Read(compositor_.Compose(request, true));
  };
  std::vector<soft::Float4> variants;
  {
    ScopedEnvironment off("RHV_COMPOSITOR_GENERIC_EFFECTS", "0");
    variants = compose();
    EXPECT_EQ(compositor_.Counters().lastShaders, (std::vector<std::int32_t>{100, 20, 3, 48}));
  }
  ScopedEnvironment on("RHV_COMPOSITOR_GENERIC_EFFECTS", "1");
  const auto generic = compose();
  EXPECT_EQ(compositor_.Counters().lastShaders, (std::vector<std::int32_t>{100, 1000, -1, 48}));
  for (std::size_t i = 0; i < generic.size(); ++i)
    EXPECT_EQ(generic[i].g, variants[i].g);
}

TEST_F(EffectChainTest, LargeBlursTakeThePyramidWithMoreLevelsForWiderRadii) {
  struct Case {
    float radius;
    std::vector<int> levels;
  };
  const Case cases[] = {{15.0f, {}}, {100.0f, {2}}, {300.0f, {3}}, {81.0f, {2}}, {79.0f, {1}}};
  const LayerTexture picture = FlatPicture(16, 12, {200, 100, 50, 255});
  for (const Case& c : cases) {
    CompositeRequest request = Request(16, 12);
    CompositeLayer layer = PictureLayer(picture);
    layer.effects = {Effect(1, {{0, c.radius}})};
    request.layers.push_back(std::move(layer));
    ASSERT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
    EXPECT_EQ(compositor_.Counters().lastLargeBlurLevels, c.levels) << c.radius;
  }
}

TEST_F(EffectChainTest, ABlurOfAFlatPictureStaysFlatWithEdgesExtended) {
  CompositeRequest request = Request(12, 8);
  request.outputDepth = 16;
  request.outputTransfer = kTransferLinear;
  CompositeLayer layer = PictureLayer(FlatPicture(12, 8, {0, 0, 255, 255}));
  layer.effects = {Effect(1, {{0, 200.0f}, {1, 1.0f}})};
  request.layers.push_back(std::move(layer));
  for (const soft::Float4& p : Read(compositor_.Compose(request, true))) {
    EXPECT_NEAR(p.r, 1.0f, 0.01f);
    EXPECT_NEAR(p.a, 1.0f, 0.01f);
  }
}

TEST_F(EffectChainTest, TheLookPyramidHalvesEachSideDownToOne) {
  CompositeRequest request = Request(3, 1000);
  request.outputLookOn = true;
  request.outputLook = Effect(8, {{static_cast<int>(kParamLookPyramid), 1.0f}, {75, 100.0f}});
  ASSERT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
  const std::vector<VideoCompositor::Size> expected = {{1, 500}, {1, 250}, {1, 125}, {1, 62},
                                                       {1, 31},  {1, 15},  {1, 7}};
  EXPECT_EQ(compositor_.Pools().pyramidLevels, expected);
}

TEST_F(EffectChainTest, SlowShutterAveragesFramesAndLiftsTheExposureByTheGain) {
  const auto frameOf = [&](std::uint8_t value) {
    return FlatPicture(4, 2, {value, value, value, 255});
  };
  const float value = SrgbToLinear(63.0f / 255.0f);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> frames;
    float gain;
    float mix;
    float expected;
  };
  const Case cases[] = {
      {"one frame", {63}, 0.0f, 1.0f, value},
      {"four frames lifted two stops", {63, 63, 63, 63}, 1.0f, 1.0f, value * 4.0f},
      {"the mean of frames", {0, 63}, 0.0f, 1.0f, value * 0.5f},
      {"half mixed with the layer's own black picture", {63, 63}, 0.0f, 0.5f, value * 0.5f},
  };
  for (const Case& c : cases) {
    CompositeRequest request = Request(4, 2);
    request.outputDepth = 16;
    request.outputTransfer = kTransferLinear;
    CompositeLayer layer = PictureLayer(FlatPicture(4, 2, {0, 0, 0, 255}));
    std::vector<LayerTexture> frames;
    for (const std::uint8_t v : c.frames)
      frames.push_back(frameOf(v));
    for (std::size_t i = 0; i < frames.size(); ++i)
      layer.slowShutterFrames[i] = frames[i];
    layer.slowShutterFrameCount = static_cast<std::int32_t>(frames.size());
    layer.slowShutterGain = c.gain;
    layer.slowShutterMix = c.mix;
    request.layers.push_back(std::move(layer));
    const auto pixels = Read(compositor_.Compose(request, true));
    ASSERT_FALSE(pixels.empty()) << compositor_.LastError();
    EXPECT_NEAR(pixels[3].r, c.expected, 1e-3f) << c.name;
  }
}

TEST_F(EffectChainTest, HeldBackdropsAreRenderedOnceForTheSameSettingsAndSize) {
  const auto compose = [&](float style, std::uint32_t blendSpace, std::int32_t width) {
    CompositeRequest request = Request(width, 8);
    request.blendSpace = blendSpace;
    CompositeLayer layer;
    layer.solid = true;
    layer.sourceWidth = width;
    layer.sourceHeight = 8;
    layer.effects = {Effect(14, {{0, style}, {static_cast<int>(kParamHoldBackdrop), 1.0f}})};
    request.layers.push_back(std::move(layer));
    EXPECT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
    return compositor_.Counters();
  };
  EXPECT_EQ(compose(2, 0, 16).heldBackdropMisses, 1u);
  const CompositorCounters& again = compose(2, 0, 16);
  EXPECT_EQ(again.heldBackdropHits, 1u);
  EXPECT_TRUE(std::find(again.lastEffectPasses.begin(), again.lastEffectPasses.end(), 14u) ==
              again.lastEffectPasses.end())
      << "a hit renders nothing";
  EXPECT_EQ(compose(3, 0, 16).heldBackdropMisses, 2u) << "another setting";
  EXPECT_EQ(compose(3, 1, 16).heldBackdropMisses, 3u) << "another blend space";
  EXPECT_EQ(compose(3, 1, 20).heldBackdropMisses, 4u) << "another size";
  EXPECT_EQ(compose(4, 1, 20).heldBackdropMisses, 5u);
  EXPECT_EQ(compositor_.HeldBackdropCount(), 4u) << "five in turn keep four";
}

TEST_F(EffectChainTest, AnOpaqueBackdropPlacedOneToOneIsDrawnStraightIntoTheFrame) {
  CompositeRequest request = Request(10, 6);
  CompositeLayer layer;
  layer.solid = true;
  layer.sourceWidth = 6;
  layer.sourceHeight = 4;
  layer.position = {2.0f, 1.0f};
  layer.effects = {Effect(14, {{0, 0.0f}})};
  request.layers.push_back(std::move(layer));
  ASSERT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
  EXPECT_EQ(compositor_.Counters().directDraws, 1u);
}

TEST_F(EffectChainTest, ParticlesAreDrawnIntoTheirOwnSurfaceAndLaidOverThePicture) {
  const auto compose = [&](std::int32_t count, std::int32_t blendMode, std::int32_t width) {
    CompositeRequest request = Request(width, 16);
    request.transparent = true;
    request.outputDepth = 16;
    CompositeLayer layer;
    layer.adjustment = true;
    layer.sourceWidth = width;
    layer.sourceHeight = 16;
    CompositeEffect particles = Effect(15);
    particles.particles.particleCount = count;
    particles.particles.blendMode = blendMode;
    particles.particles.emitterSettings = {0, 0, 3};  // continuous, from a point, squares
    particles.particles.timeLifeSeedAngle = {0.0f, 10.0f, 0.0f, 0.0f};
    particles.particles.emitterRect = {50.0f, 50.0f, 0.0f, 0.0f};
    particles.particles.forcesAndAppearance[9] = 60.0f;    // size
    particles.particles.forcesAndAppearance[11] = 100.0f;  // grow: the size stays
    particles.particles.forcesAndAppearance[13] = 100.0f;  // aspect
    particles.particles.forcesAndAppearance[19] = 60.0f;   // opacity
    for (auto& entry : particles.particles.colorRamp)
      entry = {1.0f, 1.0f, 1.0f, 1.0f};
    layer.effects = {particles};
    request.layers.push_back(std::move(layer));
    const CompositeResult result = compositor_.Compose(request, true);
    EXPECT_TRUE(result.ok) << compositor_.LastError();
    return Read(result);
  };
  const std::size_t centre = 8 * 16 + 8;
  EXPECT_EQ(compose(0, 0, 16)[centre].a, 0.0f) << "no particles leave the picture alone";
  EXPECT_EQ(compose(-3, 0, 16)[centre].a, 0.0f);
  EXPECT_NEAR(compose(2, 0, 16)[centre].a, 0.84f, 2e-3f) << "0.6 over 0.6";
  EXPECT_NEAR(compose(2, 12, 16)[centre].a, 1.0f, 2e-3f) << "0.6 plus 0.6, additively";
  compose(1, 0, 24);
  EXPECT_EQ(compositor_.ParticleSurfaceCount(), 2u);
  compose(1, 0, 32);
  const std::vector<VideoCompositor::Size> sizes = compositor_.Pools().particleSurfaces;
  EXPECT_EQ(sizes.size(), 2u);
  EXPECT_TRUE(std::find(sizes.begin(), sizes.end(), VideoCompositor::Size{16, 16}) == sizes.end())
      << "the least recently used size was replaced";
}

}  // namespace
}  // namespace rhv::gfx
