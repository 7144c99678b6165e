#include "gpu/compositor/shader_blocks.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/scoped_environment.h"

namespace rhv::gfx {
namespace {

using crl::platform::testing::ScopedEnvironment;

TEST(ShaderBlocksTest, SamplingKernelAndMipFollowTheScale) {
  struct Case {
    std::array<float, 2> scale;
    std::uint32_t sampling;
    bool highQuality;
    std::uint32_t kernel;
    float mip;
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, 0, false, 1, 1.0f}, {{0.5f, 0.5f}, 0, true, 2, 1.0f},
      {{1.1f, 1.1f}, 0, false, 0, 0.0f}, {{1.1f, 1.1f}, 1, false, 1, 0.0f},
      {{1.2f, 1.0f}, 0, false, 1, 0.0f}, {{-0.25f, 2.0f}, 0, true, 2, 2.0f},
      {{1.0f, 1.0f}, 2, false, 3, 0.0f}, {{0.0f, 1.0f}, 0, false, 1, std::log2(1.0f / 0.0001f)},
  };
  CompositeRequest request;
  request.width = 10;
  request.height = 10;
  for (const Case& c : cases) {
    CompositeLayer layer;
    layer.scale = c.scale;
    layer.sampling = c.sampling;
    request.highQualityResampling = c.highQuality;
    const LayerConstants k = PackLayerConstants(layer, request, true, false);
    EXPECT_EQ(k.sampleKernel, c.kernel) << c.scale[0] << "," << c.scale[1];
    EXPECT_FLOAT_EQ(k.sampleMip, c.mip) << c.scale[0] << "," << c.scale[1];
  }
}

TEST(ShaderBlocksTest, LayerBlockFieldsAreClampedAndConverted) {
  CompositeRequest request;
  request.width = 1920;
  request.height = 1080;
  request.blendSpace = 1;
  request.outputTransfer = 9;
  CompositeLayer layer;
  layer.solid = true;
  layer.opacity = 1.5f;
  layer.crop = {-0.2f, 0.3f, 1.4f, 0.0f};
  layer.backgroundColor = {0.5f, 1.0f, 0.0f, 0.5f};
  layer.revealMode = 48;
  layer.revealProgress = 1.7f;
  layer.revealVariant = -3;
  layer.revealParams = {2.0f, -1.0f, 4.0f};
  layer.sourceTransfer = 7;
  layer.sourcePrimaries = 2;
  const LayerConstants k = PackLayerConstants(layer, request, false, true);
  EXPECT_EQ(k.opacity, 1.0f);
  EXPECT_EQ(k.crop[0], 0.0f);
  EXPECT_EQ(k.crop[2], 1.0f);
  EXPECT_EQ(k.solidLayer, 1u);
  EXPECT_EQ(k.sourceLinear, 0u);
  EXPECT_EQ(k.blendInGamma, 1u);
  EXPECT_EQ(k.outputTransfer, 0u) << "unknown codes count as 0";
  EXPECT_EQ(k.sourceTransfer, 0u);
  EXPECT_EQ(k.sourcePrimaries, 2u);
  EXPECT_EQ(k.revealProgress, 1.7f) << "modes 48 and 49 keep an unclamped progress";
  EXPECT_EQ(k.revealVariant, 0u);
  EXPECT_EQ(k.revealParams[2], 0.0f);
  EXPECT_EQ(k.revealParams[3], 1.0f);
  EXPECT_EQ(k.uvPadding[0], 1.0f) << "a mask is bound";
  EXPECT_NEAR(k.backgroundColor[0], 0.21404114f * 0.5f, 1e-6f);
  EXPECT_EQ(k.backgroundColor[1], 0.5f);
  EXPECT_EQ(k.backgroundAlpha, 0.5f);
  EXPECT_EQ(k.borderEnabled, 0u);
  EXPECT_EQ(k.borderFeather, 0.0f) << "border fields stay zero without a border";
  layer.revealMode = 3;
  EXPECT_EQ(PackLayerConstants(layer, request, true, false).revealProgress, 1.0f);
  EXPECT_EQ(PackLayerConstants(layer, request, true, false).solidLayer, 0u);
}

TEST(ShaderBlocksTest, TheShadowOffsetTurnsWithTheLayer) {
  CompositeRequest request;
  CompositeLayer layer;
  layer.border = true;
  layer.shadowDistance = 10.0f;
  layer.shadowAngle = 90.0f;
  layer.rotation = 90.0f;
  layer.borderThickness = -2.0f;
  const LayerConstants k = PackLayerConstants(layer, request, true, false);
  EXPECT_NEAR(k.borderShadowOffset[0], 10.0f, 1e-4f);
  EXPECT_NEAR(k.borderShadowOffset[1], 0.0f, 1e-4f);
  EXPECT_EQ(k.borderThickness, 0.0f);
  EXPECT_EQ(k.borderFeather, 1.0f);
}

TEST(ShaderBlocksTest, PresentDitherFollowsTheOutputDepth) {
  const std::pair<std::int32_t, float> cases[] = {
      {8, 0.003921569f}, {10, 0.0009775171f}, {15, 0.0009775171f}, {16, 0.0f}};
  for (const auto& [depth, scale] : cases) {
    CompositeRequest request;
    request.outputDepth = depth;
    EXPECT_EQ(PackPresentConstants(request).ditherScale, scale) << depth;
  }
}

TEST(ShaderBlocksTest, EffectBlocksCarryEightParametersAndClampedWeights) {
  const float params[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const EffectConstants k =
      PackEffectConstants(640, 360, 20, false, true, true, 2, 1.5f, params, 4, 9, -1.0f);
  EXPECT_EQ(k.effectSize[0], 640.0f);
  EXPECT_EQ(k.effectType, 20u);
  EXPECT_EQ(k.effectInputLinear, 0u);
  EXPECT_EQ(k.effectInputIgnoreAlpha, 1u);
  EXPECT_EQ(k.effectInputFieldOrder, 2u);
  EXPECT_EQ(k.effectFrameBlendWeight, 1.0f);
  EXPECT_EQ(k.effectMix, 0.0f);
  EXPECT_EQ(k.effectSourceTransfer, 4u);
  EXPECT_EQ(k.effectSourcePrimaries, 0u);
  EXPECT_EQ(k.effectParams0[3], 4.0f);
  EXPECT_EQ(k.effectParams1[3], 8.0f);
  const EffectConstants none =
      PackEffectConstants(1, 1, 100, true, true, false, 0, 0, nullptr, 3, 0, 1);
  EXPECT_EQ(none.effectParams1[0], 0.0f);
}

TEST(ShaderBlocksTest, OverlayBlocksCarryAtMostSixteenStops) {
  CompositeEffect backdrop;
  backdrop.type = kEffectBackdrop;
  backdrop.extras.colorStopCount = 20;
  backdrop.extras.opacityStopCount = -2;
  backdrop.extras.integers = {3, 4, 5};
  backdrop.extras.flags = {true, false};
  for (int i = 0; i < 16; ++i) {
    backdrop.colorStops[static_cast<std::size_t>(i)].values = {0.1f * static_cast<float>(i), 1, 2,
                                                               3, 50};
    backdrop.colorStops[static_cast<std::size_t>(i)].interpolation = i;
  }
  for (int i = 0; i < 22; ++i)
    backdrop.params[static_cast<std::size_t>(i)] = static_cast<float>(i);
  const OverlayConstants k = PackOverlayConstants(backdrop, 1, true);
  EXPECT_EQ(k.overlayParams[1][0], 3.0f);
  EXPECT_EQ(k.overlayParams[1][2], 1.0f);
  EXPECT_EQ(k.overlayParams[3][1], 20.0f);
  EXPECT_EQ(k.overlayParams[3][3], 5.0f);
  EXPECT_EQ(k.overlayParams[4][0], 4.0f);
  EXPECT_EQ(k.overlayParams[4][2], 1.0f);
  EXPECT_EQ(k.overlayParams[4][3], 1.0f);
  EXPECT_EQ(k.overlayParams[5][0], 6.0f);
  EXPECT_EQ(k.overlayParams[8][3], 21.0f);
  EXPECT_FLOAT_EQ(k.overlayColorStops[30][0], 1.5f) << "the sixteenth stop";
  EXPECT_EQ(k.overlayColorStops[31][1], 15.0f);
  EXPECT_EQ(k.overlayOpacityStops[0][0], 0.0f) << "a negative count carries none";
}

TEST(ShaderBlocksTest, LookLutAndOutputColorBlocks) {
  CompositeEffect look;
  look.params[kParamLookPyramid] = 5.0f;
  look.params[127] = 9.0f;
  EXPECT_EQ(PackLookConstants(look, true).lookParams[90], 1.0f);
  EXPECT_EQ(PackLookConstants(look, false).lookParams[90], 0.0f);
  EXPECT_EQ(PackLookConstants(look, std::nullopt).lookParams[90], 5.0f);
  EXPECT_EQ(PackLookConstants(look, std::nullopt).lookParams[127], 9.0f);

  crl::color::CubeLut lut;
  lut.size = 17;
  lut.domainMin = {0.0f, -1.0f, 0.5f};
  lut.domainMax = {1.0f, 1.0f, 4.5f};
  const LutConstants l = PackLutConstants(lut);
  EXPECT_EQ(l.lutSize, 17.0f);
  EXPECT_EQ(l.lutDomainMin[1], -1.0f);
  EXPECT_EQ(l.lutDomainScale[1], 0.5f);
  EXPECT_EQ(l.lutDomainScale[2], 0.25f);

  const OutputColorConstants tone = PackToneMappingConstants({2, 1.5f, 40.0f, 80.0f});
  EXPECT_EQ(tone.outputColorMode, 0u);
  EXPECT_EQ(tone.toneMappingMethod, 2u);
  EXPECT_EQ(tone.sdrConformSoftKnee, 50.0f);
  EXPECT_EQ(tone.sdrConformBrightness, 0.0f);
  const OutputColorConstants sdr = PackSdrConformConstants({10.0f, 20.0f, 30.0f});
  EXPECT_EQ(sdr.outputColorMode, 1u);
  EXPECT_EQ(sdr.toneMappingHighlightSaturation, 50.0f);
  EXPECT_EQ(sdr.toneMappingKnee, 75.0f);
  EXPECT_EQ(sdr.sdrConformSoftKnee, 30.0f);
}

TEST(ShaderBlocksTest, ParticleBlocksClampTheCountAndSettings) {
  CompositeParticles particles;
  particles.particleCount = 10000;
  particles.emitterSettings = {-4, 7, 2};
  particles.timeLifeSeedAngle = {1.5f, 2.0f, 0.1f, 42.0f};
  particles.forcesAndAppearance[22] = 0.75f;
  particles.colorRamp[15] = {1, 2, 3, 4};
  ParticleConstants k = PackParticleConstants(particles, 320, 180);
  EXPECT_EQ(k.particleMeta[0], 4000u);
  EXPECT_EQ(k.particleMeta[1], 0u);
  EXPECT_EQ(k.particleMeta[2], 7u);
  EXPECT_EQ(k.frameTimeLife[0], 320.0f);
  EXPECT_EQ(k.frameTimeLife[3], 2.0f);
  EXPECT_EQ(k.lifeSeedAngles[1], 42.0f);
  EXPECT_EQ(k.appearance3[2], 0.75f);
  EXPECT_EQ(k.appearance3[3], 0.0f);
  EXPECT_EQ(k.colorRamp[15][3], 4.0f);
  particles.particleCount = -5;
  EXPECT_EQ(PackParticleConstants(particles, 1, 1).particleMeta[0], 0u);
}

TEST(ShaderBlocksTest, TheGenericEffectsSwitchSendsTypesToTheSharedShaders) {
  struct Case {
    const char* value;
    std::uint32_t type;
    std::int32_t shader;
  };
  const Case cases[] = {
      {"1", 20, 1000},
      {"1", 3, kGenericEffectShader},
      {"1", 14, 14},
      {"1", 47, 47},
      {"1", 48, 48},
      {"1", 100, kGenericEffectShader},
      {"10", 46, 1000},
      {"0", 20, 20},
      {"0", 3, 3},
      {nullptr, 20, 20},
      {nullptr, 8, kGenericEffectShader},
      {nullptr, 15, kGenericEffectShader},
      {"", 13, 13},
  };
  for (const Case& c : cases) {
    ScopedEnvironment generic("RHV_COMPOSITOR_GENERIC_EFFECTS", c.value);
    EXPECT_EQ(SelectEffectShader(c.type), c.shader)
        << (c.value != nullptr ? c.value : "unset") << " type " << c.type;
  }
}

TEST(ShaderBlocksTest, BackdropsWorkSmallerByStyleAndSize) {
  struct Case {
    float style;
    float downscale;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t factor;
  };
  const Case cases[] = {
      {10, 0, 3840, 2160, 1},    {20, 0, 3840, 2160, 4},  {20, 0, 1920, 1080, 2},
      {3, 0, 1920, 1080, 1},     {3, 0, 1921, 1080, 2},   {30, 0, 3840, 2160, 1},
      {20, 2, 3840, 2160, 2},    {10, 3, 100, 100, 4},    {20, 1, 3840, 2160, 1},
      {NAN, NAN, 3840, 2160, 2}, {-5, 0.2f, 640, 360, 1}, {500, 0, 3840, 2160, 1},
  };
  for (const Case& c : cases) {
    CompositeEffect backdrop;
    backdrop.type = kEffectBackdrop;
    backdrop.params[0] = c.style;
    backdrop.params[kParamBackdropDownscale] = c.downscale;
    EXPECT_EQ(BackdropDownscale(backdrop, c.width, c.height), c.factor)
        << "style " << c.style << " downscale " << c.downscale << " at " << c.width << "x"
        << c.height;
  }
}

}  // namespace
}  // namespace rhv::gfx
