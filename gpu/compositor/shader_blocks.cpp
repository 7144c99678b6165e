#include "gpu/compositor/shader_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gpu/compositor/color_math.h"

namespace rhv::gfx {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;

std::uint32_t TransferCode(std::uint32_t code) {
  return code <= 5 ? code : 0;
}
std::uint32_t PrimariesCode(std::uint32_t code) {
  return code <= 3 ? code : 0;
}

template <typename T>
T Zeroed() {
  T value;
  std::memset(&value, 0, sizeof value);
  return value;
}

void Set2(float* to, float a, float b) {
  to[0] = a;
  to[1] = b;
}

}  // namespace

float DitherScaleFor(std::int32_t outputDepth) {
  if (outputDepth < 10) return 0.003921569f;
  if (outputDepth < 16) return 0.0009775171f;
  return 0.0f;
}

LayerConstants PackLayerConstants(const CompositeLayer& layer, const CompositeRequest& request,
                                  bool effectGavePicture, bool hasMask) {
  LayerConstants k = Zeroed<LayerConstants>();
  Set2(k.outputSize, static_cast<float>(request.width), static_cast<float>(request.height));
  Set2(k.sourceSize, static_cast<float>(layer.sourceWidth), static_cast<float>(layer.sourceHeight));
  Set2(k.positionPx, layer.position[0], layer.position[1]);
  Set2(k.anchorPx, layer.anchor[0], layer.anchor[1]);
  const float sx = std::abs(layer.scale[0]);
  const float sy = std::abs(layer.scale[1]);
  Set2(k.inverseScale, 1.0f / std::max(sx, 0.0001f), 1.0f / std::max(sy, 0.0001f));
  const float rotation = layer.rotation * kDegreesToRadians;
  Set2(k.rotationSinCos, std::sin(rotation), std::cos(rotation));
  for (int i = 0; i < 4; ++i)
    k.crop[i] = Clamp01(layer.crop[static_cast<std::size_t>(i)]);
  k.opacity = Clamp01(layer.opacity);
  k.blendMode = layer.blendMode;
  k.revealMode = layer.revealMode;
  k.revealProgress = layer.revealMode == 48 || layer.revealMode == 49
                         ? layer.revealProgress
                         : Clamp01(layer.revealProgress);
  k.solidLayer = layer.solid && !effectGavePicture ? 1u : 0u;
  for (int i = 0; i < 3; ++i)
    k.solidColor[i] = layer.solidColor[static_cast<std::size_t>(i)];
  k.solidAlpha = layer.solidColor[3];
  k.sourcePremultiplied = layer.premultiplied ? 1u : 0u;
  k.sourceLinear = effectGavePicture || !layer.solid ? 1u : 0u;
  k.ditherSeed = request.ditherSeed;
  k.sourceTransfer = TransferCode(layer.sourceTransfer);
  k.sourcePrimaries = PrimariesCode(layer.sourcePrimaries);
  k.outputTransfer = TransferCode(request.outputTransfer);
  k.outputPrimaries = PrimariesCode(request.outputPrimaries);
  k.blendInGamma = request.blendSpace == 1 ? 1u : 0u;
  const float larger = std::max(sx, sy);
  const float smaller = std::min(sx, sy);
  if (layer.sampling == 2) {
    k.sampleKernel = 3;
  } else if (larger > 1.15f || smaller < 0.85f || layer.sampling == 1) {
    k.sampleKernel = request.highQualityResampling ? 2u : 1u;
  }
  const float s = std::max(smaller, 0.0001f);
  k.sampleMip = s < 1.0f ? std::max(0.0f, std::log2(1.0f / s)) : 0.0f;
  const float alpha = layer.backgroundColor[3];
  for (int i = 0; i < 3; ++i) {
    k.backgroundColor[i] = SrgbToLinear(layer.backgroundColor[static_cast<std::size_t>(i)]) * alpha;
  }
  k.backgroundAlpha = Clamp01(alpha);
  k.revealParams[0] = layer.revealParams[0];
  k.revealParams[1] = layer.revealParams[1];
  k.revealParams[3] = Clamp01(layer.revealParams[2]);
  k.revealVariant = layer.revealVariant < 0 ? 0u : static_cast<std::uint32_t>(layer.revealVariant);
  k.uvOffsetTile[0] = layer.tileOffset[0];
  k.uvOffsetTile[1] = layer.tileOffset[1];
  k.uvOffsetTile[2] = layer.tileScale[0];
  k.uvOffsetTile[3] = layer.tileScale[1];
  const float tileRotation = layer.tileRotation * kDegreesToRadians;
  Set2(k.uvRotationSinCos, std::sin(tileRotation), std::cos(tileRotation));
  const float wide = sx * static_cast<float>(layer.sourceWidth);
  const float tall = sy * static_cast<float>(layer.sourceHeight);
  k.uvAspect = wide > 0.0001f && tall > 0.0001f ? wide / tall : 1.0f;
  k.uvEnabled = layer.tiling ? 1u : 0u;
  k.uvWrap = layer.edgeMode;
  k.uvPadding[kLayerFlagMask] = hasMask ? 1.0f : 0.0f;
  if (layer.border) {
    k.borderEnabled = 1;
    k.borderInset = layer.borderInset ? 1u : 0u;
    k.borderShadowInside = layer.shadowInside ? 1u : 0u;
    k.borderThickness = std::max(0.0f, layer.borderThickness);
    k.borderRadius = std::max(0.0f, layer.cornerRadius);
    k.borderFeather = std::max(0.0f, layer.borderFeather);
    k.borderOffset = layer.borderOffset;
    k.borderOpacity = Clamp01(layer.borderOpacity);
    for (int i = 0; i < 3; ++i)
      k.borderColor[i] = layer.borderColor[static_cast<std::size_t>(i)];
    k.borderShadowBlur = std::max(0.0f, layer.shadowBlur);
    const float d = std::max(0.0f, layer.shadowDistance);
    const float a = layer.shadowAngle * 3.14159265358979f / 180.0f;
    const float sr = std::sin(rotation);
    const float cr = std::cos(rotation);
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    Set2(k.borderShadowOffset, sr * sa * d + cr * ca * d, cr * sa * d - sr * ca * d);
    k.borderShadowSpread = layer.shadowSpread;
    k.borderShadowOpacity = Clamp01(layer.shadowOpacity);
  }
  return k;
}

PlainLayerConstants PackPlainLayerConstants(const LayerConstants& layer) {
  PlainLayerConstants k = Zeroed<PlainLayerConstants>();
  // Texel x - (position - anchor) lies under pixel x: whole numbers for such a layer.
  k.offset[0] = static_cast<std::int32_t>(layer.positionPx[0] - layer.anchorPx[0]);
  k.offset[1] = static_cast<std::int32_t>(layer.positionPx[1] - layer.anchorPx[1]);
  k.opacity = layer.opacity;
  k.premultiplied = layer.sourcePremultiplied;
  k.transfer = layer.sourceTransfer;
  k.primaries = layer.sourcePrimaries;
  return k;
}

LayerConstants PackPlacementCopyConstants(const CompositeRequest& request,
                                          std::uint32_t blendMode) {
  LayerConstants k = Zeroed<LayerConstants>();
  const float w = static_cast<float>(request.width);
  const float h = static_cast<float>(request.height);
  Set2(k.outputSize, w, h);
  Set2(k.sourceSize, w, h);
  Set2(k.inverseScale, 1.0f, 1.0f);
  Set2(k.rotationSinCos, 0.0f, 1.0f);
  k.opacity = 1.0f;
  k.blendMode = blendMode;
  k.revealProgress = 1.0f;
  k.uvOffsetTile[2] = 1.0f;
  k.uvOffsetTile[3] = 1.0f;
  Set2(k.uvRotationSinCos, 0.0f, 1.0f);
  k.uvAspect = 1.0f;
  k.sourcePremultiplied = 1;
  k.sourceLinear = 1;
  k.ditherSeed = request.ditherSeed;
  k.sourceTransfer = kTransferLinear;
  k.sourcePrimaries = 0;
  k.outputTransfer = TransferCode(request.outputTransfer);
  k.outputPrimaries = PrimariesCode(request.outputPrimaries);
  k.blendInGamma = request.blendSpace == 1 ? 1u : 0u;
  return k;
}

LayerConstants PackPresentConstants(const CompositeRequest& request) {
  LayerConstants k = Zeroed<LayerConstants>();
  Set2(k.outputSize, static_cast<float>(request.width), static_cast<float>(request.height));
  k.ditherSeed = request.ditherSeed;
  k.outputTransfer = TransferCode(request.outputTransfer);
  k.outputPrimaries = PrimariesCode(request.outputPrimaries);
  k.ditherScale = DitherScaleFor(request.outputDepth);
  return k;
}

EffectConstants PackEffectConstants(std::uint32_t width, std::uint32_t height, std::uint32_t type,
                                    bool inputLinear, bool inputPremultiplied, bool ignoreAlpha,
                                    std::uint32_t fieldOrder, float frameBlendWeight,
                                    const float* params, std::uint32_t transfer,
                                    std::uint32_t primaries, float mix) {
  EffectConstants k = Zeroed<EffectConstants>();
  Set2(k.effectSize, static_cast<float>(width), static_cast<float>(height));
  k.effectType = type;
  k.effectInputLinear = inputLinear ? 1u : 0u;
  k.effectInputPremultiplied = inputPremultiplied ? 1u : 0u;
  k.effectSourceTransfer = TransferCode(transfer);
  k.effectSourcePrimaries = PrimariesCode(primaries);
  k.effectInputIgnoreAlpha = ignoreAlpha ? 1u : 0u;
  k.effectInputFieldOrder = fieldOrder;
  k.effectFrameBlendWeight = Clamp01(frameBlendWeight);
  k.effectMix = Clamp01(mix);
  if (params != nullptr) {
    std::memcpy(k.effectParams0, params, sizeof k.effectParams0);
    std::memcpy(k.effectParams1, params + 4, sizeof k.effectParams1);
  }
  return k;
}

LookConstants PackLookConstants(const CompositeEffect& effect, std::optional<bool> pyramidBuilt) {
  LookConstants k;
  std::memcpy(k.lookParams, effect.params.data(), sizeof k.lookParams);
  if (pyramidBuilt) k.lookParams[kParamLookPyramid] = *pyramidBuilt ? 1.0f : 0.0f;
  return k;
}

LutConstants PackLutConstants(const crl::color::CubeLut& lut) {
  LutConstants k = Zeroed<LutConstants>();
  for (std::size_t i = 0; i < 3; ++i) {
    k.lutDomainMin[i] = lut.domainMin[i];
    k.lutDomainScale[i] = 1.0f / (lut.domainMax[i] - lut.domainMin[i]);
  }
  k.lutSize = static_cast<float>(lut.size);
  return k;
}

OutputColorConstants PackToneMappingConstants(const ToneMapping& toneMapping) {
  OutputColorConstants k = Zeroed<OutputColorConstants>();
  k.outputColorMode = 0;
  k.toneMappingMethod = toneMapping.method;
  k.toneMappingExposure = toneMapping.exposure;
  k.toneMappingHighlightSaturation = toneMapping.highlightSaturation;
  k.toneMappingKnee = toneMapping.knee;
  k.sdrConformSoftKnee = 50.0f;
  return k;
}

OutputColorConstants PackSdrConformConstants(const SdrConform& conform) {
  OutputColorConstants k = Zeroed<OutputColorConstants>();
  k.outputColorMode = 1;
  k.toneMappingHighlightSaturation = 50.0f;
  k.toneMappingKnee = 75.0f;
  k.sdrConformBrightness = conform.brightness;
  k.sdrConformContrast = conform.contrast;
  k.sdrConformSoftKnee = conform.softKnee;
  return k;
}

OverlayConstants PackOverlayConstants(const CompositeEffect& effect, std::uint32_t blendSpace,
                                      bool solidBackdrop) {
  OverlayConstants k = Zeroed<OverlayConstants>();
  const auto& p = effect.params;
  const BackdropExtras& x = effect.extras;
  for (int i = 0; i < 4; ++i)
    k.overlayParams[0][i] = p[static_cast<std::size_t>(i)];
  k.overlayParams[1][0] = static_cast<float>(x.integers[0]);
  k.overlayParams[1][1] = static_cast<float>(x.integers[1]);
  k.overlayParams[1][2] = x.flags[0] ? 1.0f : 0.0f;
  k.overlayParams[1][3] = x.flags[1] ? 1.0f : 0.0f;
  for (int i = 0; i < 4; ++i)
    k.overlayParams[2][i] = x.values[static_cast<std::size_t>(i)];
  k.overlayParams[3][0] = x.single;
  k.overlayParams[3][1] = static_cast<float>(x.colorStopCount);
  k.overlayParams[3][2] = static_cast<float>(x.opacityStopCount);
  k.overlayParams[3][3] = static_cast<float>(x.integers[2]);
  k.overlayParams[4][0] = p[4];
  k.overlayParams[4][1] = p[5];
  k.overlayParams[4][2] = blendSpace == 1 ? 1.0f : 0.0f;
  k.overlayParams[4][3] = solidBackdrop ? 1.0f : 0.0f;
  for (int i = 0; i < 16; ++i)
    k.overlayParams[5 + i / 4][i % 4] = p[static_cast<std::size_t>(6 + i)];
  const int colors = std::clamp(x.colorStopCount, 0, 16);
  for (int i = 0; i < colors; ++i) {
    const CompositeColorStop& stop = effect.colorStops[static_cast<std::size_t>(i)];
    for (int j = 0; j < 4; ++j)
      k.overlayColorStops[2 * i][j] = stop.values[static_cast<std::size_t>(j)];
    k.overlayColorStops[2 * i + 1][0] = stop.values[4];
    k.overlayColorStops[2 * i + 1][1] = static_cast<float>(stop.interpolation);
  }
  const int opacities = std::clamp(x.opacityStopCount, 0, 16);
  for (int i = 0; i < opacities; ++i) {
    for (int j = 0; j < 4; ++j) {
      k.overlayOpacityStops[i][j] =
          effect.opacityStops[static_cast<std::size_t>(i)].values[static_cast<std::size_t>(j)];
    }
  }
  return k;
}

ParticleConstants PackParticleConstants(const CompositeParticles& particles, std::uint32_t width,
                                        std::uint32_t height) {
  ParticleConstants k = Zeroed<ParticleConstants>();
  k.particleMeta[0] = static_cast<std::uint32_t>(std::clamp(particles.particleCount, 0, 4000));
  for (int i = 0; i < 3; ++i) {
    k.particleMeta[1 + i] = static_cast<std::uint32_t>(
        std::max(particles.emitterSettings[static_cast<std::size_t>(i)], 0));
  }
  k.frameTimeLife[0] = static_cast<float>(width);
  k.frameTimeLife[1] = static_cast<float>(height);
  k.frameTimeLife[2] = particles.timeLifeSeedAngle[0];
  k.frameTimeLife[3] = particles.timeLifeSeedAngle[1];
  k.lifeSeedAngles[0] = particles.timeLifeSeedAngle[2];
  k.lifeSeedAngles[1] = particles.timeLifeSeedAngle[3];
  k.lifeSeedAngles[2] = particles.seedAngle[0];
  k.lifeSeedAngles[3] = particles.seedAngle[1];
  for (int i = 0; i < 4; ++i) {
    k.emitterRect[i] = particles.emitterRect[static_cast<std::size_t>(i)];
    k.launch[i] = particles.launch[static_cast<std::size_t>(i)];
  }
  float* forces[] = {k.forces0,     k.forces1,     k.appearance0,
                     k.appearance1, k.appearance2, k.appearance3};
  for (int i = 0; i < 23; ++i)
    forces[i / 4][i % 4] = particles.forcesAndAppearance[static_cast<std::size_t>(i)];
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 4; ++j) {
      k.colorRamp[i][j] =
          particles.colorRamp[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }
  }
  return k;
}

bool HasEffectVariant(std::uint32_t type) {
  return type <= 7 || type == 9 || (type >= 10 && type <= 14) || type == 16 ||
         (type >= 17 && type <= 48) || type == kEffectConversion || type == kEffectGenericCreative;
}

std::int32_t SelectEffectShader(std::uint32_t type) {
  const char* generic = std::getenv("RHV_COMPOSITOR_GENERIC_EFFECTS");
  if (generic != nullptr && generic[0] == '1' && type != kEffectBackdrop &&
      type != kEffectPlacement && type != kEffectAnalogVideo) {
    if (type >= kEffectFirstCreative && type <= kEffectLastCreative) {
      return static_cast<std::int32_t>(kEffectGenericCreative);
    }
    return kGenericEffectShader;
  }
  return HasEffectVariant(type) ? static_cast<std::int32_t>(type) : kGenericEffectShader;
}

std::uint32_t BackdropDownscale(const CompositeEffect& effect, std::int32_t sourceWidth,
                                std::int32_t sourceHeight) {
  const float requested = effect.params[kParamBackdropDownscale];
  if (std::isfinite(requested)) {
    const long rounded = std::lround(std::clamp(requested, 0.0f, 3.0f));
    if (rounded == 1) return 1;
    if (rounded == 2) return 2;
    if (rounded == 3) return 4;
  }
  const float styleValue = effect.params[0];
  const long style =
      std::isfinite(styleValue) ? std::lround(std::clamp(styleValue, 0.0f, 82.0f)) : 0;
  if (style >= 24) return 1;
  const int styleClass = style < 8 ? 0 : style < 16 ? 1 : 2;
  const bool large = sourceWidth > 1920 || sourceHeight > 1080;
  if (styleClass == 0) return large ? 2 : 1;
  if (styleClass == 1) return 1;
  return large ? 4 : 2;
}

}  // namespace rhv::gfx
