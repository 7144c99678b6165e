#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "gpu/compositor/composite_layer.h"
#include "platform/colors/cube_lut.h"

namespace rhv::gfx {

// The constant blocks the compositor's kernels read, byte for byte as a shader would declare
// them, and how each is filled from the records of a composition.

// Texture and block slots shared by every compositor kernel.
inline constexpr std::size_t kSlotPrevious = 0;
inline constexpr std::size_t kSlotSource = 1;
inline constexpr std::size_t kSlotFrameBlend = 5;
inline constexpr std::size_t kSlotOutputLut = 6;
inline constexpr std::size_t kSlotStamp = 7;
inline constexpr std::size_t kSlotPlate = 8;
inline constexpr std::size_t kSlotMask = 9;
inline constexpr std::size_t kSlotPyramid0 = 10;  // to 16
inline constexpr std::size_t kSlotFilm = 17;
inline constexpr std::size_t kSlotPlainLayer0 = 18;  // to 25
inline constexpr std::size_t kBlockLayer = 0;
inline constexpr std::size_t kBlockEffect = 1;
inline constexpr std::size_t kBlockLook = 2;
inline constexpr std::size_t kBlockLut = 3;
inline constexpr std::size_t kBlockOutputColor = 4;
inline constexpr std::size_t kBlockOverlay = 5;
inline constexpr std::size_t kBlockPlainLayers = 6;

// Flags the compositor keeps in the padding of the layer block (1 when set). In uvPadding: the
// layer has a clip mask bound; the source slot holds the layer's own picture, undecoded, to be
// read texel for texel (see one_to_one.h); the pass writes the presented frame (the present
// pass's encoding follows the blend). In revealPadding: below the layer is the frame as cleared,
// with the alpha that follows, instead of a bound picture.
inline constexpr std::size_t kLayerFlagMask = 0;
inline constexpr std::size_t kLayerFlagOneToOne = 1;
inline constexpr std::size_t kLayerFlagPresents = 2;
inline constexpr std::size_t kLayerFlagClearedBelow = 0;
inline constexpr std::size_t kLayerClearedAlpha = 1;

struct LayerConstants {
  float outputSize[2];
  float sourceSize[2];
  float positionPx[2];
  float anchorPx[2];
  float inverseScale[2];
  float rotationSinCos[2];
  float crop[4];
  float opacity;
  std::uint32_t blendMode;
  std::uint32_t revealMode;
  float revealProgress;
  std::uint32_t solidLayer;
  float solidColor[3];
  float solidAlpha;
  std::uint32_t sourcePremultiplied;
  std::uint32_t sourceLinear;
  float ditherSeed;
  std::uint32_t sourceTransfer;
  std::uint32_t sourcePrimaries;
  std::uint32_t outputTransfer;
  std::uint32_t outputPrimaries;
  std::uint32_t blendInGamma;
  std::uint32_t sampleKernel;
  float sampleMip;
  float ditherScale;
  float backgroundColor[3];
  float backgroundAlpha;
  float revealParams[4];
  std::uint32_t revealVariant;
  float revealPadding[3];
  float uvOffsetTile[4];
  float uvRotationSinCos[2];
  float uvAspect;
  std::uint32_t uvEnabled;
  std::uint32_t uvWrap;
  float uvPadding[3];
  std::uint32_t borderEnabled;
  std::uint32_t borderInset;
  std::uint32_t borderShadowInside;
  float borderThickness;
  float borderRadius;
  float borderFeather;
  float borderOffset;
  float borderOpacity;
  float borderColor[3];
  float borderShadowBlur;
  float borderShadowOffset[2];
  float borderShadowSpread;
  float borderShadowOpacity;
};
static_assert(sizeof(LayerConstants) == 304);
static_assert(offsetof(LayerConstants, opacity) == 64);
static_assert(offsetof(LayerConstants, solidColor) == 84);
static_assert(offsetof(LayerConstants, blendInGamma) == 128);
static_assert(offsetof(LayerConstants, backgroundColor) == 144);
static_assert(offsetof(LayerConstants, revealParams) == 160);
static_assert(offsetof(LayerConstants, uvOffsetTile) == 192);
static_assert(offsetof(LayerConstants, uvPadding) == 228);
static_assert(offsetof(LayerConstants, borderEnabled) == 240);
static_assert(offsetof(LayerConstants, borderColor) == 272);
static_assert(offsetof(LayerConstants, borderShadowOffset) == 288);
static_assert(offsetof(LayerConstants, borderShadowOpacity) == 300);

// The pass that draws a frame of plain pictures at once: layers shown texel for texel, with
// nothing but opacity, over the cleared frame, and presented. Each layer's picture is bound at
// kSlotPlainLayer0 + its index; texel (x - offset[0], y - offset[1]) lies under pixel (x, y).
inline constexpr std::size_t kMaxPlainLayers = 8;

struct PlainLayerConstants {
  std::int32_t offset[2];
  float opacity;
  std::uint32_t premultiplied;
  std::uint32_t transfer;
  std::uint32_t primaries;
  float padding[2];
};
static_assert(sizeof(PlainLayerConstants) == 32);

struct PlainLayersConstants {
  std::uint32_t layerCount;
  float clearedAlpha;
  float ditherSeed;
  float ditherScale;
  std::uint32_t outputTransfer;
  std::uint32_t outputPrimaries;
  float padding[2];
  PlainLayerConstants layers[kMaxPlainLayers];
};
static_assert(sizeof(PlainLayersConstants) == 288);

struct EffectConstants {
  float effectSize[2];
  std::uint32_t effectType;
  std::uint32_t effectInputLinear;
  std::uint32_t effectInputPremultiplied;
  std::uint32_t effectSourceTransfer;
  std::uint32_t effectSourcePrimaries;
  std::uint32_t effectInputIgnoreAlpha;
  std::uint32_t effectInputFieldOrder;
  float effectFrameBlendWeight;
  float effectMix;
  float effectPadding;
  float effectParams0[4];
  float effectParams1[4];
};
static_assert(sizeof(EffectConstants) == 80);
static_assert(offsetof(EffectConstants, effectFrameBlendWeight) == 36);
static_assert(offsetof(EffectConstants, effectParams0) == 48);
static_assert(offsetof(EffectConstants, effectParams1) == 64);

struct LookConstants {
  float lookParams[128];
};
static_assert(sizeof(LookConstants) == 512);

struct LutConstants {
  float lutDomainMin[3];
  float lutSize;
  float lutDomainScale[3];
  float lutPadding;
};
static_assert(sizeof(LutConstants) == 32);
static_assert(offsetof(LutConstants, lutDomainScale) == 16);

struct OutputColorConstants {
  std::uint32_t outputColorMode;  // 0 tone mapping, 1 SDR conform
  std::uint32_t toneMappingMethod;
  float toneMappingExposure;
  float toneMappingHighlightSaturation;
  float toneMappingKnee;
  float sdrConformBrightness;
  float sdrConformContrast;
  float sdrConformSoftKnee;
};
static_assert(sizeof(OutputColorConstants) == 32);

struct OverlayConstants {
  float overlayParams[9][4];
  float overlayColorStops[32][4];
  float overlayOpacityStops[16][4];
};
static_assert(sizeof(OverlayConstants) == 912);
static_assert(offsetof(OverlayConstants, overlayColorStops) == 144);
static_assert(offsetof(OverlayConstants, overlayOpacityStops) == 656);

struct ParticleConstants {
  std::uint32_t particleMeta[4];
  float frameTimeLife[4];
  float lifeSeedAngles[4];
  float emitterRect[4];
  float launch[4];
  float forces0[4];
  float forces1[4];
  float appearance0[4];
  float appearance1[4];
  float appearance2[4];
  float appearance3[4];
  float colorRamp[16][4];
};
static_assert(sizeof(ParticleConstants) == 432);
static_assert(offsetof(ParticleConstants, forces0) == 80);
static_assert(offsetof(ParticleConstants, appearance0) == 112);
static_assert(offsetof(ParticleConstants, colorRamp) == 176);

// The layer block of a layer of the request. `effectGavePicture`: the effect stage produced a
// picture for it; `hasMask`: a mask texture is bound.
LayerConstants PackLayerConstants(const CompositeLayer& layer, const CompositeRequest& request,
                                  bool effectGavePicture, bool hasMask);
// A texel-for-texel layer's part of the plain-layers block, from its layer block.
PlainLayerConstants PackPlainLayerConstants(const LayerConstants& layer);
// The layer block of the plain full-frame copy that lays a placed layer over the frame.
LayerConstants PackPlacementCopyConstants(const CompositeRequest& request, std::uint32_t blendMode);
// The layer block of the present pass; the dither scale follows the output depth.
LayerConstants PackPresentConstants(const CompositeRequest& request);
float DitherScaleFor(std::int32_t outputDepth);

// The effect block: working size, type, the input's state, the first eight parameters (zero
// when none are given), the source's transfer and primaries, and the mix.
EffectConstants PackEffectConstants(std::uint32_t width, std::uint32_t height, std::uint32_t type,
                                    bool inputLinear, bool inputPremultiplied, bool ignoreAlpha,
                                    std::uint32_t fieldOrder, float frameBlendWeight,
                                    const float* params, std::uint32_t transfer,
                                    std::uint32_t primaries, float mix);

// The Look block: the 128 parameters, with parameter 90 replaced by the pyramid flag when one
// is given.
LookConstants PackLookConstants(const CompositeEffect& effect, std::optional<bool> pyramidBuilt);
LutConstants PackLutConstants(const crl::color::CubeLut& lut);
OutputColorConstants PackToneMappingConstants(const ToneMapping& toneMapping);
OutputColorConstants PackSdrConformConstants(const SdrConform& conform);
// The overlay block of a type 10 or 14 effect; `solidBackdrop` for a type 14 on a solid layer.
OverlayConstants PackOverlayConstants(const CompositeEffect& effect, std::uint32_t blendSpace,
                                      bool solidBackdrop);
ParticleConstants PackParticleConstants(const CompositeParticles& particles, std::uint32_t width,
                                        std::uint32_t height);

// Which shader draws an effect type: its own variant, the shared creative variant 1000, or
// the generic effect shader (-1). The environment variable RHV_COMPOSITOR_GENERIC_EFFECTS,
// read at every choice, sends every type but 14, 47 and 48 to the shared shaders when it
// starts with "1".
inline constexpr std::int32_t kGenericEffectShader = -1;
std::int32_t SelectEffectShader(std::uint32_t type);
// Whether an effect type has a variant of its own.
bool HasEffectVariant(std::uint32_t type);

// The downscale factor of a Backdrop's working size (1, 2 or 4).
std::uint32_t BackdropDownscale(const CompositeEffect& effect, std::int32_t sourceWidth,
                                std::int32_t sourceHeight);

}  // namespace rhv::gfx
