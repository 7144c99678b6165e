#include "gpu/compositor/effect_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace rhv::gfx {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRadians = kPi / 180.0f;

float Pct(float value) {
  return value * 0.01f;
}

Rgb Straight(const Float4& c) {
  return Unpremultiplied(c);
}

// sRGB-encoded straight colour of a premultiplied linear value, and back.
Rgb Encoded(const Float4& c) {
  const Rgb s = Straight(c);
  return {LinearToSrgb(s.r), LinearToSrgb(s.g), LinearToSrgb(s.b)};
}
Float4 FromEncoded(const Rgb& e, float alpha) {
  return Premultiplied({SrgbToLinear(e.r), SrgbToLinear(e.g), SrgbToLinear(e.b)}, alpha);
}

Rgb HueColor(float degrees) {
  const float h = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f) / 60.0f;
  const float x = 1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f);
  if (h < 1) return {1, x, 0};
  if (h < 2) return {x, 1, 0};
  if (h < 3) return {0, 1, x};
  if (h < 4) return {0, x, 1};
  if (h < 5) return {x, 0, 1};
  return {1, 0, x};
}

float HueOf(const Rgb& c) {
  const float mx = std::max({c.r, c.g, c.b});
  const float mn = std::min({c.r, c.g, c.b});
  const float d = mx - mn;
  if (d <= 1e-6f) return 0.0f;
  float h;
  if (mx == c.r) {
    h = std::fmod((c.g - c.b) / d, 6.0f);
  } else if (mx == c.g) {
    h = (c.b - c.r) / d + 2.0f;
  } else {
    h = (c.r - c.g) / d + 4.0f;
  }
  h *= 60.0f;
  return h < 0.0f ? h + 360.0f : h;
}

float SaturationOf(const Rgb& c) {
  const float mx = std::max({c.r, c.g, c.b});
  const float mn = std::min({c.r, c.g, c.b});
  return mx > 1e-6f ? (mx - mn) / mx : 0.0f;
}

// A Gaussian average of the input around a pixel: a grid of taps reaching `radius` pixels.
Float4 BlurAround(const EffectInput& e, float x, float y, float radius, bool extend,
                  int reach = 4) {
  if (radius < 0.5f) return extend ? e.AtPixel(x, y) : e.AtOrClear(x / e.Width(), y / e.Height());
  const float step = radius / static_cast<float>(reach);
  const float sigma = radius * 0.5f;
  Float4 sum;
  float total = 0.0f;
  for (int j = -reach; j <= reach; ++j) {
    for (int i = -reach; i <= reach; ++i) {
      const float dx = static_cast<float>(i) * step;
      const float dy = static_cast<float>(j) * step;
      const float w = std::exp(-(dx * dx + dy * dy) / (2.0f * sigma * sigma));
      const float u = (x + dx) / e.Width();
      const float v = (y + dy) / e.Height();
      sum = Added(sum, Scaled(extend ? e.At(u, v) : e.AtOrClear(u, v), w));
      total += w;
    }
  }
  return Scaled(sum, 1.0f / total);
}

float PixelX(float u, const EffectInput& e) {
  return u * e.Width();
}
float PixelY(float v, const EffectInput& e) {
  return v * e.Height();
}

Float4 Conversion(const EffectInput&, const Float4& in, float, float, std::int32_t, std::int32_t) {
  return in;
}

Float4 Transform(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                 std::int32_t) {
  const float scale = Pct(e.Param(2));
  if (!(scale > 0.0f)) return {};
  const float dx = (u - 0.5f) * e.Width() - e.Param(0);
  const float dy = (v - 0.5f) * e.Height() - e.Param(1);
  const float a = -e.Param(3) * kRadians;
  const float rx = (dx * std::cos(a) - dy * std::sin(a)) / scale;
  const float ry = (dx * std::sin(a) + dy * std::cos(a)) / scale;
  return Scaled(e.AtOrClear(0.5f + rx / e.Width(), 0.5f + ry / e.Height()),
                Clamp01(Pct(e.Param(4))));
}

Float4 Blur(const EffectInput& e, const Float4&, float u, float v, std::int32_t, std::int32_t) {
  return BlurAround(e, PixelX(u, e), PixelY(v, e), std::max(e.Param(0), 0.0f), e.Param(1) >= 0.5f);
}

Float4 BrightnessContrast(const EffectInput& e, const Float4& in, float, float, std::int32_t,
                          std::int32_t) {
  const Rgb c = Encoded(in);
  const float contrast = 1.0f + Pct(e.Param(1));
  const float lift = Pct(e.Param(0)) * 0.5f;
  const auto f = [&](float x) { return (x - 0.5f) * contrast + 0.5f + lift; };
  return FromEncoded({f(c.r), f(c.g), f(c.b)}, in.a);
}

Float4 ColorCorrection(const EffectInput& e, const Float4& in, float, float, std::int32_t,
                       std::int32_t) {
  Rgb c = Straight(in);
  const float exposure = std::exp2(e.Param(0));
  const float warm = Pct(e.Param(3)) * 0.2f;
  const float tint = Pct(e.Param(4)) * 0.2f;
  c = {c.r * exposure * (1.0f + warm), c.g * exposure * (1.0f - tint),
       c.b * exposure * (1.0f - warm)};
  const float contrast = 1.0f + Pct(e.Param(1));
  const auto curve = [&](float x) {
    return x > 0.0f ? 0.18f * std::pow(x / 0.18f, contrast) : 0.0f;
  };
  c = {curve(c.r), curve(c.g), curve(c.b)};
  c = Saturate(c, std::max(Pct(e.Param(2)), 0.0f));
  return Premultiplied(c, in.a);
}

float Choke(float matte, float choke) {
  const float c = Clamp01(Pct(choke));
  return c >= 1.0f ? (matte >= 1.0f ? 1.0f : 0.0f) : Clamp01((matte - c) / (1.0f - c));
}

Float4 MatteView(float matte) {
  return {matte, matte, matte, 1.0f};
}

Float4 ThresholdKey(const EffectInput& e, const Float4& in, float, float, std::int32_t,
                    std::int32_t) {
  const float y = Luma(Straight(in));
  const float threshold = Pct(e.Param(0));
  const float soft = std::max(Pct(e.Param(1)), 1e-4f);
  const float matte =
      Choke(Smoothstep(threshold - soft * 0.5f, threshold + soft * 0.5f, y), e.Param(4));
  if (e.Param(5) >= 0.5f) return MatteView(matte * in.a);
  return Scaled(in, matte);
}

Float4 ColorKey(const EffectInput& e, const Float4& in, float, float, std::int32_t, std::int32_t) {
  Rgb c = Straight(in);
  float distance = std::abs(HueOf(c) - e.Param(0));
  distance = std::min(distance, 360.0f - distance) / 180.0f;
  const float tolerance = Pct(e.Param(1));
  const float softness = std::max(Pct(e.Param(2)), 1e-4f);
  const float keyed =
      SaturationOf(c) * (1.0f - Smoothstep(tolerance, tolerance + softness, distance));
  const float matte = Choke(1.0f - Clamp01(keyed), e.Param(4));
  if (e.Param(5) >= 0.5f) return MatteView(matte * in.a);
  const Rgb key = HueColor(e.Param(0));
  const float spill = Clamp01(Pct(e.Param(3))) * keyed;
  const float keyLuma = Luma(key);
  c = {c.r - spill * (key.r - keyLuma) * Luma(c), c.g - spill * (key.g - keyLuma) * Luma(c),
       c.b - spill * (key.b - keyLuma) * Luma(c)};
  return Premultiplied(c, in.a * matte);
}

Float4 Shadow(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
              std::int32_t) {
  const float direction = e.Param(1) * kRadians;
  const float x = PixelX(u, e) - std::cos(direction) * e.Param(0);
  const float y = PixelY(v, e) - std::sin(direction) * e.Param(0);
  const float alpha = BlurAround(e, x, y, std::max(e.Param(2), 0.0f), false, 3).a;
  return Over(in, {0.0f, 0.0f, 0.0f, alpha * Clamp01(Pct(e.Param(3)))});
}

Float4 Sharpen(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
               std::int32_t) {
  const float x = PixelX(u, e);
  const float y = PixelY(v, e);
  Float4 around;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      around = Added(around, e.AtPixel(x + static_cast<float>(i), y + static_cast<float>(j)));
  around = Scaled(around, 1.0f / 9.0f);
  const float amount = Pct(e.Param(0));
  Float4 out = Added(in, Scaled(Added(in, Scaled(around, -1.0f)), amount));
  out.a = in.a;
  out.r = std::max(out.r, 0.0f);
  out.g = std::max(out.g, 0.0f);
  out.b = std::max(out.b, 0.0f);
  return out;
}

Float4 EdgeGlow(const EffectInput& e, float x, float y) {
  const float l = Luma(e.AtPixel(x - 1, y));
  const float r = Luma(e.AtPixel(x + 1, y));
  const float t = Luma(e.AtPixel(x, y - 1));
  const float b = Luma(e.AtPixel(x, y + 1));
  const float edge = std::hypot(r - l, b - t);
  return {edge, edge, edge, 1.0f};
}

// Twelve stylising looks chosen by parameter 0: intensity p1, scale p2, speed p3, chaos p4,
// hue p5, time p6.
Float4 Animated(const EffectInput& e, const Float4& in, float u, float v, std::int32_t px,
                std::int32_t py) {
  const int kind = static_cast<int>(e.Param(0));
  const float intensity = Clamp01(Pct(e.Param(1)));
  const float scale = std::max(Pct(e.Param(2)), 0.05f);
  const float time = e.Param(6) * std::max(Pct(e.Param(3)), 0.0f);
  const float chaos = Pct(e.Param(4));
  const Rgb tint = HueColor(e.Param(5));
  const float x = PixelX(u, e);
  const float y = PixelY(v, e);
  Float4 fx = in;
  switch (kind) {
    case 0: {  // cel shade
      const float levels = 2.0f + 6.0f * (1.0f - intensity);
      Rgb c = Encoded(in);
      c = {std::floor(c.r * levels) / levels, std::floor(c.g * levels) / levels,
           std::floor(c.b * levels) / levels};
      fx = FromEncoded(c, in.a);
      break;
    }
    case 1: {  // ink bleed: darkened edges
      const float edge = EdgeGlow(e, x, y).r;
      fx = Scaled(in, 1.0f - Clamp01(edge * 4.0f * intensity));
      fx.a = in.a;
      break;
    }
    case 2: {  // paint drip: a downward smear
      const float drip =
          ValueNoise(x / (20.0f * scale), time * 0.5f, 7) * 30.0f * intensity * scale;
      fx = e.AtPixel(x, y - drip);
      break;
    }
    case 3: {  // scanlines
      const float line = 0.5f + 0.5f * std::cos((y / (2.0f * scale)) * kPi);
      fx = Scaled(in, 1.0f - intensity * 0.6f * line);
      fx.a = in.a;
      break;
    }
    case 4: {  // pixel grid
      const float cell = std::max(2.0f, 12.0f * scale);
      fx = e.AtPixel((std::floor(x / cell) + 0.5f) * cell, (std::floor(y / cell) + 0.5f) * cell);
      break;
    }
    case 5: {  // signal tear
      const float band = std::floor(y / (24.0f * scale) + time * 3.0f);
      const float shift = (Hash(0, static_cast<std::int32_t>(band), 11) - 0.5f) * 60.0f *
                          intensity * (0.3f + chaos);
      fx = e.AtPixel(x + shift, y);
      break;
    }
    case 6: {  // neon edge
      const float edge = Clamp01(EdgeGlow(e, x, y).r * 6.0f);
      fx = Added(Scaled(in, 1.0f - intensity),
                 Premultiplied({tint.r * edge, tint.g * edge, tint.b * edge}, in.a * intensity));
      break;
    }
    case 7: {  // plasma bloom
      const float p = 0.5f + 0.5f * std::sin(x / (40.0f * scale) + time) *
                                 std::cos(y / (30.0f * scale) - time * 0.7f);
      const Rgb color = HueColor(e.Param(5) + p * 120.0f);
      fx = Added(in, Premultiplied({color.r * intensity * p, color.g * intensity * p,
                                    color.b * intensity * p},
                                   0.0f));
      break;
    }
    case 8: {  // prism spin: red and blue turn around the pixel
      const float a = time * 2.0f;
      const float d = 6.0f * intensity * scale;
      const Float4 red = e.AtPixel(x + std::cos(a) * d, y + std::sin(a) * d);
      const Float4 blue = e.AtPixel(x - std::cos(a) * d, y - std::sin(a) * d);
      fx = {red.r, in.g, blue.b, in.a};
      break;
    }
    case 9: {  // thermal scan
      const float heat = Luma(Straight(in));
      const Rgb color = HueColor(240.0f - 240.0f * Clamp01(heat));
      fx = Lerp(in, Premultiplied(color, in.a), intensity);
      break;
    }
    case 10: {  // heat shimmer
      const float wobble = std::sin(y / (8.0f * scale) + time * 6.0f) * 4.0f * intensity;
      fx = e.AtPixel(x + wobble, y);
      break;
    }
    case 11: {  // x-ray pulse
      const Rgb c = Straight(in);
      const float pulse = 0.5f + 0.5f * std::sin(time * 4.0f);
      const float inverted = 1.0f - Luma(c);
      fx = Lerp(in, Premultiplied({inverted * tint.r, inverted * tint.g, inverted * tint.b}, in.a),
                intensity * pulse);
      break;
    }
    default:
      break;
  }
  (void)px;
  (void)py;
  return fx;
}

// A position along the overlay block's colour stops (sorted by position, straight sRGB colour
// in values 1 to 3), as linear light.
Rgb GradientColor(const EffectInput& e, float t) {
  const OverlayConstants* overlay = e.Bindings().Block<OverlayConstants>(kBlockOverlay);
  const int count =
      overlay != nullptr ? std::clamp(static_cast<int>(overlay->overlayParams[3][1]), 0, 16) : 0;
  if (count == 0) return {SrgbToLinear(t), SrgbToLinear(t), SrgbToLinear(t)};
  const auto stopAt = [&](int i) { return overlay->overlayColorStops[2 * i]; };
  int below = -1;
  int above = -1;
  for (int i = 0; i < count; ++i) {
    const float position = stopAt(i)[0];
    if (position <= t && (below < 0 || position >= stopAt(below)[0])) below = i;
    if (position >= t && (above < 0 || position <= stopAt(above)[0])) above = i;
  }
  if (below < 0) below = above;
  if (above < 0) above = below;
  const float* a = stopAt(below);
  const float* b = stopAt(above);
  const float span = b[0] - a[0];
  const float f = span > 1e-6f ? Clamp01((t - a[0]) / span) : 0.0f;
  return {SrgbToLinear(Lerp(a[1], b[1], f)), SrgbToLinear(Lerp(a[2], b[2], f)),
          SrgbToLinear(Lerp(a[3], b[3], f))};
}

// Textures chosen by parameter 0: a pattern value from the film picture or from noise, coloured
// by the overlay's gradient and blended by mode p1 at opacity p2.
Float4 Stylize(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
               std::int32_t) {
  const int kind = static_cast<int>(e.Param(0));
  const float x = PixelX(u, e);
  const float y = PixelY(v, e);
  float pattern;
  switch (kind) {
    case 0:
    case 4: {
      const Float4 film = e.Texture(kSlotFilm, x / 256.0f, y / 256.0f);
      pattern = kind == 0 ? (film.r + film.g + film.b) / 3.0f : film.a;
      break;
    }
    case 1:
      pattern =
          ValueNoise(x / 3.0f, y / 40.0f, 3) * 0.7f + ValueNoise(x / 12.0f, y / 12.0f, 4) * 0.3f;
      break;
    case 2:
      pattern = 0.5f + 0.25f * (std::sin(x * 0.9f) + std::sin(y * 0.9f));
      break;
    case 3: {
      const float cell = 6.0f;
      const float dx = std::fmod(x, cell) - cell * 0.5f;
      const float dy = std::fmod(y, cell) - cell * 0.5f;
      pattern = Smoothstep(cell * 0.45f, cell * 0.3f, std::hypot(dx, dy));
      break;
    }
    default:
      pattern = ValueNoise(x / (4.0f + static_cast<float>(kind)),
                           y / (4.0f + static_cast<float>(kind)), static_cast<std::uint32_t>(kind));
      break;
  }
  const Rgb color = GradientColor(e, Clamp01(pattern));
  const float opacity = Clamp01(Pct(e.Param(2)));
  const Float4 layer = Premultiplied(color, in.a * opacity);
  Float4 out = BlendLayer(static_cast<std::uint32_t>(std::max(e.Param(1), 0.0f)), in, layer);
  out.a = in.a;
  return out;
}

// Film: amount p0, noise p1, grain p2, flicker p3, specks p4, scale p5, drift p6, heat p7.
Float4 FilmLook(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                std::int32_t) {
  const float amount = Clamp01(Pct(e.Param(0)));
  const float scale = std::max(Pct(e.Param(5)), 0.1f);
  const float drift = e.Param(6);
  const float x = PixelX(u, e) / scale + drift * 37.0f;
  const float y = PixelY(v, e) / scale + drift * 91.0f;
  const Float4 film = e.Texture(kSlotFilm, x / 256.0f, y / 256.0f);
  Rgb c = Straight(in);
  const float grain =
      (film.g - 0.5f) * Pct(e.Param(2)) * 0.25f + (film.r - 0.5f) * Pct(e.Param(1)) * 0.15f;
  const float flicker =
      1.0f + (Hash(static_cast<std::int32_t>(drift * 24.0f), 0, 5) - 0.5f) * Pct(e.Param(3)) * 0.2f;
  const float speck = film.a > 0.5f ? Pct(e.Param(4)) : 0.0f;
  const float warmth = Pct(e.Param(7)) * 0.1f;
  c = {(c.r + grain) * flicker * (1.0f + warmth) - speck, (c.g + grain) * flicker - speck,
       (c.b + grain) * flicker * (1.0f - warmth) - speck};
  c = {std::max(c.r, 0.0f), std::max(c.g, 0.0f), std::max(c.b, 0.0f)};
  return Lerp(in, Premultiplied(c, in.a), amount);
}

// A premultiplied 8-bit picture is sRGB-encoded; wider pictures hold linear light already.
Float4 PictureSample(const EffectInput& e, std::size_t slot, float u, float v) {
  const soft::ShaderResourceView* view = e.Bindings().Texture(slot);
  if (view == nullptr) return {};
  const Float4 raw = soft::Sample(*view, e.Bindings().Sampler(0), u, v);
  if (view->format != soft::Format::B8G8R8A8Unorm && view->format != soft::Format::R8G8B8A8Unorm)
    return raw;
  const Rgb straight = Unpremultiplied(raw);
  return Premultiplied(
      {SrgbToLinear(straight.r), SrgbToLinear(straight.g), SrgbToLinear(straight.b)}, raw.a);
}

Float4 Stamp(const EffectInput& e, const Float4& in, float u, float v, std::int32_t, std::int32_t) {
  const float x = PixelX(u, e) - e.Param(0);
  const float y = PixelY(v, e) - e.Param(1);
  if (!(e.Param(2) > 0.0f) || !(e.Param(3) > 0.0f) || x < 0.0f || y < 0.0f || x >= e.Param(2) ||
      y >= e.Param(3)) {
    return in;
  }
  const Float4 stamp = PictureSample(e, kSlotStamp, x / e.Param(2), y / e.Param(3));
  return Over(Scaled(stamp, Clamp01(Pct(e.Param(4)))), in);
}

Float4 Plate(const EffectInput& e, const Float4& in, float u, float v, std::int32_t, std::int32_t) {
  const Float4 plate = PictureSample(e, kSlotPlate, u, v);
  return BlendLayer(static_cast<std::uint32_t>(std::max(e.Param(1), 0.0f)), in, plate);
}

// Backdrop generators: a pattern chosen by the style (p0) coloured by the gradient, moving with
// the animation time in p4; opaque on a solid layer, laid over the input otherwise.
Float4 Backdrop(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                std::int32_t) {
  const OverlayConstants* overlay = e.Bindings().Block<OverlayConstants>(kBlockOverlay);
  const int style = std::isfinite(e.Param(0))
                        ? static_cast<int>(std::lround(std::clamp(e.Param(0), 0.0f, 82.0f)))
                        : 0;
  const float time = overlay != nullptr ? overlay->overlayParams[4][0] : 0.0f;
  const float aspect = e.Width() / e.Height();
  const float x = (u - 0.5f) * aspect;
  const float y = v - 0.5f;
  float t;
  switch (style % 8) {
    case 0:
      t = Clamp01(v + 0.1f * std::sin(time * 0.5f + u * 3.0f));
      break;
    case 1:
      t = Clamp01(std::hypot(x, y) * 1.6f + 0.05f * std::sin(time));
      break;
    case 2:
      t = ValueNoise(u * 3.0f + time * 0.1f, v * 3.0f, static_cast<std::uint32_t>(style)) * 0.6f +
          ValueNoise(u * 7.0f - time * 0.05f, v * 7.0f, static_cast<std::uint32_t>(style) + 1u) *
              0.4f;
      break;
    case 3:
      t = 0.5f + 0.5f * std::sin(x * 8.0f + std::sin(y * 5.0f + time) * 2.0f + time);
      break;
    case 4:
      t = 0.5f + 0.5f * std::sin((x + y) * 20.0f + time * 2.0f);
      break;
    case 5:
      t = (static_cast<int>(std::floor(u * 8.0f + time * 0.2f)) +
           static_cast<int>(std::floor(v * 8.0f))) %
                      2 ==
                  0
              ? 0.2f
              : 0.8f;
      break;
    case 6:
      t = 0.5f + 0.5f * std::cos(std::hypot(x, y) * 30.0f - time * 2.0f);
      break;
    default:
      t = 0.5f +
          0.25f * (std::sin(x * 10.0f + time) + std::sin(std::hypot(x + 0.3f, y) * 12.0f - time));
      break;
  }
  const Float4 generated = Premultiplied(GradientColor(e, Clamp01(t)), 1.0f);
  const bool solid = overlay != nullptr && overlay->overlayParams[4][3] >= 0.5f;
  return solid
             ? generated
             : Over(Scaled(generated, Clamp01(Pct(e.Param(1) != 0.0f ? e.Param(1) : 100.0f))), in);
}

// Lenses chosen by p0: amount p1 and the lens's four values p2 to p5.
Float4 Lens(const EffectInput& e, const Float4& in, float u, float v, std::int32_t, std::int32_t) {
  const int kind = static_cast<int>(e.Param(0));
  const float amount = Clamp01(Pct(e.Param(1)));
  const float x = PixelX(u, e);
  const float y = PixelY(v, e);
  const float cx = u - 0.5f;
  const float cy = v - 0.5f;
  switch (kind) {
    case 0: {  // anamorphic streak
      const float length = std::max(Pct(e.Param(2)), 0.01f) * e.Width() * 0.25f;
      const float threshold = Pct(e.Param(3));
      Float4 streak;
      for (int i = -6; i <= 6; ++i) {
        const Float4 s = e.AtPixel(x + static_cast<float>(i) * length / 6.0f, y);
        const float bright = std::max(Luma(s) - threshold, 0.0f);
        streak = Added(streak, Scaled(s, bright / 13.0f));
      }
      const Rgb tint = HueColor(200.0f + e.Param(4));
      return Added(in, {streak.r * tint.r * amount, streak.g * tint.g * amount,
                        streak.b * tint.b * amount, 0.0f});
    }
    case 1: {  // swirl
      const float r = std::hypot(cx, cy);
      const float turn = Pct(e.Param(2)) * amount * (1.0f - Smoothstep(0.0f, 0.7f, r)) * kPi;
      const float clear = Pct(e.Param(3));
      const float a = r < clear * 0.5f ? 0.0f : turn;
      return e.At(0.5f + cx * std::cos(a) - cy * std::sin(a),
                  0.5f + cx * std::sin(a) + cy * std::cos(a));
    }
    case 2: {  // mist
      const Float4 glow = BlurAround(e, x, y, 8.0f + Pct(e.Param(2)) * 30.0f, true, 3);
      const float lift = Pct(e.Param(4)) * 0.1f;
      return Added(Lerp(in, glow, amount * 0.5f),
                   {lift, lift * (1.0f + Pct(e.Param(5)) * 0.2f), lift, 0.0f});
    }
    case 3: {  // old glass: barrel distortion and fringes
      const float k = Pct(e.Param(2)) * amount * 0.3f;
      const float r2 = cx * cx + cy * cy;
      const float f = 1.0f + k * r2;
      const float fringe = Pct(e.Param(3)) * amount * 0.01f;
      const Float4 red = e.At(0.5f + cx * (f + fringe), 0.5f + cy * (f + fringe));
      const Float4 mid = e.At(0.5f + cx * f, 0.5f + cy * f);
      const Float4 blue = e.At(0.5f + cx * (f - fringe), 0.5f + cy * (f - fringe));
      const float vignette =
          1.0f - Pct(e.Param(5)) * amount * Smoothstep(0.2f, 0.8f, std::sqrt(r2));
      return {red.r * vignette, mid.g * vignette, blue.b * vignette, mid.a};
    }
    case 4: {  // tilt shift
      const float angle = e.Param(4) * kRadians;
      const float d =
          std::abs((cy - (Pct(e.Param(2)) - 0.5f)) * std::cos(angle) - cx * std::sin(angle));
      const float focus = Pct(e.Param(3)) * 0.5f;
      const float blur =
          Smoothstep(focus, focus + std::max(Pct(e.Param(5)), 0.01f), d) * amount * 12.0f;
      return BlurAround(e, x, y, blur, true, 3);
    }
    default:
      return in;
  }
}

// What every filter reads: its amount p0 (as a fraction), its own values p1 to p4, the time p6,
// and the pixel's place in working pixels.
struct FilterValues {
  float amount;
  float p1;
  float p2;
  float p3;
  float p4;
  float time;
  float x;
  float y;
};

FilterValues FilterValuesAt(const EffectInput& e, float u, float v) {
  return {Pct(e.Param(0)), e.Param(1), e.Param(2),   e.Param(3),
          e.Param(4),      e.Param(6), PixelX(u, e), PixelY(v, e)};
}

// A centre given in percent of the picture, as texture coordinates.
std::pair<float, float> Center(float cxPercent, float cyPercent) {
  return std::pair<float, float>{Pct(cxPercent), Pct(cyPercent)};
}

Float4 BloomFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                   std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const Float4 wide = BlurAround(e, x, y, std::max(p1, 1.0f), true, 3);
  const float bright = Smoothstep(Pct(p2), Pct(p2) + std::max(Pct(p3), 0.01f), Luma(wide));
  const float warm = Pct(p4) * 0.2f;
  return Added(in, {wide.r * bright * amount * (1 + warm), wide.g * bright * amount,
                    wide.b * bright * amount * (1 - warm), 0.0f});
}

Float4 PosterizeFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t px,
                       std::int32_t py) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float levels = std::max(2.0f, p1);
  const float dither = (Hash(px, py, 3) - 0.5f) * Pct(p2) / levels;
  Rgb c = Encoded(in);
  const auto q = [&](float value) {
    return std::floor((value + dither) * (levels - 1.0f) + 0.5f) / (levels - 1.0f);
  };
  return Lerp(in, FromEncoded({q(c.r), q(c.g), q(c.b)}, in.a), Clamp01(amount));
}

Float4 VignetteFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                      std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const auto [cx, cy] = Center(p3, p4);
  const float d = std::hypot((u - cx) * e.Width() / e.Height(), v - cy);
  const float edge = Pct(p1) * 0.8f;
  const float fall = Smoothstep(edge, edge + std::max(Pct(p2), 0.01f), d);
  const float keep = 1.0f - Clamp01(amount) * fall;
  return {in.r * keep, in.g * keep, in.b * keep, in.a};
}

Float4 ChromaticAberrationFilter(const EffectInput& e, const Float4& in, float u, float v,
                                 std::int32_t, std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const auto [cx, cy] = Center(p3, p4);
  const float dx = u - cx;
  const float dy = v - cy;
  const float falloff = std::pow(std::hypot(dx, dy) * 2.0f, std::max(Pct(p2) * 2.0f, 0.1f));
  const float spread = p1 / e.Width() * amount * falloff;
  const Float4 red = e.At(u + dx * spread * 10.0f, v + dy * spread * 10.0f);
  const Float4 blue = e.At(u - dx * spread * 10.0f, v - dy * spread * 10.0f);
  return {red.r, in.g, blue.b, std::max({red.a, in.a, blue.a})};
}

Float4 LensDistortionFilter(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                            std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const auto [cx, cy] = Center(p3, p4);
  const float dx = u - cx;
  const float dy = v - cy;
  const float r2 = dx * dx + dy * dy;
  const float f = (1.0f + Pct(p1) * amount * r2) / std::max(Pct(p2 != 0.0f ? p2 : 100.0f), 0.05f);
  return e.AtOrClear(cx + dx * f, cy + dy * f);
}

Float4 DirectionalBlurFilter(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                             std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float a = p2 * kRadians;
  Float4 sum;
  for (int i = -6; i <= 6; ++i) {
    const float t = static_cast<float>(i) / 6.0f * p1 * 0.5f * amount;
    sum = Added(sum, e.AtPixel(x + std::cos(a) * t, y + std::sin(a) * t));
  }
  return Scaled(sum, 1.0f / 13.0f);
}

// Radial blur along arcs around the centre, zoom blur along rays from it.
Float4 ArcOrRayBlur(const EffectInput& e, float u, float v, bool arcs) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const auto [cx, cy] = Center(p2, p3);
  Float4 sum;
  for (int i = -6; i <= 6; ++i) {
    const float t = static_cast<float>(i) / 6.0f;
    if (arcs) {
      const float a = t * p1 * kRadians * 0.5f * amount;
      const float dx = (u - cx) * e.Width();
      const float dy = (v - cy) * e.Height();
      sum = Added(sum, e.At(cx + (dx * std::cos(a) - dy * std::sin(a)) / e.Width(),
                            cy + (dx * std::sin(a) + dy * std::cos(a)) / e.Height()));
    } else {
      const float s = 1.0f + t * Pct(p1) * 0.5f * amount;
      sum = Added(sum, e.At(cx + (u - cx) * s, cy + (v - cy) * s));
    }
  }
  return Scaled(sum, 1.0f / 13.0f);
}

Float4 RadialBlurFilter(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                        std::int32_t) {
  return ArcOrRayBlur(e, u, v, true);
}

Float4 ZoomBlurFilter(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                      std::int32_t) {
  return ArcOrRayBlur(e, u, v, false);
}

Float4 PixelateFilter(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                      std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float cell = std::max(1.0f, p1);
  return e.AtPixel((std::floor(x / cell) + 0.5f) * cell, (std::floor(y / cell) + 0.5f) * cell);
}

Float4 EdgeDetectFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                        std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float w = std::max(p1, 1.0f);
  const float gx = Luma(e.AtPixel(x + w, y)) - Luma(e.AtPixel(x - w, y));
  const float gy = Luma(e.AtPixel(x, y + w)) - Luma(e.AtPixel(x, y - w));
  const float edge = Clamp01(std::hypot(gx, gy) * std::max(Pct(p2), 0.01f) * 4.0f);
  const float background = Clamp01(Pct(p3));
  const Float4 edges = {edge, edge, edge, in.a};
  return Lerp(in, Added(edges, Scaled(in, background * (1.0f - edge))), Clamp01(amount));
}

Float4 EmbossFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                    std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float a = p2 * kRadians;
  const float w = std::max(p1, 1.0f);
  const float d = Luma(e.AtPixel(x + std::cos(a) * w, y + std::sin(a) * w)) -
                  Luma(e.AtPixel(x - std::cos(a) * w, y - std::sin(a) * w));
  const float grey = Clamp01(0.5f + d * std::max(Pct(p3), 0.01f) * 4.0f);
  return Lerp(in, Premultiplied({grey, grey, grey}, in.a), Clamp01(amount));
}

Float4 ToneMapFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                     std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  Rgb c = Straight(in);
  const float exposure = std::exp2(p2);
  const float white = std::max(p3 > 0.0f ? p3 : 4.0f, 1.0f);
  const auto curve = [&](float value) {
    const float s = value * exposure;
    return s * (1.0f + s / (white * white)) / (1.0f + s);
  };
  return Lerp(in, Premultiplied({curve(c.r), curve(c.g), curve(c.b)}, in.a), Clamp01(amount));
}

// Lens flare from the pyramid: mirrored ghosts of the bright parts.
Float4 LensFlareFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                       std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  Float4 ghosts;
  const float spacing = std::max(Pct(p2), 0.05f);
  for (int i = 1; i <= 4; ++i) {
    const float s = -spacing * static_cast<float>(i);
    ghosts =
        Added(ghosts, e.Texture(kSlotPyramid0 + 2, 0.5f + (u - 0.5f) * s, 0.5f + (v - 0.5f) * s));
  }
  const float halo = Pct(p3);
  const float ring = Smoothstep(0.35f, 0.45f, std::hypot(u - 0.5f, v - 0.5f)) *
                     (1.0f - Smoothstep(0.45f, 0.55f, std::hypot(u - 0.5f, v - 0.5f)));
  const Float4 glow = e.Texture(kSlotPyramid0 + 4, 1.0f - u, 1.0f - v);
  return Added(in, Scaled({ghosts.r + glow.r * halo * ring, ghosts.g + glow.g * halo * ring,
                           ghosts.b + glow.b * halo * ring, 0.0f},
                          amount * 0.5f));
}

// Light shafts: bright parts streaked away from the centre.
Float4 LightShaftsFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                         std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const auto [cx, cy] = Center(p1, p2);
  const float reach = std::max(Pct(p3), 0.05f);
  Float4 sum;
  for (int i = 0; i < 12; ++i) {
    const float s = 1.0f - reach * static_cast<float>(i) / 12.0f;
    const std::size_t slot = e.HasTexture(kSlotPyramid0 + 1) ? kSlotPyramid0 + 1 : kSlotSource;
    const float su = cx + (u - cx) * s;
    const float sv = cy + (v - cy) * s;
    sum = Added(sum, slot == kSlotSource ? e.At(su, sv) : e.Texture(slot, su, sv));
  }
  return Added(in, Scaled(sum, amount / 12.0f));
}

Float4 LensDirtFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                      std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float size = std::max(p1, 1.0f) * 4.0f;
  const float dirt = Smoothstep(1.0f - Pct(p2), 1.0f,
                                ValueNoise(x / size, y / size, static_cast<std::uint32_t>(p4)));
  const Float4 glow = BlurAround(e, x, y, 24.0f, true, 2);
  const float bright = std::max(Luma(glow) - Pct(p3), 0.0f);
  return Added(in, Scaled({glow.r, glow.g, glow.b, 0.0f}, dirt * bright * amount * 2.0f));
}

Float4 BleachBypassFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                          std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const Rgb c = Straight(in);
  const float y0 = Luma(c);
  const Rgb grey = {y0, y0, y0};
  Rgb mixed = Saturate(c, Pct(p1));
  const float contrast = 1.0f + Pct(p2);
  mixed = {0.18f * std::pow(std::max(mixed.r, 0.0f) / 0.18f, contrast),
           0.18f * std::pow(std::max(mixed.g, 0.0f) / 0.18f, contrast),
           0.18f * std::pow(std::max(mixed.b, 0.0f) / 0.18f, contrast)};
  (void)grey;
  return Lerp(in, Premultiplied(mixed, in.a), Clamp01(amount));
}

Float4 DuotoneFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                     std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float y0 = Clamp01(Luma(Encoded(in)));
  const Rgb shadow = Saturate(HueColor(p1), Pct(p3));
  const Rgb light = Saturate(HueColor(p2), Pct(p3));
  const float t = Clamp01((y0 - 0.5f) * (1.0f + Pct(p4)) + 0.5f);
  const Rgb c = {Lerp(shadow.r * 0.2f, light.r, t), Lerp(shadow.g * 0.2f, light.g, t),
                 Lerp(shadow.b * 0.2f, light.b, t)};
  return Lerp(in, Premultiplied({SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b)}, in.a),
              Clamp01(amount));
}

Float4 ColorThresholdFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                            std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float y0 = Luma(Encoded(in));
  const float t = Smoothstep(Pct(p1) - Pct(p2) * 0.5f, Pct(p1) + Pct(p2) * 0.5f + 1e-4f, y0);
  return Lerp(in, Premultiplied({t, t, t}, in.a), Clamp01(amount));
}

Float4 ColorInvertFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                         std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const Rgb c = Encoded(in);
  return Lerp(in, FromEncoded({1.0f - c.r, 1.0f - c.g, 1.0f - c.b}, in.a), Clamp01(amount));
}

Float4 SolarizeFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                      std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  Rgb c = Encoded(in);
  const float t = Pct(p1);
  const auto s = [&](float value) { return value > t ? 1.0f - value : value; };
  return Lerp(in, FromEncoded({s(c.r), s(c.g), s(c.b)}, in.a), Clamp01(amount));
}

Float4 ChannelSplitFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                          std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float a = p2 * kRadians;
  const float d = p1 * amount;
  const Float4 red = e.AtPixel(x + std::cos(a) * d, y + std::sin(a) * d);
  const Float4 blue = e.AtPixel(x - std::cos(a) * d, y - std::sin(a) * d);
  return {red.r, in.g, blue.b, std::max({red.a, in.a, blue.a})};
}

Float4 HeatDistortionFilter(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                            std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float size = std::max(p1, 1.0f);
  const float a = p3 * kRadians;
  const float wave = std::sin(y / size + time * Pct(p2) * 10.0f) * Pct(p4) * amount * 8.0f;
  return e.AtPixel(x + std::cos(a) * wave, y + std::sin(a) * wave);
}

Float4 ScreenShakeFilter(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                         std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float t = time * std::max(Pct(p2), 0.01f) * 10.0f;
  const float dx = (ValueNoise(t, 0.5f, 9) - 0.5f) * p1 * amount;
  const float dy = (ValueNoise(0.5f, t, 10) - 0.5f) * p1 * amount;
  const float zoom = 1.0f + Pct(p4) * amount * 0.1f;
  return e.AtOrClear(0.5f + ((u - 0.5f) * e.Width() - dx) / zoom / e.Width(),
                     0.5f + ((v - 0.5f) * e.Height() - dy) / zoom / e.Height());
}

Float4 DigitalGlitchFilter(const EffectInput& e, const Float4&, float u, float v, std::int32_t,
                           std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float bands = std::max(p1, 1.0f);
  const float band = std::floor(v * bands);
  const float t = std::floor(time * std::max(Pct(p2), 0.01f) * 12.0f);
  const float r = Hash(static_cast<std::int32_t>(band), static_cast<std::int32_t>(t), 17);
  const float shift = r > 0.7f ? (r - 0.85f) * p3 * amount : 0.0f;
  const float split = Pct(p4) * amount * 4.0f;
  const Float4 red = e.AtPixel(x + shift + split, y);
  const Float4 mid = e.AtPixel(x + shift, y);
  const Float4 blue = e.AtPixel(x + shift - split, y);
  return {red.r, mid.g, blue.b, mid.a};
}

Float4 KaleidoscopeFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                          std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const auto [cx, cy] = Center(p3, p4);
  const float segments = std::max(2.0f, p1);
  const float dx = (u - cx) * e.Width();
  const float dy = (v - cy) * e.Height();
  float a = std::atan2(dy, dx) + p2 * kRadians;
  const float sector = 2.0f * kPi / segments;
  a = std::fmod(std::fmod(a, sector) + sector, sector);
  if (a > sector * 0.5f) a = sector - a;
  const float r = std::hypot(dx, dy);
  return Lerp(in, e.At(cx + r * std::cos(a) / e.Width(), cy + r * std::sin(a) / e.Height()),
              Clamp01(amount));
}

// Edge smoothing and deband: a blur where the picture is flat, deband adding dither.
Float4 FlatAreaBlur(const EffectInput& e, const Float4& in, float u, float v, std::int32_t px,
                    std::int32_t py, bool deband) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const Float4 soft = BlurAround(e, x, y, !deband ? 1.5f : std::max(p2, 2.0f), true, 2);
  const float difference = std::abs(Luma(soft) - Luma(in));
  const float flat = 1.0f - Smoothstep(Pct(p1) * 0.1f, Pct(p1) * 0.1f + 0.02f, difference);
  Float4 out = Lerp(in, soft, flat * Clamp01(!deband ? Pct(p2) : 1.0f) * Clamp01(amount));
  if (deband) {
    const float dither = (Hash(px, py, 23) - 0.5f) * Pct(p3) * 0.01f;
    out = Added(out, {dither, dither, dither, 0.0f});
  }
  return out;
}

Float4 EdgeSmoothingFilter(const EffectInput& e, const Float4& in, float u, float v,
                           std::int32_t px, std::int32_t py) {
  return FlatAreaBlur(e, in, u, v, px, py, false);
}

Float4 DebandFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t px,
                    std::int32_t py) {
  return FlatAreaBlur(e, in, u, v, px, py, true);
}

Float4 LetterboxFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                       std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const float aspect = p1 > 0.0f ? p1 : 2.39f;
  const float frame = e.Width() / e.Height();
  const float visible = std::min(1.0f, frame / aspect);
  const float top = (1.0f - visible) * 0.5f + Pct(p2) * (1.0f - visible) * 0.5f;
  const bool inside = v >= top && v <= top + visible;
  return inside ? in
                : Lerp(in, Float4{0.0f, 0.0f, 0.0f, 1.0f}, Clamp01(amount > 0.0f ? amount : 1.0f));
}

Float4 CrossProcessFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                          std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const Rgb c = Encoded(in);
  const float warm = Pct(p1) * 0.2f;
  const float contrast = 1.0f + Pct(p2);
  const auto s = [&](float value, float shift) {
    return Clamp01((value - 0.5f) * contrast + 0.5f + shift);
  };
  Rgb out = {s(c.r, warm), s(c.g, 0.02f), s(c.b * 0.85f, -warm)};
  out = Saturate(out, std::max(Pct(p3 != 0.0f ? p3 : 100.0f), 0.0f));
  return Lerp(in, FromEncoded(out, in.a), Clamp01(amount));
}

Float4 ColorIsolationFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                            std::int32_t) {
  const auto [amount, p1, p2, p3, p4, time, x, y] = FilterValuesAt(e, u, v);
  const Rgb c = Straight(in);
  float distance = std::abs(HueOf(c) - p1);
  distance = std::min(distance, 360.0f - distance);
  const float keep = 1.0f - Smoothstep(p2 * 0.5f, p2 * 0.5f + std::max(p3, 0.01f), distance);
  const float outside = Pct(p4);
  const Rgb out = Saturate(c, keep + (1.0f - keep) * outside);
  return Lerp(in, Premultiplied(out, in.a), Clamp01(amount));
}

// Framing bars: shape code p0 (0 rectangle, 1 rounded, 2 ellipse, 3 diamond; +4 draws bars
// in the bar colour p5 to p7), aspect p1, amount p2, softness p3, centre p4.
Float4 Placement(const EffectInput& e, const Float4& in, float u, float v, std::int32_t,
                 std::int32_t) {
  const int code = static_cast<int>(e.Param(0));
  const bool bars = code >= 4;
  const int shape = code % 4;
  const float frame = e.Width() / e.Height();
  const float aspect = e.Param(1) > 0.0f ? e.Param(1) : frame;
  const float amount = Clamp01(Pct(e.Param(2)));
  float halfW = 0.5f;
  float halfH = 0.5f;
  if (aspect > frame) {
    halfH = 0.5f * frame / aspect;
  } else {
    halfW = 0.5f * aspect / frame;
  }
  halfW = Lerp(0.5f, halfW, amount);
  halfH = Lerp(0.5f, halfH, amount);
  const float cy = 0.5f + Pct(e.Param(4)) * (0.5f - halfH);
  const float dx = std::abs(u - 0.5f) / std::max(halfW, 1e-4f);
  const float dy = std::abs(v - cy) / std::max(halfH, 1e-4f);
  float d;
  switch (shape) {
    case 1:
      d = std::pow(std::pow(dx, 4.0f) + std::pow(dy, 4.0f), 0.25f);
      break;
    case 2:
      d = std::hypot(dx, dy);
      break;
    case 3:
      d = dx + dy;
      break;
    default:
      d = std::max(dx, dy);
      break;
  }
  const float soft = std::max(Pct(e.Param(3)) * 0.2f, 0.002f);
  const float inside = 1.0f - Smoothstep(1.0f - soft, 1.0f, d);
  const Float4 barColor =
      bars ? Premultiplied({e.Param(5), e.Param(6), e.Param(7)}, 1.0f) : Float4{};
  return Added(Scaled(in, inside), Scaled(barColor, 1.0f - inside));
}

// Analogue video from the Look block: System, Signal, Snow, Chroma Bleed, Dot Crawl, Scanlines,
// Interlace, Sync Tear, Vertical Roll, Ghosting, Tracking, Color Drift, Geometry, Bloom,
// Vignette (percent) and the time in seconds at 15.
Float4 AnalogVideo(const EffectInput& e, const Float4& in, float u, float v, std::int32_t px,
                   std::int32_t py) {
  const LookConstants* look = e.Bindings().Block<LookConstants>(kBlockLook);
  if (look == nullptr) return in;
  const float* p = look->lookParams;
  const float time = p[15];
  float x = PixelX(u, e);
  float y = PixelY(v, e);
  y = std::fmod(y + time * Pct(p[8]) * e.Height() * 0.5f + e.Height() * 64.0f, e.Height());
  const float tear =
      Pct(p[7]) * 20.0f * std::max(0.0f, std::sin(y * 0.05f + time * 3.0f) - 0.8f) * 5.0f;
  x += tear + (ValueNoise(y * 0.1f, time * 5.0f, 41) - 0.5f) * Pct(p[10]) * 8.0f;
  Float4 c = e.AtPixel(x, y);
  const float bleed = Pct(p[3]) * 6.0f;
  if (bleed > 0.0f) {
    const Float4 left = e.AtPixel(x - bleed, y);
    const Float4 right = e.AtPixel(x + bleed, y);
    const float luma = Luma(c);
    const Float4 chroma = Scaled(Added(left, right), 0.5f);
    const float chromaLuma = Luma(chroma);
    c = {chroma.r - chromaLuma + luma, chroma.g - chromaLuma + luma, chroma.b - chromaLuma + luma,
         c.a};
  }
  const Float4 ghost = e.AtPixel(x - 12.0f, y);
  c = Added(c, Scaled(ghost, Pct(p[9]) * 0.3f));
  const float scan = 1.0f - Pct(p[5]) * 0.5f * (0.5f + 0.5f * std::cos(y * kPi));
  const float snow = Pct(p[2]) * (Hash(px, py, static_cast<std::uint32_t>(time * 60.0f)) - 0.5f);
  const float signal = 1.0f - Pct(p[1]) * 0.3f * ValueNoise(y * 0.02f, time, 43);
  const float vignette = 1.0f - Pct(p[14]) * Smoothstep(0.3f, 0.8f, std::hypot(u - 0.5f, v - 0.5f));
  const float gain = scan * signal * vignette;
  return {std::max(c.r * gain + snow, 0.0f), std::max(c.g * gain + snow, 0.0f),
          std::max(c.b * gain + snow, 0.0f), std::max(c.a, in.a)};
}

}  // namespace

Float4 ApplyLook(const EffectInput& e, const Float4& in, float u, float v, std::int32_t px,
                 std::int32_t py) {
  const LookConstants* look = e.Bindings().Block<LookConstants>(kBlockLook);
  if (look == nullptr) return in;
  const float* p = look->lookParams;
  const auto on = [&](int section) { return p[section] >= 0.5f; };
  Rgb c = Straight(in);
  if (on(0)) {  // basic
    const float exposure = std::exp2(p[1]);
    const float warm = Pct(p[2]) * 0.2f;
    const float tint = Pct(p[3]) * 0.2f;
    c = {c.r * exposure * (1.0f + warm), c.g * exposure * (1.0f - tint),
         c.b * exposure * (1.0f - warm)};
    const float saturation = Pct(p[4]);
    const float vibrance = Pct(p[5]);
    const float s = saturation * (1.0f + vibrance * (1.0f - SaturationOf(c)));
    c = Saturate(c, std::max(s, 0.0f));
  }
  if (on(6)) {  // tone
    const float pivot = SrgbToLinear(Pct(p[8]));
    const float contrast = 1.0f + Pct(p[7]);
    const auto curve = [&](float value) {
      float out = value > 0.0f ? pivot * std::pow(value / pivot, contrast) : 0.0f;
      const float y0 = Clamp01(LinearToSrgb(std::min(value, 1.0f)));
      out *= 1.0f + Pct(p[10]) * 0.5f * (1.0f - Smoothstep(0.0f, 0.5f, y0));
      out *= 1.0f + Pct(p[11]) * 0.5f * Smoothstep(0.5f, 1.0f, y0);
      return out;
    };
    c = {curve(c.r), curve(c.g), curve(c.b)};
    const float fade = Pct(p[9]) * 0.1f;
    c = {c.r + fade * (1.0f - c.r), c.g + fade * (1.0f - c.g), c.b + fade * (1.0f - c.b)};
  }
  if (on(39)) {  // mono
    const float w = Pct(p[41]) + Pct(p[42]) + Pct(p[43]);
    const float y0 =
        w > 0.0f ? (c.r * Pct(p[41]) + c.g * Pct(p[42]) + c.b * Pct(p[43])) / w : Luma(c);
    const float m = Clamp01(Pct(p[40]));
    c = {Lerp(c.r, y0, m), Lerp(c.g, y0, m), Lerp(c.b, y0, m)};
  }
  Float4 out = Premultiplied(c, in.a);
  if (p[kParamLookPyramid] != 0.0f) {  // bloom and halation from the pyramid
    const Float4 glow = Added(Scaled(e.Texture(kSlotPyramid0 + 2, u, v), 0.5f),
                              Scaled(e.Texture(kSlotPyramid0 + 4, u, v), 0.5f));
    const float bloom = Pct(p[105]);
    const float halation = on(55) ? Pct(p[56]) : 0.0f;
    out = Added(out, {glow.r * (bloom + halation), glow.g * (bloom + halation * 0.3f),
                      glow.b * bloom, 0.0f});
  }
  if (on(59)) {  // vignette
    const float d = std::hypot(u - 0.5f, v - 0.5f) * 1.414f;
    const float size = Pct(p[61]);
    const float fall = Smoothstep(size * 0.7f, size * 0.7f + std::max(Pct(p[62]), 0.01f), d);
    const float k = 1.0f - Pct(p[60]) * fall;
    out = {out.r * k, out.g * k, out.b * k, out.a};
  }
  if (on(65)) {  // grain
    const float size = std::max(Pct(p[67]) * 3.0f, 0.5f);
    const float grain =
        (ValueNoise(static_cast<float>(px) / size, static_cast<float>(py) / size, 61) - 0.5f) *
        Pct(p[66]) * 0.2f;
    out = {std::max(out.r + grain * out.a, 0.0f), std::max(out.g + grain * out.a, 0.0f),
           std::max(out.b + grain * out.a, 0.0f), out.a};
  }
  const float intensity = Clamp01(Pct(p[75]));
  return Lerp(in, out, intensity);
}

namespace {

using Kernel = project::EffectKernel;

struct KernelBinding {
  Kernel kernel;
  EffectFunction function;
};

// Every kernel of the effect table and the function that draws it. Particles have no function of
// their own: the particle pass draws them and an overlay slot pass lays them over the picture.
constexpr KernelBinding kKernelBindings[] = {
    {Kernel::Transform, Transform},
    {Kernel::GaussianBlur, Blur},
    {Kernel::BrightnessContrast, BrightnessContrast},
    {Kernel::ColorAdjust, ColorCorrection},
    {Kernel::LumaKey, ThresholdKey},
    {Kernel::ChromaKey, ColorKey},
    {Kernel::DropShadow, Shadow},
    {Kernel::Sharpen, Sharpen},
    {Kernel::Look, ApplyLook},
    {Kernel::Stylize, Animated},
    {Kernel::Texture, Stylize},
    {Kernel::FilmLook, FilmLook},
    {Kernel::Timecode, Stamp},
    {Kernel::OverlaySlot, Plate},
    {Kernel::Backdrop, Backdrop},
    {Kernel::Particles, nullptr},
    {Kernel::Lens, Lens},
    {Kernel::Bloom, BloomFilter},
    {Kernel::Posterize, PosterizeFilter},
    {Kernel::Vignette, VignetteFilter},
    {Kernel::ChromaticAberration, ChromaticAberrationFilter},
    {Kernel::LensDistortion, LensDistortionFilter},
    {Kernel::DirectionalBlur, DirectionalBlurFilter},
    {Kernel::RadialBlur, RadialBlurFilter},
    {Kernel::ZoomBlur, ZoomBlurFilter},
    {Kernel::Pixelate, PixelateFilter},
    {Kernel::EdgeDetect, EdgeDetectFilter},
    {Kernel::Emboss, EmbossFilter},
    {Kernel::ToneMap, ToneMapFilter},
    {Kernel::LensFlare, LensFlareFilter},
    {Kernel::LightShafts, LightShaftsFilter},
    {Kernel::LensDirt, LensDirtFilter},
    {Kernel::BleachBypass, BleachBypassFilter},
    {Kernel::Duotone, DuotoneFilter},
    {Kernel::ColorThreshold, ColorThresholdFilter},
    {Kernel::ColorInvert, ColorInvertFilter},
    {Kernel::Solarize, SolarizeFilter},
    {Kernel::ChannelSplit, ChannelSplitFilter},
    {Kernel::HeatDistortion, HeatDistortionFilter},
    {Kernel::ScreenShake, ScreenShakeFilter},
    {Kernel::DigitalGlitch, DigitalGlitchFilter},
    {Kernel::Kaleidoscope, KaleidoscopeFilter},
    {Kernel::EdgeSmoothing, EdgeSmoothingFilter},
    {Kernel::Deband, DebandFilter},
    {Kernel::Letterbox, LetterboxFilter},
    {Kernel::CrossProcess, CrossProcessFilter},
    {Kernel::ColorIsolation, ColorIsolationFilter},
    {Kernel::Aperture, Placement},
    {Kernel::AnalogTv, AnalogVideo},
};

// Each kernel bound exactly once, so no effect type that the compositor draws is left without
// its function or drawn by two.
constexpr bool EveryKernelBoundOnce() {
  if (std::size(kKernelBindings) != project::kEffectKernels.size()) return false;
  for (Kernel kernel : project::kEffectKernels) {
    int bindings = 0;
    for (const KernelBinding& binding : kKernelBindings)
      bindings += binding.kernel == kernel ? 1 : 0;
    if (bindings != 1) return false;
  }
  return true;
}
static_assert(EveryKernelBoundOnce(), "every kernel of the effect table needs exactly one binding");

// The bindings by code, for a lookup per pixel.
constexpr std::array<EffectFunction, project::kEffectKernelCount> kFunctionsByCode = [] {
  std::array<EffectFunction, project::kEffectKernelCount> functions{};
  for (const KernelBinding& binding : kKernelBindings)
    functions[project::EffectKernelCode(binding.kernel)] = binding.function;
  return functions;
}();

// The filters' shared shader of the generic effects mode: the filter is named by the block.
Float4 GenericFilter(const EffectInput& e, const Float4& in, float u, float v, std::int32_t x,
                     std::int32_t y) {
  const std::uint32_t code = e.Constants().effectType;
  if (code < kEffectFirstCreative || code > kEffectLastCreative) return in;
  return kFunctionsByCode[code](e, in, u, v, x, y);
}

}  // namespace

EffectFunction EffectFunctionFor(std::uint32_t type) {
  if (type < kFunctionsByCode.size()) return kFunctionsByCode[type];
  if (type == kEffectConversion) return Conversion;
  if (type == kEffectGenericCreative) return GenericFilter;
  return nullptr;
}

}  // namespace rhv::gfx
