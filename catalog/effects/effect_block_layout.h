#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rhv::project {

// The compositor kernel that draws an effect: the kind code at the head of the effect's
// parameter block. Effect types that share a kernel tell it apart by their family index in
// slot 0 (see EffectKernelReadsFamilyIndex).
enum class EffectKernel : std::uint32_t {
  Transform = 0,
  GaussianBlur = 1,
  BrightnessContrast = 2,
  ColorAdjust = 3,
  LumaKey = 4,
  ChromaKey = 5,
  DropShadow = 6,
  Sharpen = 7,
  Look = 8,
  Stylize = 9,
  Texture = 10,
  FilmLook = 11,
  Timecode = 12,
  OverlaySlot = 13,
  Backdrop = 14,
  Particles = 15,
  Lens = 16,
  // The Post FX filters, one kernel each, in Post FX order.
  Bloom = 17,
  Posterize = 18,
  Vignette = 19,
  ChromaticAberration = 20,
  LensDistortion = 21,
  DirectionalBlur = 22,
  RadialBlur = 23,
  ZoomBlur = 24,
  Pixelate = 25,
  EdgeDetect = 26,
  Emboss = 27,
  ToneMap = 28,
  LensFlare = 29,
  LightShafts = 30,
  LensDirt = 31,
  BleachBypass = 32,
  Duotone = 33,
  ColorThreshold = 34,
  ColorInvert = 35,
  Solarize = 36,
  ChannelSplit = 37,
  HeatDistortion = 38,
  ScreenShake = 39,
  DigitalGlitch = 40,
  Kaleidoscope = 41,
  EdgeSmoothing = 42,
  Deband = 43,
  Letterbox = 44,
  CrossProcess = 45,
  ColorIsolation = 46,
  Aperture = 47,
  AnalogTv = 48,
  // Not a kernel: the effect type has no block (audio, time and placement effects the layer
  // builder applies itself).
  None = 0xFFFFFFFFu,
};

inline constexpr std::size_t kEffectKernelCount = 49;

constexpr std::uint32_t EffectKernelCode(EffectKernel kernel) {
  return static_cast<std::uint32_t>(kernel);
}

// Every kernel, in code order; codes run from 0 without gaps.
inline constexpr std::array<EffectKernel, kEffectKernelCount> kEffectKernels = [] {
  std::array<EffectKernel, kEffectKernelCount> all{};
  for (std::size_t code = 0; code < all.size(); ++code)
    all[code] = static_cast<EffectKernel>(code);
  return all;
}();

inline constexpr EffectKernel kFirstFilterKernel = EffectKernel::Bloom;
inline constexpr EffectKernel kLastFilterKernel = EffectKernel::ColorIsolation;

constexpr bool IsFilterKernel(EffectKernel kernel) {
  return EffectKernelCode(kernel) >= EffectKernelCode(kFirstFilterKernel) &&
         EffectKernelCode(kernel) <= EffectKernelCode(kLastFilterKernel);
}

// The kernels that serve a whole family and pick the member by its family index in slot 0.
constexpr bool EffectKernelReadsFamilyIndex(EffectKernel kernel) {
  return kernel == EffectKernel::Stylize || kernel == EffectKernel::Texture ||
         kernel == EffectKernel::FilmLook || kernel == EffectKernel::Backdrop ||
         kernel == EffectKernel::Lens;
}

// The block's parameter slots, and the few that mean the same to every kernel that reads them.
inline constexpr std::size_t kEffectSlotCount = 128;
inline constexpr std::size_t kEffectSlotFamilyIndex = 0;
// Backdrop: the working size's downscale (0 automatic; 1, 2, 3 for a factor of 1, 2, 4).
inline constexpr std::size_t kEffectSlotBackdropDownscale = 11;
// Look: non-zero when the look needs the blur pyramid.
inline constexpr std::size_t kEffectSlotLookPyramid = 90;
// Every kernel: the effect's "Mix" in percent.
inline constexpr std::size_t kEffectSlotMix = 94;
// Backdrop: 0.5 or more keeps the drawn backdrop between frames (its clock stands still).
inline constexpr std::size_t kEffectSlotHeldBackdrop = 95;

// A named parameter of an effect and the block slot its value at a time is written to.
struct EffectSlot {
  std::u16string_view param;
  std::uint8_t slot = 0;
};

}  // namespace rhv::project
