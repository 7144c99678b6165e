#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/effects/effect_block_layout.h"
#include "gpu/software/resource.h"
#include "platform/colors/cube_lut.h"

namespace rhv::gfx {

// A texture a layer names, with whatever keeps it alive (a decoded frame, an uploaded picture,
// an output lease of an earlier composition). The pointer is valid while the owner is held.
// Moving hands both over and leaves the source empty.
struct LayerTexture {
  crl::gpu::soft::Resource* texture = nullptr;
  std::shared_ptr<const void> owner;

  LayerTexture() = default;
  LayerTexture(crl::gpu::soft::Resource* t, std::shared_ptr<const void> o)
      : texture(t), owner(std::move(o)) {}
  LayerTexture(const LayerTexture&) = default;
  LayerTexture& operator=(const LayerTexture&) = default;
  LayerTexture(LayerTexture&& other) noexcept
      : texture(std::exchange(other.texture, nullptr)), owner(std::move(other.owner)) {}
  LayerTexture& operator=(LayerTexture&& other) noexcept {
    if (this != &other) {
      texture = std::exchange(other.texture, nullptr);
      owner = std::move(other.owner);
    }
    return *this;
  }
};

// The particle emitter of a particle effect (type 15): the particle layer's settings
// (graphics/particles) in their own order, which the particle pass simulates slot by slot.
struct CompositeParticles {
  std::int32_t particleCount = 0;  // 0 to 4000
  std::array<std::int32_t, 3> emitterSettings{};
  std::int32_t blendMode = 0;  // layer blend codes; 2, 6 and 12 draw additively
  std::array<float, 4> timeLifeSeedAngle{};
  std::array<float, 4> emitterRect{};
  std::array<float, 2> seedAngle{};
  std::array<float, 4> launch{};
  std::array<float, 23> forcesAndAppearance{};
  std::array<std::array<float, 4>, 16> colorRamp{};
};

struct CompositeColorStop {
  std::array<float, 5> values{};  // position, colour, interpolation as the filler defines
  std::int32_t interpolation = 0;
};

struct CompositeOpacityStop {
  std::array<float, 4> values{};
};

// The extras of a Backdrop or stylising effect, read through the overlay block.
struct BackdropExtras {
  std::array<std::int32_t, 3> integers{};
  std::array<bool, 2> flags{};
  std::array<float, 4> values{};
  float single = 0.0f;
  std::int32_t colorStopCount = 0;    // at most 16 are used
  std::int32_t opacityStopCount = 0;  // at most 16 are used
};

// One effect of a layer's chain, and the form of the output Look: its kernel code and block
// slots as the effect table lays them out (catalog/effects/effect_block_layout.h).
struct CompositeEffect {
  std::uint32_t type = 0;
  std::array<float, project::kEffectSlotCount> params{};
  BackdropExtras extras;
  std::array<CompositeColorStop, 16> colorStops{};
  std::array<CompositeOpacityStop, 16> opacityStops{};
  CompositeParticles particles;
};

// Parameter slots the compositor itself reads.
inline constexpr std::size_t kParamLookPyramid = project::kEffectSlotLookPyramid;
inline constexpr std::size_t kParamMix = project::kEffectSlotMix;
inline constexpr std::size_t kParamHoldBackdrop = project::kEffectSlotHeldBackdrop;
inline constexpr std::size_t kParamBackdropDownscale = project::kEffectSlotBackdropDownscale;

// The effect table's kernel codes with a handling of their own, under the names of what the
// compositor does with them.
inline constexpr std::uint32_t kEffectTransform =
    EffectKernelCode(project::EffectKernel::Transform);
inline constexpr std::uint32_t kEffectBlur = EffectKernelCode(project::EffectKernel::GaussianBlur);
inline constexpr std::uint32_t kEffectBrightnessContrast =
    EffectKernelCode(project::EffectKernel::BrightnessContrast);
inline constexpr std::uint32_t kEffectColorCorrection =
    EffectKernelCode(project::EffectKernel::ColorAdjust);
inline constexpr std::uint32_t kEffectThresholdKey =
    EffectKernelCode(project::EffectKernel::LumaKey);
inline constexpr std::uint32_t kEffectColorKey = EffectKernelCode(project::EffectKernel::ChromaKey);
inline constexpr std::uint32_t kEffectShadow = EffectKernelCode(project::EffectKernel::DropShadow);
inline constexpr std::uint32_t kEffectAmount = EffectKernelCode(project::EffectKernel::Sharpen);
inline constexpr std::uint32_t kEffectLook = EffectKernelCode(project::EffectKernel::Look);
inline constexpr std::uint32_t kEffectAnimated = EffectKernelCode(project::EffectKernel::Stylize);
inline constexpr std::uint32_t kEffectStylize = EffectKernelCode(project::EffectKernel::Texture);
inline constexpr std::uint32_t kEffectFilmLook = EffectKernelCode(project::EffectKernel::FilmLook);
inline constexpr std::uint32_t kEffectStamp = EffectKernelCode(project::EffectKernel::Timecode);
inline constexpr std::uint32_t kEffectPlate = EffectKernelCode(project::EffectKernel::OverlaySlot);
inline constexpr std::uint32_t kEffectBackdrop = EffectKernelCode(project::EffectKernel::Backdrop);
inline constexpr std::uint32_t kEffectParticles =
    EffectKernelCode(project::EffectKernel::Particles);
inline constexpr std::uint32_t kEffectLens = EffectKernelCode(project::EffectKernel::Lens);
inline constexpr std::uint32_t kEffectFirstCreative = EffectKernelCode(project::kFirstFilterKernel);
inline constexpr std::uint32_t kEffectLastCreative = EffectKernelCode(project::kLastFilterKernel);
inline constexpr std::uint32_t kEffectPlacement = EffectKernelCode(project::EffectKernel::Aperture);
inline constexpr std::uint32_t kEffectAnalogVideo =
    EffectKernelCode(project::EffectKernel::AnalogTv);
// Codes of the compositor's own passes, outside the effect table's range.
inline constexpr std::uint32_t kEffectConversion = 100;
inline constexpr std::uint32_t kEffectGenericCreative = 1000;
static_assert(kEffectConversion >= project::kEffectKernelCount &&
              kEffectGenericCreative >= project::kEffectKernelCount);

inline constexpr std::uint32_t kTransferLinear = 3;

// One input layer of a composition: a picture, a solid colour or an adjustment, with its
// placement, blend, opacity, mask, border and effect chain. Defaults are those of a layer that
// shows its source one to one, opaque, unrotated.
struct CompositeLayer {
  LayerTexture mask;
  std::string error;  // when not empty the whole composition fails with this text
  LayerTexture source;
  LayerTexture frameBlendSource;
  float frameBlendWeight = 0.0f;
  std::array<LayerTexture, 16> slowShutterFrames;
  std::int32_t slowShutterFrameCount = 0;
  float slowShutterMix = 1.0f;
  float slowShutterGain = 0.0f;
  LayerTexture stamp;
  std::int32_t stampWidth = 0;
  std::int32_t stampHeight = 0;
  std::array<LayerTexture, 4> plates;
  std::int32_t plateCount = 0;
  std::int32_t sourceWidth = 0;
  std::int32_t sourceHeight = 0;
  std::uint32_t sourceTransfer = 0;
  std::uint32_t sourcePrimaries = 0;
  bool solid = false;
  bool adjustment = false;
  std::array<float, 4> solidColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool premultiplied = false;
  bool ignoreAlpha = false;
  std::uint32_t fieldOrder = 0;
  std::uint32_t sampling = 0;  // 0 automatic, 1 filtered kernel, 2 kernel 3
  std::array<float, 4> backgroundColor{};
  std::vector<CompositeEffect> effects;
  std::array<float, 2> position{};
  std::array<float, 2> anchor{};
  std::array<float, 2> scale{1.0f, 1.0f};
  float rotation = 0.0f;
  std::array<float, 4> crop{};
  bool tiling = false;
  std::array<float, 2> tileOffset{};
  std::array<float, 2> tileScale{1.0f, 1.0f};
  float tileRotation = 0.0f;
  std::uint32_t edgeMode = 0;  // 0 repeat, 1 mirror, 2 edge, 3 transparent
  bool border = false;
  bool borderInset = false;
  bool shadowInside = false;
  float borderThickness = 0.0f;
  float cornerRadius = 0.0f;
  float borderFeather = 1.0f;
  float borderOffset = 0.0f;
  float borderOpacity = 1.0f;
  std::array<float, 3> borderColor{1.0f, 1.0f, 1.0f};
  float shadowDistance = 0.0f;
  float shadowAngle = 135.0f;
  float shadowBlur = 0.0f;
  float shadowSpread = 0.0f;
  float shadowOpacity = 0.0f;
  float opacity = 1.0f;
  std::uint32_t blendMode = 0;
  std::uint32_t revealMode = 0;
  float revealProgress = 1.0f;
  std::int32_t revealVariant = 0;
  std::array<float, 3> revealParams{};
};

struct ToneMapping {
  std::uint32_t method = 0;
  float exposure = 0.0f;
  float highlightSaturation = 0.0f;
  float knee = 0.0f;
};

struct SdrConform {
  float brightness = 0.0f;
  float contrast = 0.0f;
  float softKnee = 0.0f;
};

// One frame to compose: output size and colour, the output stage, and the layers bottom first.
struct CompositeRequest {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool transparent = false;
  float ditherSeed = 0.0f;
  std::uint32_t outputTransfer = 0;
  std::uint32_t outputPrimaries = 0;
  std::uint32_t blendSpace = 0;  // 1 blends in gamma space
  bool highQualityResampling = false;
  ToneMapping toneMapping;
  bool toneMappingOn = false;
  CompositeEffect outputLook;
  bool outputLookOn = false;
  std::shared_ptr<const crl::color::CubeLut> outputLut;
  SdrConform sdrConform;
  bool sdrConformOn = false;
  // Layers below this index get the output stage; those from it on are drawn over its result.
  std::uint64_t outputEffectBoundary = 0;
  std::int32_t outputDepth = 8;  // below 10 BGRA8, 10 to 15 R10G10B10A2, 16 or more RGBA16F
  std::vector<CompositeLayer> layers;
};

// What a composition returns: the output texture with its lease as owner. Dropping the owner
// returns the output surface to the compositor's pool.
struct CompositeResult {
  LayerTexture output;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool ok = false;
};

}  // namespace rhv::gfx
