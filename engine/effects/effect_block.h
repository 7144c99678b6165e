#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The fixed parameter record of one video effect as the compositor's effect programs read it.
// Copied by value and uploaded as is, so its layout is binding: every offset is checked below.
namespace rhv::gfx {

struct EffectColorStop {
  float position = 0.0f;  // 0..1
  std::array<float, 3> color{};  // in the gradient's interpolation space
  float midpoint = 50.0f;  // percent
  std::int32_t interpolation = 0;
};

struct EffectOpacityStop {
  float position = 0.0f;
  float opacity = 1.0f;
  float midpoint = 50.0f;
  std::int32_t interpolation = 0;
};

struct EffectGradientArea {
  std::int32_t shape = 0;
  std::int32_t repeat = 0;  // 0 clamp, 1 repeat, 2 mirror
  std::int32_t space = 2;   // 0 sRGB as stored, 1 linear sRGB, 2 OKLab
  std::uint8_t reverse = 0;
  std::uint8_t dither = 1;
  std::array<std::uint8_t, 2> zero{};
  float angle = 0.0f;  // degrees
  float centerX = 50.0f;  // percent
  float centerY = 50.0f;
  float scale = 100.0f;
  float aspect = 100.0f;
  std::int32_t colorStopCount = 0;    // 0..16
  std::int32_t opacityStopCount = 0;  // 0..16
  std::array<EffectColorStop, 16> colorStops{};
  std::array<EffectOpacityStop, 16> opacityStops{};
};

// The particle system's evaluated settings (kind 15): its five choices ("Particles", "Emit",
// "Emitter", "Shape", "Blend Mode"), then the animation time in seconds and the 36 values from
// "Life" to "Color Variation" in the system's parameter order.
struct EffectParticleArea {
  std::array<std::int32_t, 5> choices{};
  std::array<float, 37> values{};
};

struct EffectBlock {
  std::int32_t kind = 2;
  std::array<float, 128> p{};
  EffectGradientArea gradient;
  EffectParticleArea particles;
  // The particle "Color" gradient at i / 15, red, green, blue and alpha (kind 15).
  std::array<std::array<float, 4>, 16> particleColors{};

  EffectBlock() { p[94] = 100.0f; }
};

static_assert(sizeof(EffectColorStop) == 24);
static_assert(sizeof(EffectOpacityStop) == 16);
static_assert(sizeof(EffectGradientArea) == 684);
static_assert(sizeof(EffectParticleArea) == 168);
static_assert(sizeof(EffectBlock) == 1624);
static_assert(offsetof(EffectBlock, p) == 4);
static_assert(offsetof(EffectBlock, p) + 94 * sizeof(float) == 380);
static_assert(offsetof(EffectBlock, gradient) == 516);
static_assert(offsetof(EffectBlock, gradient) + offsetof(EffectGradientArea, reverse) == 528);
static_assert(offsetof(EffectBlock, gradient) + offsetof(EffectGradientArea, dither) == 529);
static_assert(offsetof(EffectBlock, gradient) + offsetof(EffectGradientArea, angle) == 532);
static_assert(offsetof(EffectBlock, gradient) + offsetof(EffectGradientArea, colorStopCount) ==
              552);
static_assert(offsetof(EffectBlock, gradient) + offsetof(EffectGradientArea, opacityStopCount) ==
              556);
static_assert(offsetof(EffectBlock, gradient) + offsetof(EffectGradientArea, colorStops) == 560);
static_assert(offsetof(EffectBlock, gradient) + offsetof(EffectGradientArea, opacityStops) ==
              944);
static_assert(offsetof(EffectBlock, particles) == 1200);
static_assert(offsetof(EffectBlock, particles) + offsetof(EffectParticleArea, values) == 1220);
static_assert(offsetof(EffectBlock, particleColors) == 1368);

// Kind 2, every slot 0 but the "Mix" of 100, an empty gradient, no particles.
void ResetEffectBlock(EffectBlock& block);

}  // namespace rhv::gfx
