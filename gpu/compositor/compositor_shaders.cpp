#include "gpu/compositor/compositor_shaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "catalog/gradients/gradient_ramp.h"
#include "gpu/compositor/effect_kernels.h"
#include "gpu/compositor/kernel_support.h"
#include "gpu/compositor/layer_rows.h"
#include "gpu/compositor/lut_rows.h"
#include "gpu/compositor/one_to_one.h"
#include "gpu/compositor/plain_layers.h"
#include "gpu/compositor/present_encoding.h"
#include "gpu/particles/particle_rasterizer.h"
#include "graphics/particles/particle_settings.h"
#include "graphics/particles/particle_simulation.h"

namespace rhv::gfx {
namespace {

using soft::PixelKernel;
using soft::ShaderBlob;
using soft::Span;
using soft::StageBindings;
using soft::VertexKernel;

// --- effect passes -----------------------------------------------------------------------

// Every effect variant and the generic shader: decode the input, apply the type's function,
// mix with the input.
void ShadeEffect(const StageBindings& bindings, const Span& span, Float4* out) {
  const EffectInput input(bindings);
  if (!input.Valid()) {
    std::fill(out, out + (span.x1 - span.x0), Float4{});
    return;
  }
  const EffectConstants& k = input.Constants();
  const EffectFunction function = EffectFunctionFor(k.effectType);
  const float mix = k.effectMix;
  // The conversion gives its input as it is, into a half-float surface.
  const bool asItIs = k.effectType == kEffectConversion && mix >= 1.0f;
  input.AtRow(span, out, asItIs);
  if (function == nullptr || asItIs) return;
  ForEachPixel(span, out, [&](float u, float v, std::int32_t x, std::int32_t y) {
    const Float4 in = out[x - span.x0];
    const Float4 fx = function(input, in, u, v, x, y);
    return mix >= 1.0f ? fx : Lerp(in, fx, mix);
  });
}

void ShadeLook(const StageBindings& bindings, const Span& span, Float4* out) {
  const EffectInput input(bindings);
  const float mix = input.Valid() ? input.Constants().effectMix : 1.0f;
  input.AtRow(span, out);
  ForEachPixel(span, out, [&](float u, float v, std::int32_t x, std::int32_t y) {
    const Float4 in = out[x - span.x0];
    return Lerp(in, ApplyLook(input, in, u, v, x, y), mix);
  });
}

// Output LUTs take sRGB-encoded straight colours, as .cube files expect of display pictures.
void ShadeLut(const StageBindings& bindings, const Span& span, Float4* out) {
  const EffectInput input(bindings);
  const LutConstants* lut = bindings.Block<LutConstants>(kBlockLut);
  const soft::ShaderResourceView* table = bindings.Texture(kSlotOutputLut);
  input.AtRow(span, out);
  // The pass's target is a half-float surface.
  if (lut != nullptr && table != nullptr)
    LutRow(*lut, *table, static_cast<std::uint32_t>(span.x1 - span.x0), out);
}

float ToneCurve(std::uint32_t method, float x, float knee) {
  switch (method) {
    case 1: {  // filmic (ACES-like fit)
      return Clamp01((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f));
    }
    case 2: {  // Hable
      const auto h = [](float v) {
        return ((v * (0.15f * v + 0.05f) + 0.004f) / (v * (0.15f * v + 0.5f) + 0.06f)) - 0.0667f;
      };
      return Clamp01(h(x * 2.0f) / h(11.2f));
    }
    default: {  // soft shoulder above the knee
      if (x <= knee) return x;
      const float room = 1.0f - knee;
      const float over = x - knee;
      return knee + room * over / (over + room);
    }
  }
}

void ShadeOutputColor(const StageBindings& bindings, const Span& span, Float4* out) {
  const EffectInput input(bindings);
  const OutputColorConstants* k = bindings.Block<OutputColorConstants>(kBlockOutputColor);
  input.AtRow(span, out);
  ForEachPixel(span, out, [&](float, float, std::int32_t x, std::int32_t) {
    const Float4 in = out[x - span.x0];
    if (k == nullptr || !(in.a > 0.0f)) return in;
    Rgb c = Unpremultiplied(in);
    if (k->outputColorMode == 0) {
      const float exposure = std::exp2(k->toneMappingExposure);
      const float knee = Clamp01(k->toneMappingKnee * 0.01f);
      c = {c.r * exposure, c.g * exposure, c.b * exposure};
      const float y = Luma(c);
      const float mapped = ToneCurve(k->toneMappingMethod, y, knee);
      const float ratio = y > 1e-6f ? mapped / y : 1.0f;
      const Rgb scaled = {c.r * ratio, c.g * ratio, c.b * ratio};
      // Highlights lose colour as they are compressed, by the highlight saturation.
      const float keep = 1.0f - (1.0f - Clamp01(k->toneMappingHighlightSaturation * 0.01f)) *
                                    Smoothstep(knee, 1.0f, mapped);
      c = Saturate(scaled, keep);
      c = {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
    } else {
      const float gain = std::exp2(k->sdrConformBrightness * 0.01f);
      const float contrast = 1.0f + k->sdrConformContrast * 0.01f;
      const float knee = Clamp01(k->sdrConformSoftKnee * 0.01f);
      const auto f = [&](float value) {
        const float g = value > 0.0f ? 0.18f * std::pow(value * gain / 0.18f, contrast) : 0.0f;
        return ToneCurve(0, g, knee);
      };
      c = {f(c.r), f(c.g), f(c.b)};
    }
    return Premultiplied(c, in.a);
  });
}

// One step of a pyramid: params0 = (sigma, 0, edge, threshold + 1). A pass that makes a smaller
// picture filters down; one that makes a larger picture filters up, and the last up pass of a
// large blur mixes with the blur's input in slot 5.
void ShadePyramid(const StageBindings& bindings, const Span& span, Float4* out) {
  const EffectInput input(bindings);
  if (!input.Valid()) {
    std::fill(out, out + (span.x1 - span.x0), Float4{});
    return;
  }
  const EffectConstants& k = input.Constants();
  const float sigma = k.effectParams0[0];
  const bool clear = k.effectParams0[2] >= 0.5f;
  const float threshold = k.effectParams0[3] - 1.0f;
  const float targetWidth = span.steps[0] > 0.0f ? 1.0f / span.steps[0] : input.Width();
  const bool up = targetWidth > input.Width();
  const soft::ShaderResourceView* mixWith = bindings.Texture(kSlotFrameBlend);
  const bool mixing =
      up && mixWith != nullptr && k.effectFrameBlendWeight <= 0.0f && k.effectMix < 1.0f;
  const float reach = std::max(sigma, up ? 0.5f : 1.0f);
  ForEachPixel(span, out, [&](float u, float v, std::int32_t, std::int32_t) {
    const float x = u * input.Width();
    const float y = v * input.Height();
    Float4 sum;
    float total = 0.0f;
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        const float dx = static_cast<float>(i) * reach;
        const float dy = static_cast<float>(j) * reach;
        const float w =
            sigma > 0.0f ? std::exp(-(dx * dx + dy * dy) / (2.0f * sigma * sigma)) : 1.0f;
        const float su = (x + dx) / input.Width();
        const float sv = (y + dy) / input.Height();
        sum = Added(sum, Scaled(clear ? input.AtOrClear(su, sv) : input.At(su, sv), w));
        total += w;
      }
    }
    Float4 c = Scaled(sum, 1.0f / total);
    if (threshold >= 0.0f) {
      const float y0 = Luma(c);
      const float keep = y0 > 1e-6f ? std::max(y0 - threshold, 0.0f) / y0 : 0.0f;
      c = {c.r * keep, c.g * keep, c.b * keep, c.a * keep};
    }
    if (mixing) c = Lerp(soft::Sample(*mixWith, bindings.Sampler(0), u, v), c, k.effectMix);
    return c;
  });
}

// --- layers and present ------------------------------------------------------------------

float SignedBoxDistance(float px, float py, float halfW, float halfH, float radius) {
  const float r = std::min({radius, halfW, halfH});
  const float qx = std::abs(px) - halfW + r;
  const float qy = std::abs(py) - halfH + r;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float Wrap(float t, std::uint32_t mode, bool& visible) {
  switch (mode) {
    case 1: {
      const float m = std::fmod(std::fmod(t, 2.0f) + 2.0f, 2.0f);
      return m > 1.0f ? 2.0f - m : m;
    }
    case 2:
      return Clamp01(t);
    case 3:
      if (t < 0.0f || t > 1.0f) visible = false;
      return Clamp01(t);
    default:
      return t - std::floor(t);
  }
}

Float4 Cubic(const soft::ShaderResourceView& view, float u, float v, std::uint32_t mip) {
  const float w = static_cast<float>(soft::ViewWidth(view, mip));
  const float h = static_cast<float>(soft::ViewHeight(view, mip));
  const float x = u * w - 0.5f;
  const float y = v * h - 0.5f;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const float tx = x - fx;
  const float ty = y - fy;
  const auto weights = [](float t, float out[4]) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    out[0] = -0.5f * t3 + t2 - 0.5f * t;
    out[1] = 1.5f * t3 - 2.5f * t2 + 1.0f;
    out[2] = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    out[3] = 0.5f * t3 - 0.5f * t2;
  };
  float wx[4];
  float wy[4];
  weights(tx, wx);
  weights(ty, wy);
  Float4 sum;
  const auto clampTo = [](float value, float limit) {
    return static_cast<std::int32_t>(std::clamp(value, 0.0f, limit - 1.0f));
  };
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const Float4 texel = soft::LoadTexel(view, clampTo(fx + static_cast<float>(i - 1), w),
                                           clampTo(fy + static_cast<float>(j - 1), h), mip);
      sum = Added(sum, Scaled(texel, wx[i] * wy[j]));
    }
  }
  sum.a = Clamp01(sum.a);
  sum.r = std::max(sum.r, 0.0f);
  sum.g = std::max(sum.g, 0.0f);
  sum.b = std::max(sum.b, 0.0f);
  return sum;
}

// A reveal: how much of the layer shows at a place of its area (u, v in 0..1).
float Reveal(const LayerConstants& k, float u, float v) {
  const float p = k.revealProgress;
  const float soft = std::max(k.revealParams[3], 0.02f);
  switch (k.revealMode % 8) {
    case 1:
      return Smoothstep(u - soft, u, p * (1.0f + soft));
    case 2:
      return Smoothstep(v - soft, v, p * (1.0f + soft));
    case 3:
      return 1.0f - Smoothstep(p * 0.75f - soft, p * 0.75f, std::hypot(u - 0.5f, v - 0.5f));
    case 4:
      return Smoothstep((1.0f - u) - soft, 1.0f - u, p * (1.0f + soft));
    case 5:
      return Smoothstep((1.0f - v) - soft, 1.0f - v, p * (1.0f + soft));
    default:
      return Clamp01(p);
  }
}

Float4 ToGamma(const Float4& c) {
  const Rgb s = Unpremultiplied(c);
  return Premultiplied({LinearToSrgb(s.r), LinearToSrgb(s.g), LinearToSrgb(s.b)}, c.a);
}
Float4 FromGamma(const Float4& c) {
  const Rgb s = Unpremultiplied(c);
  return Premultiplied({SrgbToLinear(s.r), SrgbToLinear(s.g), SrgbToLinear(s.b)}, c.a);
}

// Per-thread room for a row's filtered reads: coordinates and pixel of each covered pixel, and
// the colours read.
struct RowSamples {
  std::vector<float> u;
  std::vector<float> v;
  std::vector<std::int32_t> pixel;
  std::vector<Float4> color;
  std::vector<Float4> texels;   // of a row read texel for texel
  std::vector<float> coverage;  // of each pixel of a filtered row
  void Reserve(std::size_t count) {
    if (u.size() >= count) return;
    coverage.resize(count);
    u.resize(count);
    v.resize(count);
    pixel.resize(count);
    color.resize(count);
    texels.resize(count);
  }
};

RowSamples& LayerRowSamples() {
  thread_local RowSamples samples;
  return samples;
}

// A row of a layer whose source is its own picture shown texel for texel: each covered pixel
// takes the texel its centre falls in (clamped to the picture, as the sampler clamps), decoded
// as the decode pass decodes it. Each pixel's coverage is left in `samples.u` for the blend.
template <typename PlaceOf, typename CoverageOf>
void ReadRowOneToOne(const LayerConstants& k, const soft::ShaderResourceView& source,
                     const Span& span, const PlaceOf& placeOf, const CoverageOf& coverageOf,
                     RowSamples& samples) {
  const auto width = static_cast<std::int32_t>(soft::ViewWidth(source));
  const auto height = static_cast<std::int32_t>(soft::ViewHeight(source));
  const auto texel = [](float at, std::int32_t size) {
    return static_cast<std::int32_t>(
        std::clamp(std::floor(at), 0.0f, static_cast<float>(size - 1)));
  };
  std::int32_t first = width;
  std::int32_t last = -1;
  std::int32_t row = 0;
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    const auto i = static_cast<std::size_t>(x - span.x0);
    const auto place = placeOf(x);
    samples.u[i] = coverageOf(place);
    samples.pixel[i] = -1;
    if (!(samples.u[i] > 0.0f)) continue;
    const std::int32_t column = texel(place.sx, width);
    samples.pixel[i] = column;
    first = std::min(first, column);
    last = std::max(last, column);
    row = texel(place.sy, height);
  }
  if (last < first) return;
  const auto count = static_cast<std::uint32_t>(last - first + 1);
  if (samples.texels.size() < count) samples.texels.resize(count);
  DecodeSourceRow(source, first, count, row,
                  {k.sourcePremultiplied != 0, k.sourceTransfer, k.sourcePrimaries},
                  samples.texels.data());
  for (std::size_t i = 0; i < static_cast<std::size_t>(span.x1 - span.x0); ++i) {
    if (samples.pixel[i] >= 0)
      samples.color[i] = samples.texels[static_cast<std::size_t>(samples.pixel[i] - first)];
  }
}

std::vector<std::uint16_t>& PresentedRow() {
  thread_local std::vector<std::uint16_t> row;
  return row;
}

// The composite's row in the output's encoding, straight colour dithered and premultiplied again.
void PresentRow(const LayerConstants* k, const Span& span, Float4* out) {
  if (k == nullptr) return;
  const PresentEncoding encoding{k->outputTransfer, k->outputPrimaries, SeedBits(k->ditherSeed),
                                 k->ditherScale};
  EncodeRowForPresent(encoding, span.y, span.x0, static_cast<std::uint32_t>(span.x1 - span.x0),
                      out);
}

// A layer pass that presents hands on its row as the present pass would read it from a
// half-float surface.
void PresentLayerRow(const LayerConstants& k, const Span& span, Float4* out) {
  if (k.uvPadding[kLayerFlagPresents] < 0.5f) return;
  const auto count = static_cast<std::uint32_t>(span.x1 - span.x0);
  std::vector<std::uint16_t>& half = PresentedRow();
  half.resize(static_cast<std::size_t>(count) * 4);
  soft::StoreRow(soft::Format::R16G16B16A16Float, out, count, half.data());
  soft::LoadRow(soft::Format::R16G16B16A16Float, half.data(), count, out);
  PresentRow(&k, span, out);
}

void ShadeLayer(const StageBindings& bindings, const Span& span, Float4* out) {
  const LayerConstants* constants = bindings.Block<LayerConstants>(kBlockLayer);
  const soft::ShaderResourceView* previous = bindings.Texture(kSlotPrevious);
  const soft::ShaderResourceView* source = bindings.Texture(kSlotSource);
  const soft::ShaderResourceView* mask = bindings.Texture(kSlotMask);
  const soft::SamplerState* sampler = bindings.Sampler(0);
  const std::int32_t count = span.x1 - span.x0;
  if (constants == nullptr) {
    std::fill(out, out + count, Float4{});
    return;
  }
  const LayerConstants& k = *constants;
  if (previous != nullptr) {
    soft::LoadTexelRow(*previous, span.x0, span.x1, span.y, out);
  } else if (k.revealPadding[kLayerFlagClearedBelow] >= 0.5f) {
    std::fill(out, out + count, Float4{0.0f, 0.0f, 0.0f, k.revealPadding[kLayerClearedAlpha]});
  } else {
    std::fill(out, out + count, Float4{});
  }
  const LayerPlacement placement(k);
  const float width = placement.width;
  const float height = placement.height;
  const float left = placement.left;
  const float top = placement.top;
  const float right = placement.right;
  const float bottom = placement.bottom;
  const float scaleX = placement.scaleX;
  const float scaleY = placement.scaleY;
  const bool hasMask = mask != nullptr && k.uvPadding[kLayerFlagMask] >= 0.5f;
  const bool maskIsAlpha = hasMask && soft::BytesPerTexel(mask->format) >= 4;
  Float4 solid;
  if (k.solidLayer != 0 || source == nullptr) {
    const Rgb color = DecodeColor({k.solidColor[0], k.solidColor[1], k.solidColor[2]},
                                  k.sourceTransfer, k.sourcePrimaries);
    solid = Premultiplied(color, Clamp01(k.solidAlpha));
  }
  const Float4 background = {k.backgroundColor[0], k.backgroundColor[1], k.backgroundColor[2],
                             k.backgroundAlpha};
  const float py = static_cast<float>(span.y) + 0.5f;
  const auto placeOf = [&](std::int32_t x) { return placement.At(x, py); };
  // Plain filtered reads of the layer's picture are made for the whole row at once, for the
  // covered pixels only, from the same coordinates the loop below computes.
  const bool rowSampled = source != nullptr && k.solidLayer == 0 && k.uvEnabled == 0 &&
                          k.borderEnabled == 0 && k.sampleKernel != 2 && k.sampleKernel != 3;
  const auto coverageOf = LayerPlacement::CoverageOf;
  RowSamples& samples = LayerRowSamples();
  const bool oneToOne = rowSampled && k.uvPadding[kLayerFlagOneToOne] >= 0.5f;
  const bool opacityOnly = !hasMask && k.revealMode == 0 && !(background.a > 0.0f) &&
                           (k.blendMode == 0 || k.blendMode > 13) && k.blendInGamma == 0;
  if (oneToOne && opacityOnly) {
    // Placed once for the row.
    OverPlainLayerRow(*source, PackPlainLayerConstants(k), span, out);
    PresentLayerRow(k, span, out);
    return;
  }
  if (oneToOne) {
    samples.Reserve(static_cast<std::size_t>(count));
    ReadRowOneToOne(k, *source, span, placeOf, coverageOf, samples);
  } else if (rowSampled) {
    samples.Reserve(static_cast<std::size_t>(count));
    const std::uint32_t covered =
        PlaceLayerRow(placement, span, samples.coverage.data(), samples.u.data(), samples.v.data(),
                      samples.pixel.data());
    soft::SampleRow(*source, sampler, samples.u.data(), samples.v.data(), covered,
                    k.sampleKernel == 1 ? k.sampleMip : 0.0f, samples.color.data());
    // Spread back so that each covered pixel finds its read at its own place.
    for (std::uint32_t i = covered; i-- > 0;)
      samples.color[static_cast<std::size_t>(samples.pixel[i])] = samples.color[i];
  }
  // A picture read a row at a time with nothing but opacity over the frame: the loop below
  // without the steps that would do nothing, in the same operations.
  const bool plainOver = rowSampled && opacityOnly;
  if (plainOver) {
    OverCoveredRow(samples.color.data(), oneToOne ? samples.u.data() : samples.coverage.data(),
                   k.opacity, static_cast<std::uint32_t>(count), out);
  }
  for (std::int32_t x = span.x0; !plainOver && x < span.x1; ++x) {
    const auto [sx, sy, edgeX, edgeY] = placeOf(x);
    float coverage = Clamp01(std::min(edgeX, edgeY) + 0.5f);
    Float4 shadowLayer;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float halfW = 0.0f;
    float halfH = 0.0f;
    if (k.borderEnabled != 0) {
      centreX = ((sx - (left + right) * 0.5f)) * scaleX;
      centreY = ((sy - (top + bottom) * 0.5f)) * scaleY;
      halfW = (right - left) * 0.5f * scaleX;
      halfH = (bottom - top) * 0.5f * scaleY;
      const float distance = SignedBoxDistance(centreX, centreY, halfW, halfH, k.borderRadius);
      coverage = Clamp01(0.5f - distance);
      if (k.borderShadowOpacity > 0.0f) {
        const float spread = k.borderShadowSpread;
        const float blur = std::max(k.borderShadowBlur, 0.5f);
        const float shadowDistance =
            SignedBoxDistance(centreX - k.borderShadowOffset[0], centreY - k.borderShadowOffset[1],
                              halfW + spread, halfH + spread, k.borderRadius + spread);
        float shade = k.borderShadowInside != 0
                          ? Smoothstep(-blur, 0.0f, shadowDistance) * coverage
                          : 1.0f - Smoothstep(-blur * 0.5f, blur * 0.5f, shadowDistance);
        shadowLayer = {0.0f, 0.0f, 0.0f, shade * k.borderShadowOpacity};
      }
    }
    Float4 color;
    if (coverage > 0.0f) {
      float u = sx / width;
      float v = sy / height;
      bool visible = true;
      if (k.uvEnabled != 0) {
        float tu = (u - 0.5f) * k.uvAspect;
        float tv = v - 0.5f;
        const float ts = k.uvRotationSinCos[0];
        const float tc = k.uvRotationSinCos[1];
        const float ru = tc * tu + ts * tv;
        const float rv = -ts * tu + tc * tv;
        tu = ru / std::max(std::abs(k.uvOffsetTile[2]), 1e-4f) / k.uvAspect + 0.5f -
             k.uvOffsetTile[0];
        tv = rv / std::max(std::abs(k.uvOffsetTile[3]), 1e-4f) + 0.5f - k.uvOffsetTile[1];
        u = Wrap(tu, k.uvWrap, visible);
        v = Wrap(tv, k.uvWrap, visible);
      }
      if (k.solidLayer != 0 || source == nullptr) {
        color = solid;
      } else if (rowSampled) {
        color = samples.color[static_cast<std::size_t>(x - span.x0)];
      } else if (visible) {
        switch (k.sampleKernel) {
          case 1:
            color = soft::Sample(*source, sampler, u, v, k.sampleMip);
            break;
          case 2:
            color = Cubic(
                *source, u, v,
                std::min(static_cast<std::uint32_t>(k.sampleMip), soft::ViewMipCount(*source) - 1));
            break;
          case 3:
            color =
                soft::LoadTexel(*source,
                                static_cast<std::int32_t>(
                                    std::floor(u * static_cast<float>(soft::ViewWidth(*source)))),
                                static_cast<std::int32_t>(
                                    std::floor(v * static_cast<float>(soft::ViewHeight(*source)))));
            break;
          default:
            color = soft::Sample(*source, sampler, u, v, 0.0f);
            break;
        }
      }
      if (background.a > 0.0f) color = Over(color, background);
      if (hasMask) {
        const Float4 m = soft::Sample(*mask, sampler, sx / width, sy / height);
        color = Scaled(color, Clamp01(maskIsAlpha ? m.a : m.r));
      }
      if (k.revealMode != 0) color = Scaled(color, Reveal(k, sx / width, sy / height));
      color = Scaled(color, coverage);
    }
    if (k.borderEnabled != 0 && k.borderThickness > 0.0f && k.borderOpacity > 0.0f) {
      const float distance = SignedBoxDistance(centreX, centreY, halfW, halfH, k.borderRadius);
      const float inner = k.borderOffset + (k.borderInset != 0 ? -k.borderThickness : 0.0f);
      const float outer = inner + k.borderThickness;
      const float feather = std::max(k.borderFeather, 0.01f);
      const float band =
          Smoothstep(inner - feather * 0.5f, inner + feather * 0.5f, distance) *
          (1.0f - Smoothstep(outer - feather * 0.5f, outer + feather * 0.5f, distance));
      const Float4 borderColor =
          Premultiplied(DecodeColor({k.borderColor[0], k.borderColor[1], k.borderColor[2]}, 0, 0),
                        band * k.borderOpacity);
      color = Over(borderColor, color);
    }
    if (shadowLayer.a > 0.0f)
      color = k.borderShadowInside != 0 ? Over(shadowLayer, color) : Over(color, shadowLayer);
    color = Scaled(color, k.opacity);
    Float4& below = out[x - span.x0];
    if (k.blendInGamma != 0) {
      below = FromGamma(BlendLayer(k.blendMode, ToGamma(below), ToGamma(color)));
    } else {
      below = BlendLayer(k.blendMode, below, color);
    }
  }
  PresentLayerRow(k, span, out);
}

void ShadePresent(const StageBindings& bindings, const Span& span, Float4* out) {
  const LayerConstants* k = bindings.Block<LayerConstants>(kBlockLayer);
  const soft::ShaderResourceView* composite = bindings.Texture(kSlotPrevious);
  if (composite != nullptr) {
    soft::LoadTexelRow(*composite, span.x0, span.x1, span.y, out);
  } else {
    std::fill(out, out + (span.x1 - span.x0), Float4{});
  }
  PresentRow(k, span, out);
}

bool ShadePresentInto(const StageBindings& bindings, const Span& span, soft::Format format,
                      void* texels) {
  const LayerConstants* k = bindings.Block<LayerConstants>(kBlockLayer);
  const soft::ShaderResourceView* composite = bindings.Texture(kSlotPrevious);
  // Where the encoding cannot write the texels, the row is left to the floats' path unread.
  if (k == nullptr || composite == nullptr || !soft::RowKernelsUseX86V3() ||
      (format != soft::Format::B8G8R8A8Unorm && format != soft::Format::R8G8B8A8Unorm)) {
    return false;
  }
  const auto count = static_cast<std::uint32_t>(span.x1 - span.x0);
  thread_local std::vector<Float4> row;
  if (row.size() < count) row.resize(count);
  soft::LoadTexelRow(*composite, span.x0, span.x1, span.y, row.data());
  const PresentEncoding encoding{k->outputTransfer, k->outputPrimaries, SeedBits(k->ditherSeed),
                                 k->ditherScale};
  return EncodeRowForPresentInto(encoding, span.y, span.x0, count, row.data(), format, texels);
}

// --- particles ---------------------------------------------------------------------------

// The particle area holds the particle layer's settings in their own order; the colour over
// life arrives as 16 evenly spaced entries, read back as a ramp of 16 linear stops in sRGB,
// which the simulation samples as the entries' straight blend.
rhv::project::ParticleSettings SettingsOf(const ParticleConstants& k) {
  rhv::project::ParticleSettings s;
  s.count = static_cast<std::int32_t>(k.particleMeta[0]);
  s.emitMode = static_cast<std::int32_t>(k.particleMeta[1]);
  s.emitter = static_cast<std::int32_t>(k.particleMeta[2]);
  s.shape = static_cast<std::int32_t>(k.particleMeta[3]);
  s.life = k.frameTimeLife[3];
  s.lifeVariation = k.lifeSeedAngles[0];
  s.seed = k.lifeSeedAngles[1];
  s.emitterX = k.emitterRect[0];
  s.emitterY = k.emitterRect[1];
  s.emitterWidth = k.emitterRect[2];
  s.emitterHeight = k.emitterRect[3];
  s.emitterAngle = k.lifeSeedAngles[2];
  s.direction = k.lifeSeedAngles[3];
  s.spread = k.launch[0];
  s.speed = k.launch[1];
  s.speedVariation = k.launch[2];
  s.radial = k.launch[3];
  const float* f[] = {k.forces0,     k.forces1,     k.appearance0,
                      k.appearance1, k.appearance2, k.appearance3};
  const auto value = [&](int i) { return static_cast<double>(f[i / 4][i % 4]); };
  s.gravity = value(0);
  s.gravityAngle = value(1);
  s.windX = value(2);
  s.windY = value(3);
  s.drag = value(4);
  s.turbulence = value(5);
  s.turbulenceScale = value(6);
  s.turbulenceSpeed = value(7);
  s.orbit = value(8);
  s.size = value(9);
  s.sizeVariation = value(10);
  s.grow = value(11);
  s.softness = value(12);
  s.aspect = value(13);
  s.rotation = value(14);
  s.spin = value(15);
  s.spinVariation = value(16);
  s.alignToMotion = value(17) >= 0.5;
  s.stretch = value(18);
  s.opacity = value(19);
  s.fadeIn = value(20);
  s.fadeOut = value(21);
  s.colorVariation = value(22);
  s.color = crl::color::GradientRamp{};
  s.color.space = crl::color::GradientSpace::Srgb;
  s.color.repeat = crl::color::GradientRepeat::Clamp;
  for (int i = 0; i < 16; ++i) {
    const double offset = i * 100.0 / 15.0;
    s.color.colorStops.push_back(
        {offset, k.colorRamp[i][0], k.colorRamp[i][1], k.colorRamp[i][2], 50.0, {}});
    s.color.opacityStops.push_back({offset, k.colorRamp[i][3] * 100.0, 50.0, {}});
  }
  return s;
}

// The settings of the block being drawn, made once per thread and block rather than per vertex.
const rhv::project::ParticleSettings& CachedSettingsOf(const ParticleConstants& k) {
  thread_local ParticleConstants cachedBlock{};
  thread_local rhv::project::ParticleSettings cached;
  thread_local bool filled = false;
  if (!filled || std::memcmp(&cachedBlock, &k, sizeof k) != 0) {
    cached = SettingsOf(k);
    std::memcpy(&cachedBlock, &k, sizeof k);
    filled = true;
  }
  return cached;
}

// The varyings of a particle quad: local u and v (the shape's unit square reaches +-1), the
// straight linear colour and alpha, the shape and its edge width.
soft::VertexOutput ParticleVertex(const soft::VertexInput& input, std::uint32_t vertexId,
                                  std::uint32_t instanceId) {
  soft::VertexOutput out;
  const ParticleConstants* k =
      input.bindings != nullptr ? input.bindings->Block<ParticleConstants>(0) : nullptr;
  if (k == nullptr) return out;
  const rhv::project::ParticleSettings& settings = CachedSettingsOf(*k);
  const float width = k->frameTimeLife[0];
  const float height = k->frameTimeLife[1];
  rhv::project::ParticleSprite p;
  if (!rhv::project::SimulateParticleSlot(settings, static_cast<std::int32_t>(instanceId),
                                          k->frameTimeLife[2], width, height, p)) {
    return out;  // a degenerate quad: nothing is drawn
  }
  static const float kCorners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {-1, 1}, {1, -1}, {1, 1}};
  const float cu = kCorners[vertexId % 6][0] * 1.05f;
  const float cv = kCorners[vertexId % 6][1] * 1.05f;
  const float rx = std::max(p.halfLength, 0.35f);
  const float ry = std::max(p.halfHeight, 0.35f);
  const float c = std::cos(p.angle);
  const float s = std::sin(p.angle);
  const float px = p.x + cu * rx * c - cv * ry * s;
  const float py = p.y + cu * rx * s + cv * ry * c;
  out.x = px / width * 2.0f - 1.0f;
  out.y = 1.0f - py / height * 2.0f;
  out.varyings[0] = cu;
  out.varyings[1] = cv;
  out.varyings[2] = SrgbToLinear(p.red);
  out.varyings[3] = SrgbToLinear(p.green);
  out.varyings[4] = SrgbToLinear(p.blue);
  out.varyings[5] = Clamp01(p.alpha);
  out.varyings[6] = static_cast<float>(settings.shape);
  out.varyings[7] = std::max(1.5f / std::max(1.0f, std::min(rx, ry)),
                             ParticleShapeEdge(settings.shape, settings.softness));
  return out;
}

void ShadeParticle(const StageBindings&, const Span& span, Float4* out) {
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    const float u = span.Varying(0, x);
    const float v = span.Varying(1, x);
    const float coverage = ParticleShapeCoverage(static_cast<std::int32_t>(span.varyings[6] + 0.5f),
                                                 u, v, span.varyings[7]);
    const float a = Clamp01(span.Varying(5, x)) * coverage;
    out[x - span.x0] = {span.Varying(2, x) * a, span.Varying(3, x) * a, span.Varying(4, x) * a, a};
  }
}

// --- the blobs ---------------------------------------------------------------------------

// The layer and present passes read the composite below at each pixel's own place, and the
// output LUT and colour passes read their input at each pixel's centre, through the sampler's
// blend of the texels around it.
const PixelKernel kLayerKernel{"compositor layer", ShadeLayer, 1u << kSlotPrevious};
const PixelKernel kPresentKernel{"compositor present", ShadePresent, 1u << kSlotPrevious,
                                 ShadePresentInto};
const PixelKernel kPlainLayersKernel{"compositor plain layers", ShadePlainLayers, 0,
                                     ShadePlainLayersInto};
const PixelKernel kGenericKernel{"compositor generic effect", ShadeEffect};
const PixelKernel kLookKernel{"compositor look", ShadeLook};
const PixelKernel kLutKernel{"compositor output lut", ShadeLut, 1u << kSlotSource};
const PixelKernel kOutputColorKernel{"compositor output color", ShadeOutputColor,
                                     1u << kSlotSource};
const PixelKernel kPyramidKernel{"compositor pyramid", ShadePyramid};
const PixelKernel kParticlePixelKernel{"compositor particle", ShadeParticle};
const VertexKernel kParticleVertexKernel{"compositor particle quad", false, 8, ParticleVertex};

constexpr std::array<std::uint32_t, 49> kVariantOrder = {
    100, 0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13, 16, 1000, 17,
    18,  19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,   34,
    35,  36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 14, 47, 48};

struct VariantTable {
  std::array<PixelKernel, 49> kernels;
  std::array<ShaderBlob, 49> blobs;
};

const VariantTable& Variants() {
  static const VariantTable table = [] {
    VariantTable t;
    for (std::size_t i = 0; i < kVariantOrder.size(); ++i) {
      t.kernels[i] = PixelKernel{"compositor effect variant", ShadeEffect};
      t.blobs[i] = ShaderBlob{&t.kernels[i], nullptr, 4096 + i * 64};
    }
    return t;
  }();
  return table;
}

}  // namespace

const std::array<std::uint32_t, 49>& EffectVariantOrder() {
  return kVariantOrder;
}

const ShaderBlob& CompositorShaders::FullScreenVertex() {
  static const ShaderBlob blob = soft::FullScreenVertexBlob(736);
  return blob;
}
const ShaderBlob& CompositorShaders::Layer() {
  static const ShaderBlob blob{&kLayerKernel, nullptr, 21480};
  return blob;
}
const ShaderBlob& CompositorShaders::PlainLayers() {
  static const ShaderBlob blob{&kPlainLayersKernel, nullptr, 14212};
  return blob;
}
const ShaderBlob& CompositorShaders::GenericEffect() {
  static const ShaderBlob blob{&kGenericKernel, nullptr, 96420};
  return blob;
}
const ShaderBlob& CompositorShaders::Present() {
  static const ShaderBlob blob{&kPresentKernel, nullptr, 6120};
  return blob;
}
const ShaderBlob& CompositorShaders::Look() {
  static const ShaderBlob blob{&kLookKernel, nullptr, 38744};
  return blob;
}
const ShaderBlob& CompositorShaders::Lut() {
  static const ShaderBlob blob{&kLutKernel, nullptr, 4348};
  return blob;
}
const ShaderBlob& CompositorShaders::OutputColor() {
  static const ShaderBlob blob{&kOutputColorKernel, nullptr, 7512};
  return blob;
}
const ShaderBlob& CompositorShaders::Pyramid() {
  static const ShaderBlob blob{&kPyramidKernel, nullptr, 5236};
  return blob;
}
const ShaderBlob& CompositorShaders::ParticleVertex() {
  static const ShaderBlob blob{nullptr, &kParticleVertexKernel, 9844};
  return blob;
}
const ShaderBlob& CompositorShaders::ParticlePixel() {
  static const ShaderBlob blob{&kParticlePixelKernel, nullptr, 3120};
  return blob;
}

const ShaderBlob* CompositorShaders::EffectVariant(std::uint32_t type) {
  for (std::size_t i = 0; i < kVariantOrder.size(); ++i) {
    if (kVariantOrder[i] == type) return &Variants().blobs[i];
  }
  return nullptr;
}

const std::array<std::uint8_t, 256 * 256 * 4>& FilmPicture() {
  static const auto* picture = [] {
    auto* bytes = new std::array<std::uint8_t, 256 * 256 * 4>();
    for (std::int32_t y = 0; y < 256; ++y) {
      for (std::int32_t x = 0; x < 256; ++x) {
        std::uint8_t* p = bytes->data() + (y * 256 + x) * 4;
        for (std::uint32_t channel = 0; channel < 3; ++channel) {
          p[channel] = static_cast<std::uint8_t>(Hash(x, y, 101 + channel) * 256.0f);
        }
        const float speck = Hash(x, y, 211);
        p[3] =
            speck > 0.996f ? static_cast<std::uint8_t>(64 + (speck - 0.996f) / 0.004f * 129.0f) : 0;
      }
    }
    return bytes;
  }();
  return *picture;
}

}  // namespace rhv::gfx
