#include <algorithm>
#include <cmath>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/look_params.h"
#include "media/analyses/grade/color_grade.h"
#include "media/analyses/grade/grade_math.h"

namespace rhv::gfx {

ColorGradeParameters DefaultColorGradeParameters() {
  ColorGradeParameters params{};
  for (const project::LookParamRow& row : project::LookParamTable()) {
    if (row.id >= 0 && static_cast<std::size_t>(row.id) < params.size())
      params[static_cast<std::size_t>(row.id)] = static_cast<float>(row.defaultValue);
  }
  return params;
}

bool ColorGradeNeedsNeighbourhood(float lens, float diffusion, float clarity, float soften,
                                  float halation, float halationAmount, float bloom, float streaks,
                                  float streakAmount, float focus, float focusAmount) {
  // One rule for the renderer, the catalogue and this evaluator.
  return project::LookValuesNeedNeighbourhood(lens, diffusion, clarity, soften, halation,
                                              halationAmount, bloom, streaks, streakAmount, focus,
                                              focusAmount);
}

bool ColorGradeNeedsNeighbourhood(const ColorGradeParameters& p) {
  return ColorGradeNeedsNeighbourhood(p[48], p[51], p[54], p[96], p[55], p[56], p[105], p[110],
                                      p[111], p[117], p[118]);
}

RgbFloatImage HalveRgbImage(const RgbFloatImage& image) {
  RgbFloatImage out;
  if (!image.Usable()) return out;
  out.width = image.width > 3 ? image.width / 2 : 1;
  out.height = image.height > 3 ? image.height / 2 : 1;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  const float du = 0.5F / static_cast<float>(image.width);
  const float dv = 0.5F / static_cast<float>(image.height);
  for (std::uint32_t i = 0; i < out.height; ++i) {
    const float v = (static_cast<float>(i) + 0.5F) / static_cast<float>(out.height);
    for (std::uint32_t j = 0; j < out.width; ++j) {
      const float u = (static_cast<float>(j) + 0.5F) / static_cast<float>(out.width);
      const GradeRgb s =
          Add(Add(SampleBilinear(image, u - du, v - dv), SampleBilinear(image, u + du, v - dv)),
              Add(SampleBilinear(image, u - du, v + dv), SampleBilinear(image, u + du, v + dv)));
      float* px = &out.pixels[(static_cast<std::size_t>(i) * out.width + j) * 3];
      px[0] = s.r * 0.25F;
      px[1] = s.g * 0.25F;
      px[2] = s.b * 0.25F;
    }
  }
  return out;
}

GradePyramid BuildGradePyramid(const RgbFloatImage& image) {
  GradePyramid levels;
  if (!image.Usable()) return levels;
  levels.reserve(7);
  levels.push_back(HalveRgbImage(image));
  while (levels.size() < 7)
    levels.push_back(HalveRgbImage(levels.back()));
  return levels;
}

GradeRgb SampleBilinear(const RgbFloatImage& image, float u, float v) {
  if (!image.Usable()) return {};
  const float x = static_cast<float>(image.width) * Clamp01(u) - 0.5F;
  const float y = static_cast<float>(image.height) * Clamp01(v) - 0.5F;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const auto column = [&](float c) {
    return static_cast<std::size_t>(std::clamp(c, 0.0F, static_cast<float>(image.width - 1)));
  };
  const auto row = [&](float r) {
    return static_cast<std::size_t>(std::clamp(r, 0.0F, static_cast<float>(image.height - 1)));
  };
  const std::size_t x0 = column(fx);
  const std::size_t x1 = column(fx + 1.0F);
  const std::size_t y0 = row(fy);
  const std::size_t y1 = row(fy + 1.0F);
  const auto at = [&](std::size_t px, std::size_t py) {
    const float* p = &image.pixels[(py * image.width + px) * 3];
    return GradeRgb{p[0], p[1], p[2]};
  };
  const float wx = x - fx;
  const float wy = y - fy;
  return Mix(Mix(at(x0, y0), at(x1, y0), wx), Mix(at(x0, y1), at(x1, y1), wx), wy);
}

GradeRgb SamplePyramidBlend(const GradePyramid& pyramid, float size, float u, float v) {
  if (pyramid.size() < 3) return {};
  const float d = Clamp01(size / 100.0F);
  const float w0 = Clamp01(1.0F - 2.0F * d);
  const float w1 = Clamp01(1.0F - 2.0F * std::fabs(d - 0.5F));
  const float w2 = Clamp01(2.0F * d - 1.0F);
  GradeRgb sum = Scale(SampleBilinear(pyramid[0], u, v), w0);
  sum = Add(sum, Scale(SampleBilinear(pyramid[1], u, v), w1));
  sum = Add(sum, Scale(SampleBilinear(pyramid[2], u, v), w2));
  return Scale(sum, 1.0F / std::max(w0 + w1 + w2, 0.0001F));
}

GradeRgb HsvToRgb(float h, float s, float v) {
  const auto channel = [&](float o) {
    const float k = std::fabs(Frac(h + o) * 6.0F - 3.0F) - 1.0F;
    return v * MixF(1.0F, Clamp01(k), s);
  };
  return {channel(1.0F), channel(2.0F / 3.0F), channel(1.0F / 3.0F)};
}

GradeRgb HueColor(float degrees) {
  return HsvToRgb(Frac(degrees / 360.0F), 1.0F, 1.0F);
}

GradeRgb RgbToHsv(const GradeRgb& c) {
  const float mx = std::max({c.r, c.g, c.b});
  const float mn = std::min({c.r, c.g, c.b});
  const float d = mx - mn;
  float h = 0.0F;
  if (d > 1e-10F) {
    if (mx == c.r) {
      h = Frac((c.g - c.b) / d / 6.0F);
    } else if (mx == c.g) {
      h = ((c.b - c.r) / d + 2.0F) / 6.0F;
    } else {
      h = ((c.r - c.g) / d + 4.0F) / 6.0F;
    }
  }
  const float s = mx <= 1e-10F ? 0.0F : d / mx;
  return {h, s, mx};
}

float SoftLightBlend(float a, float b) {
  if (b < 0.5F) return a - (1.0F - 2.0F * b) * a * (1.0F - a);
  const float d = a < 0.25F ? ((16.0F * a - 12.0F) * a + 4.0F) * a : std::sqrt(std::max(a, 0.0F));
  return a + (2.0F * b - 1.0F) * (d - a);
}

float SkinToneWeight(const GradeRgb& c) {
  const GradeRgb hsv = RgbToHsv(Clamp01(c));
  const float e = 2.0F * std::fabs(Frac(hsv.r - 0.07F + 0.5F) - 0.5F);
  return Smooth(Clamp01((hsv.g - 0.1F) / 0.20000002F)) *
         (1.0F - Smooth(Clamp01((e - 0.06F) / 0.16F)));
}

float LogC3Encode(float x) {
  if (x <= 0.010591F) return 5.367655F * x + 0.092809F;
  return 0.24719F * std::log10(5.555556F * x + 0.052272F) + 0.385537F;
}

float LogC3Decode(float v) {
  if (v <= 0.149658F) return (v - 0.092809F) / 5.367655F;
  return (std::pow(10.0F, (v - 0.385537F) / 0.24719F) - 0.052272F) / 5.555556F;
}

GradeRgb PrintEmulation(const GradeRgb& in, float pc, float cd, float pt) {
  pc = std::clamp(pc, -1.0F, 1.0F);
  cd = std::clamp(cd, -1.0F, 1.0F);
  pt = std::clamp(pt, -1.0F, 1.0F);
  const GradeRgb g = Clamp01(in);
  GradeRgb q{std::sqrt(g.r), std::sqrt(g.g), std::sqrt(g.b)};
  if (cd != 0.0F) {
    const float spread = std::max({q.r, q.g, q.b}) - std::min({q.r, q.g, q.b});
    const float t = -0.12F * spread;
    const float l = Luma(q);
    const float k = (1.0F - 0.65F * SkinToneWeight(g)) * cd;
    const float gx = std::max(q.g - std::max(q.b, q.r), 0.0F);
    const float bx = q.b - std::max(q.g, q.r);
    const GradeRgb before = q;
    q.r += k * ((before.r - l) * 0.4F + t + 0.1F * gx);
    q.g += k * ((before.g - l) * 0.4F + t + 0.06F * std::max(bx, 0.0F));
    q.b += k * ((before.b - l) * 0.4F + t - 0.16F * gx);
  }
  q = Clamp01(q);
  const auto contrast = [&](float x) {
    if (pc > 0.0F)
      return x + (x * x / std::max((1.0F - x) * (1.0F - x) + x * x, 0.0001F) - x) * 0.9F * pc;
    if (pc < 0.0F) return x + ((0.87F * x + 0.055F) - x) * (-pc);
    return x;
  };
  q = {contrast(q.r), contrast(q.g), contrast(q.b)};
  const auto tone = [&](float x, float k, float original) {
    const float y = x + (1.0F - x) * x * k * pt;
    return y * y + std::max(original - Clamp01(original), 0.0F);
  };
  return {tone(q.r, 0.24F, in.r), tone(q.g, 0.02F, in.g), tone(q.b, -0.28F, in.b)};
}

float GradeHash(std::uint32_t n) {
  n ^= n >> 15;
  n *= 0x2C1B3C6DU;
  n ^= n >> 12;
  n *= 0x297A2D39U;
  n ^= n >> 15;
  return static_cast<float>(n & 0xFFFFFFU) * (1.0F / 16777216.0F);
}

float SeededValueNoise(float x, float y, std::uint32_t seed, std::uint32_t salt) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const auto ix = static_cast<std::uint32_t>(static_cast<std::int64_t>(fx));
  const auto iy = static_cast<std::uint32_t>(static_cast<std::int64_t>(fy));
  const std::uint32_t base =
      0x8DA6B343U * ix + 0xD8163841U * iy + 0xCB1AB31FU * seed + 0x9E3779B9U * salt;
  const float wx = Smooth(x - fx);
  const float wy = Smooth(y - fy);
  return MixF(MixF(GradeHash(base), GradeHash(base + 0x8DA6B343U), wx),
              MixF(GradeHash(base + 0xD8163841U), GradeHash(base + 0x65BCEB84U), wx), wy);
}

float HashNoise3(float x, float y, float z) {
  const float a = Frac(0.1031F * x);
  const float b = Frac(0.103F * y);
  const float c = Frac(0.0973F * z);
  const float e = a * (b + 33.33F) + b * (c + 33.33F) + c * (a + 33.33F);
  return Frac((a + e + b + e) * (c + e));
}

float LatticeNoise(float x, float y, float z) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const float wx = Smooth(x - fx);
  const float wy = Smooth(y - fy);
  return MixF(MixF(HashNoise3(fx, fy, z), HashNoise3(fx + 1.0F, fy, z), wx),
              MixF(HashNoise3(fx, fy + 1.0F, z), HashNoise3(fx + 1.0F, fy + 1.0F, z), wx), wy);
}

GradeRgb FilmGrainNoise(float u, float v, float width, float height, float size, float seed,
                        float chroma) {
  const float cell = 3.2F * Clamp01(size / 100.0F) + 0.8F;
  const float x = u * width / cell;
  const float y = v * height / cell;
  const float m = 2.17F * x + 37.0F;
  const float o = 2.17F * y + 37.0F;
  const float r = seed + 17.0F;
  float t = (LatticeNoise(m, o, r) - LatticeNoise(m - 0.5F, o + 0.5F, r)) +
            (LatticeNoise(x, y, seed) - LatticeNoise(x + 0.5F, y + 0.5F, seed));
  t *=
      (1.0F + 0.86F * (LatticeNoise(0.13F * x + 109.0F, 0.13F * y + 109.0F, seed + 89.0F) - 0.5F)) *
      1.309F;
  const float k = std::min(chroma / 100.0F, 1.0F);
  if (k <= 0.0F) return {t, t, t};
  return {
      t + 1.15F * k * (LatticeNoise(0.58F * x + 13.0F, 0.58F * y + 13.0F, seed + 131.0F) - 0.5F), t,
      t + 1.15F * k * (LatticeNoise(0.58F * x + 29.0F, 0.58F * y + 29.0F, seed + 191.0F) - 0.5F)};
}

}  // namespace rhv::gfx
