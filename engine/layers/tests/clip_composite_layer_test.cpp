#include "engine/layers/clip_composite_layer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rhv::engine {
namespace {

constexpr LayerFrameSizes kUhd{3840, 2160, 1920, 1080};

ProgramLayer MediaLayer() {
  ProgramLayer layer;
  layer.clip.id = 4;
  layer.clip.timelineDuration = 1000;
  layer.clip.motion.Reset(3840, 2160);
  layer.media.width = 3840;
  layer.media.height = 2160;
  return layer;
}

rhv::media::VideoFrame Surface(std::int32_t width, std::int32_t height,
                               std::int32_t naturalWidth = 0, std::int32_t naturalHeight = 0) {
  rhv::media::VideoFrame frame;
  frame.width = width;
  frame.height = height;
  frame.displayWidth = naturalWidth;
  frame.displayHeight = naturalHeight;
  return frame;
}

rhv::project::Effect WithParams(std::int32_t type,
                                std::vector<std::pair<std::u16string, double>> params) {
  rhv::project::Effect effect;
  effect.type = rhv::project::EffectType{type};
  for (auto& [name, value] : params) {
    rhv::project::EffectParam& param = effect.params.emplace_back();
    param.name = name;
    param.value.constant = value;
  }
  return effect;
}

TEST(ClipCompositeLayerTest, AProxyLandsAtTheSizeOfItsMedia) {
  const ProgramLayer layer = MediaLayer();
  const auto full = BuildClipLayer(layer, Surface(3840, 2160), kUhd, 0, std::nullopt);
  const auto proxy = BuildClipLayer(layer, Surface(1920, 1080, 3840, 2160), kUhd, 0, std::nullopt);
  EXPECT_FLOAT_EQ(full.scale[0], 0.5f);
  EXPECT_FLOAT_EQ(proxy.scale[0], 1.0f);
  EXPECT_FLOAT_EQ(proxy.anchor[0], full.anchor[0] / 2);
  EXPECT_FLOAT_EQ(proxy.sourceWidth * proxy.scale[0], full.sourceWidth * full.scale[0]);
  EXPECT_EQ(full.position, proxy.position);
}

TEST(ClipCompositeLayerTest, ANestedLayerIsPlacedThroughItsOuterFrame) {
  ProgramLayer layer = MediaLayer();
  layer.nestedOwnerClipId = 9;
  layer.nestedCanvasWidth = 3840;
  layer.nestedCanvasHeight = 2160;
  layer.nestedPlacement = {1920, 1080, 1920, 1080, 0.5f, 0.5f, 0};  // a half-size inset
  const auto out = BuildClipLayer(layer, Surface(3840, 2160), kUhd, 0, std::nullopt);
  EXPECT_FLOAT_EQ(out.scale[0], 0.25f);
  EXPECT_FLOAT_EQ(out.position[0], 960.0f);
  EXPECT_FLOAT_EQ(out.position[1], 540.0f);
}

TEST(ClipCompositeLayerTest, BordersOpacityFlagsAndTheEffectChain) {
  ProgramLayer layer = MediaLayer();
  layer.clip.effects = {WithParams(41, {{u"Thickness", 10}, {u"Opacity", 50}}),
                        WithParams(1, {{u"Radius", 5}}),
                        WithParams(41, {{u"Thickness", 20}, {u"Opacity", 100}})};
  layer.clip.opacity.opacity.constant = 50;
  layer.transitionOpacity = 0.5f;
  layer.transitionMode = LayerTransitionMode::WipeLeft;
  layer.transitionProgress = 0.25f;
  layer.media.interpretation.alpha = rhv::project::AlphaMode::Ignore;
  auto out = BuildClipLayer(layer, Surface(3840, 2160), kUhd, 0, std::nullopt);
  EXPECT_TRUE(out.border);
  EXPECT_FLOAT_EQ(out.borderThickness, 10.0f);  // the second border, at half output size
  EXPECT_FLOAT_EQ(out.borderOpacity, 1.0f);
  EXPECT_FLOAT_EQ(out.opacity, 0.25f);
  EXPECT_EQ(out.revealMode, 1u);
  EXPECT_FLOAT_EQ(out.revealProgress, 0.25f);
  EXPECT_TRUE(out.ignoreAlpha);
  EXPECT_FALSE(out.premultiplied);
  ASSERT_EQ(out.effects.size(), 1u);  // borders are drawn by the layer, not as effects
  EXPECT_EQ(out.effects[0].type, 1u);
  EXPECT_EQ(out.effects[0].params[0], 5.0f);

  layer.clip.effects.push_back(WithParams(70, {}));  // a Cutout keys the alpha itself
  EXPECT_FALSE(BuildClipLayer(layer, Surface(3840, 2160), kUhd, 0, std::nullopt).ignoreAlpha);
}

TEST(ClipCompositeLayerTest, ABackdropsPlateComesBeforeItsEffects) {
  ProgramLayer layer = MediaLayer();
  layer.isBackdrop = 1;
  layer.clip.backdrop.type = rhv::project::EffectType{46};
  layer.clip.effects = {WithParams(1, {{u"Radius", 5}})};
  const auto out = BuildClipLayer(layer, Surface(1920, 1080), kUhd, 0, std::nullopt);
  ASSERT_EQ(out.effects.size(), 2u);
  EXPECT_EQ(out.effects[0].type, 14u);
  EXPECT_EQ(out.effects[1].type, 1u);
  EXPECT_TRUE(out.premultiplied);
}

TEST(ClipCompositeLayerTest, AParticleSystemReachesTheEmitterInItsGroups) {
  ProgramLayer layer = MediaLayer();
  layer.isParticle = 1;
  layer.clip.effects = {WithParams(1, {{u"Radius", 5}})};
  const auto out = BuildClipLayer(layer, Surface(1920, 1080), kUhd, 0, std::nullopt);
  ASSERT_EQ(out.effects.size(), 2u);
  EXPECT_EQ(out.effects[0].type, 15u);
  EXPECT_EQ(out.effects[1].type, 1u);
  const rhv::gfx::CompositeParticles& p = out.effects[0].particles;
  EXPECT_EQ(p.particleCount, 220);
  EXPECT_EQ(p.emitterSettings, (std::array<std::int32_t, 3>{0, 2, 0}));
  EXPECT_EQ(p.timeLifeSeedAngle[1], 2.5f);        // life
  EXPECT_EQ(p.emitterRect, (std::array<float, 4>{50.0f, 50.0f, 40.0f, 40.0f}));
  EXPECT_EQ(p.seedAngle[1], 90.0f);               // direction
  EXPECT_EQ(p.launch[1], 25.0f);                  // speed
  EXPECT_EQ(p.forcesAndAppearance[9], 1.2f);      // size
  EXPECT_EQ(p.forcesAndAppearance[13], 100.0f);   // aspect
  EXPECT_EQ(p.forcesAndAppearance[19], 100.0f);   // opacity
  EXPECT_EQ(p.colorRamp[15][3], 1.0f);
}

TEST(ClipCompositeLayerTest, AnAdjustmentCoversTheOutput) {
  ProgramLayer layer = MediaLayer();
  layer.isAdjustment = 1;
  layer.clip.crop.top.constant = 10;
  layer.clip.effects = {WithParams(2, {{u"Brightness", 20}})};
  const auto out = BuildAdjustmentLayer(layer, 1920, 1080, 0, std::nullopt);
  EXPECT_TRUE(out.adjustment);
  EXPECT_EQ(out.sourceWidth, 1920);
  EXPECT_EQ(out.sourceTransfer, 3u);
  EXPECT_TRUE(out.premultiplied);
  EXPECT_FLOAT_EQ(out.crop[1], 0.1f);
  ASSERT_EQ(out.effects.size(), 1u);
  EXPECT_EQ(out.effects[0].params[0], 20.0f);
}

TEST(ClipCompositeLayerTest, TheGradientAreaReachesTheCompositorsExtras) {
  rhv::gfx::EffectBlock block;
  block.gradient.shape = 1;
  block.gradient.repeat = 2;
  block.gradient.reverse = 1;
  block.gradient.angle = 45;
  block.gradient.aspect = 80;
  block.gradient.colorStopCount = 1;
  block.gradient.colorStops[0] = {0.25f, {0.1f, 0.2f, 0.3f}, 40.0f, 2};
  block.gradient.opacityStops[0] = {0.5f, 0.75f, 50.0f, 1};
  const rhv::gfx::CompositeEffect effect = ToCompositeEffect(block);
  EXPECT_EQ(effect.extras.integers, (std::array<std::int32_t, 3>{1, 2, 2}));
  EXPECT_TRUE(effect.extras.flags[0]);
  EXPECT_EQ(effect.extras.values[0], 45.0f);
  EXPECT_EQ(effect.extras.single, 80.0f);
  EXPECT_EQ(effect.colorStops[0].values, (std::array<float, 5>{0.25f, 0.1f, 0.2f, 0.3f, 40.0f}));
  EXPECT_EQ(effect.colorStops[0].interpolation, 2);
  EXPECT_EQ(effect.opacityStops[0].values, (std::array<float, 4>{0.5f, 0.75f, 50.0f, 1.0f}));
  EXPECT_EQ(effect.params[94], 100.0f);
}

}  // namespace
}  // namespace rhv::engine
