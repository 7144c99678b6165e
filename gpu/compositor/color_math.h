#pragma once

#include <cmath>
#include <cstdint>

#include "gpu/software/clamp.h"
#include "gpu/software/pixel_rows.h"

namespace rhv::gfx {

using crl::gpu::soft::Float4;

// The colour conventions of the compositor's kernels. Everything between the decode of a
// layer's source and the present pass is linear light in BT.709 primaries, premultiplied by
// alpha, with 1.0 the reference white of standard-range pictures.
//
// Transfer codes: 0 sRGB, 1 BT.709 camera curve (BT.1886 display gamma 2.4), 2 PQ (SMPTE
// ST 2084, reference white at 203 cd/m2), 3 linear, 4 HLG (reference white at 203 cd/m2),
// 5 gamma 2.2. Primaries codes: 0 BT.709, 1 BT.2020, 2 Display P3, 3 DCI-P3. Other values count
// as 0.

// How many transfer codes there are.
inline constexpr std::uint32_t kTransferCodeCount = 6;

struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

using crl::gpu::soft::Clamp01;
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
inline Float4 Lerp(const Float4& a, const Float4& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
inline float Smoothstep(float edge0, float edge1, float x) {
  if (edge0 == edge1) return x < edge0 ? 0.0f : 1.0f;
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}
inline float Luma(const Rgb& c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}
inline float Luma(const Float4& c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// Moves a colour towards (amount < 1) or away from (amount > 1) its luminance.
inline Rgb Saturate(const Rgb& c, float amount) {
  const float y = Luma(c);
  return {y + (c.r - y) * amount, y + (c.g - y) * amount, y + (c.b - y) * amount};
}

inline Float4 Scaled(const Float4& c, float s) {
  return {c.r * s, c.g * s, c.b * s, c.a * s};
}
inline Float4 Added(const Float4& a, const Float4& b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
// Premultiplied source over destination.
inline Float4 Over(const Float4& source, const Float4& destination) {
  const float keep = 1.0f - source.a;
  return {source.r + destination.r * keep, source.g + destination.g * keep,
          source.b + destination.b * keep, source.a + destination.a * keep};
}
inline Rgb Unpremultiplied(const Float4& c) {
  if (!(c.a > 0.0f)) return {};
  return {c.r / c.a, c.g / c.a, c.b / c.a};
}
inline Float4 Premultiplied(const Rgb& c, float alpha) {
  return {c.r * alpha, c.g * alpha, c.b * alpha, alpha};
}

// One channel of the transfer curve to linear, and back.
float DecodeTransfer(float value, std::uint32_t transfer);
float EncodeTransfer(float value, std::uint32_t transfer);
Rgb DecodeTransfer(const Rgb& c, std::uint32_t transfer);
Rgb EncodeTransfer(const Rgb& c, std::uint32_t transfer);
// Linear light between the primaries and BT.709.
Rgb ToBt709(const Rgb& c, std::uint32_t primaries);
Rgb FromBt709(const Rgb& c, std::uint32_t primaries);

// A straight (not premultiplied) colour in the given encoding to the working space, and back.
inline Rgb DecodeColor(const Rgb& encoded, std::uint32_t transfer, std::uint32_t primaries) {
  return ToBt709(DecodeTransfer(encoded, transfer), primaries);
}
inline Rgb EncodeColor(const Rgb& linear, std::uint32_t transfer, std::uint32_t primaries) {
  return EncodeTransfer(FromBt709(linear, primaries), transfer);
}

float SrgbToLinear(float value);
float LinearToSrgb(float value);

// The power segment of LinearToSrgb for every half-float value from `firstHalf` to `lastHalf`
// (1.0), indexed by half bits minus `firstHalf`: LinearToSrgb gives these bits for such a value
// above the linear segment, so vector code may read them for whole rows.
struct SrgbPowerTableView {
  const float* values;
  std::uint32_t firstHalf;
  std::uint32_t lastHalf;
};
SrgbPowerTableView SrgbPowerTableByHalf();
// The same layout for EncodeTransfer(v, 1), the BT.1886 power, from the smallest normal half.
SrgbPowerTableView Bt1886PowerTableByHalf();

// The separable and non-separable blend modes 0 to 13 of straight colours (backdrop b, source
// s): Normal, Multiply, Screen, Overlay, Darken, Lighten, Color Dodge, Color Burn, Hard Light,
// Soft Light, Difference, Exclusion, Add, Subtract.
float BlendChannel(std::uint32_t mode, float backdrop, float source);
// Premultiplied source composited over premultiplied backdrop with the mode.
Float4 BlendLayer(std::uint32_t mode, const Float4& backdrop, const Float4& source);

// A repeatable value in [0, 1) for a pixel and a seed.
inline float Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                    static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}
inline std::uint32_t SeedBits(float seed) {
  std::uint32_t bits;
  __builtin_memcpy(&bits, &seed, sizeof bits);
  return bits;
}

// Smooth value noise in [0, 1] over a plane, for film, texture and generator kernels.
float ValueNoise(float x, float y, std::uint32_t seed);

}  // namespace rhv::gfx
