#include "gpu/plates/visualization_kernels.h"

#include <algorithm>
#include <cmath>

#include "gpu/plates/visualization_plate_painter.h"
#include "gpu/software/clamp.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;
using soft::Float4;

constexpr float kPi = 3.14159265358979f;

using crl::gpu::soft::Clamp01;

float Smooth(float e0, float e1, float x) {
  if (e0 == e1) return x < e0 ? 0.0f : 1.0f;
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

soft::VertexOutput QuadVertex(const soft::VertexInput&, std::uint32_t vertexId, std::uint32_t) {
  static const float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
  const float u = kCorners[vertexId % 6][0];
  const float v = kCorners[vertexId % 6][1];
  soft::VertexOutput out;
  out.x = u * 2.0f - 1.0f;
  out.y = 1.0f - v * 2.0f;
  out.varyings[0] = u;
  out.varyings[1] = v;
  return out;
}

// The audio data texture by texel address.
struct Audio {
  const soft::ShaderResourceView* view;
  Float4 At(std::uint32_t row, std::uint32_t column) const {
    return view != nullptr ? soft::LoadTexel(*view, static_cast<std::int32_t>(column),
                                             static_cast<std::int32_t>(row))
                           : Float4{};
  }
  float Band(std::uint32_t band) const { return At(0, band).r; }
  float History(std::uint32_t row, std::uint32_t band) const { return At(1 + row, band).r; }
  Float4 Wave(std::uint32_t column) const { return At(129 + column / 128, column % 128); }
  Float4 Palette(float t) const {
    const auto e = static_cast<std::uint32_t>(std::clamp(t, 0.0f, 1.0f) * 255.0f + 0.5f);
    return At(161 + e / 128, e % 128);
  }
};

// Every style is one of a few drawing families, varied by the style number and the settings:
// bars, mirrored bars, waveform, radial, terrain of past spectra, dots and rings.
Float4 Paint(const VisualizationConstants& k, const Audio& audio, float u, float v) {
  const int style = static_cast<int>(k.frame[3]);
  const std::uint32_t bands = std::max<std::uint32_t>(static_cast<std::uint32_t>(k.counts[0]), 1);
  const float intensity = std::max(k.tuning[0], 0.0f);
  const float pulse = k.beat[0];
  const float fill = Clamp01(k.shape[0]);
  const float glow = Clamp01(k.shape[3]);
  float coverage = 0.0f;
  float along = 0.0f;
  switch (style % 7) {
    case 0:
    case 1: {  // bars, from the bottom or mirrored about the middle
      const float x = u * static_cast<float>(bands);
      const auto band = std::min(static_cast<std::uint32_t>(x), bands - 1);
      const float level = Clamp01(audio.Band(band) * intensity * (1.0f + 0.3f * pulse));
      const float within = x - std::floor(x);
      // A bar covers the fill's share of its cell, with soft sides.
      const float bar =
          Smooth(0.0f, 0.05f, within) * (1.0f - Smooth(std::max(fill - 0.05f, 0.0f), fill, within));
      const float height = style % 7 == 1 ? std::abs(v - 0.5f) * 2.0f : 1.0f - v;
      coverage = bar * (height <= level ? 1.0f : glow * std::exp(-(height - level) * 20.0f));
      along = static_cast<float>(band) / static_cast<float>(bands);
      break;
    }
    case 2: {  // waveform
      const std::uint32_t columns = static_cast<std::uint32_t>(k.counts[2]);
      if (columns == 0) break;
      const auto column =
          std::min(static_cast<std::uint32_t>(u * static_cast<float>(columns)), columns - 1);
      const Float4 wave = audio.Wave(column);
      const float y = 1.0f - v * 2.0f;
      const float low = wave.r * intensity;
      const float high = wave.g * intensity;
      coverage = y >= low && y <= high
                     ? 1.0f
                     : glow * std::exp(-std::min(std::abs(y - low), std::abs(y - high)) * 30.0f);
      along = u;
      break;
    }
    case 3: {  // radial
      const float aspect = k.frame[0] / std::max(k.frame[1], 1.0f);
      const float x = (u - 0.5f) * aspect;
      const float y = v - 0.5f;
      const float angle = std::atan2(y, x) / (2.0f * kPi) + 0.5f;
      const auto band =
          std::min(static_cast<std::uint32_t>(angle * static_cast<float>(bands)), bands - 1);
      const float inner = Clamp01(k.shape[1]) * 0.4f;
      const float level = Clamp01(audio.Band(band) * intensity) * 0.4f;
      const float r = std::hypot(x, y);
      coverage = r >= inner && r <= inner + level + pulse * 0.02f ? 1.0f : 0.0f;
      along = angle;
      break;
    }
    case 4: {  // terrain of past spectra
      const std::uint32_t rows = static_cast<std::uint32_t>(k.counts[1]);
      const auto band =
          std::min(static_cast<std::uint32_t>(u * static_cast<float>(bands)), bands - 1);
      float best = 0.0f;
      for (std::uint32_t r = 0; r < rows; ++r) {
        const float base =
            1.0f - static_cast<float>(r) / static_cast<float>(std::max(rows, 1u)) * 0.8f;
        const float top = base - Clamp01(audio.History(r, band) * intensity) * 0.2f;
        if (v >= top && v <= base)
          best = std::max(best, 1.0f - static_cast<float>(r) / static_cast<float>(rows));
      }
      if (rows == 0 && 1.0f - v <= Clamp01(audio.Band(band) * intensity)) best = 1.0f;
      coverage = best;
      along = u;
      break;
    }
    case 5: {  // dots
      const float cells = static_cast<float>(bands);
      const float x = u * cells;
      const auto band = std::min(static_cast<std::uint32_t>(x), bands - 1);
      const float level = Clamp01(audio.Band(band) * intensity);
      const float cy = 1.0f - level;
      const float d = std::hypot((x - std::floor(x) - 0.5f) / cells, (v - cy) * 0.5f);
      coverage = 1.0f - Smooth(0.01f + 0.02f * Clamp01(k.shape[2]),
                               0.015f + 0.02f * Clamp01(k.shape[2]), d);
      along = static_cast<float>(band) / cells;
      break;
    }
    default: {  // rings on the beat
      const float r = std::hypot(u - 0.5f, v - 0.5f);
      const float level = Clamp01(k.levels[0] * intensity);
      const float ring = std::abs(std::fmod(r * 8.0f - k.motion[0], 1.0f));
      coverage = (1.0f - Smooth(0.0f, 0.08f + 0.1f * level, ring)) * (0.3f + 0.7f * pulse);
      along = r * 2.0f;
      break;
    }
  }
  const Float4 color = audio.Palette(k.counts[3] != 0.0f ? 1.0f - along : along);
  const float alpha = Clamp01(coverage * color.a);
  return {Clamp01(color.r) * alpha, Clamp01(color.g) * alpha, Clamp01(color.b) * alpha, alpha};
}

void ShadePlate(const soft::StageBindings& bindings, const soft::Span& span, Float4* out) {
  const VisualizationConstants* k = bindings.Block<VisualizationConstants>(0);
  const Audio audio{bindings.Texture(0)};
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    out[x - span.x0] =
        k != nullptr ? Paint(*k, audio, span.Varying(0, x), span.Varying(1, x)) : Float4{};
  }
}

const soft::VertexKernel kQuad{"visualization quad", false, 2, QuadVertex};
const soft::PixelKernel kPlate{"visualization plate", ShadePlate};

}  // namespace

const soft::ShaderBlob& VisualizationVertexBlob() {
  static const soft::ShaderBlob blob{nullptr, &kQuad, 776};
  return blob;
}

const soft::ShaderBlob& VisualizationPixelBlob() {
  static const soft::ShaderBlob blob{&kPlate, nullptr, 308328};
  return blob;
}

}  // namespace rhv::gfx
