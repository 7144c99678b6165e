#include "gpu/particles/particle_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace rhv::gfx {
namespace {

constexpr std::int32_t kBufferParticles = 4000;

float Smooth(float a, float b, float x) {
  if (a >= b) return x < b ? 0.0f : 1.0f;
  float t = (x - a) / (b - a);
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return t * t * (3.0f - 2.0f * t);
}

std::uint8_t ToByte(float value) {
  const float scaled = 0.5f + 255.0f * value;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

float ParticleShapeEdge(std::int32_t shape, double softness) {
  float t = static_cast<float>(softness / 100.0);
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  if (shape == 0) return 0.95f * t + 0.05f;
  if (shape == 5) return 0.7f * t + 0.05f;
  return 0.35f * t;
}

float ParticleShapeCoverage(std::int32_t shape, float u, float v, float e) {
  const float r = std::sqrt(u * u + v * v);
  switch (shape) {
    case 0:
    case 1:
      return 1.0f - Smooth(1.0f - e, 1.0f, r);
    case 2: {
      const float h = 1.0f - std::max(1.6f * e, 0.08f) - 0.14f;
      return (1.0f - Smooth(1.0f - e, 1.0f, r)) * Smooth(h - e, h, r);
    }
    case 3:
      return (1.0f - Smooth(1.0f - e, 1.0f, std::abs(u))) *
             (1.0f - Smooth(1.0f - e, 1.0f, std::abs(v)));
    case 4: {
      if (r <= 0.0001f) return 1.0f;
      const float h = 0.6f * std::sqrt(0.5f * std::cos(5.0f * std::atan2(v, u)) + 0.5f) + 0.4f;
      return 1.0f - Smooth(h - e, h, r);
    }
    case 5: {
      const float along = std::max(std::abs(u) - 0.7f, 0.0f) / 0.3f;
      return 1.0f - Smooth(1.0f - e, 1.0f, std::sqrt(along * along + v * v));
    }
    default:
      return 0.0f;
  }
}

void RasterizeParticles(ParticleRasterScratch& scratch,
                        const rhv::project::ParticleSettings& settings,
                        double time, bool additive, std::uint8_t* destination, std::int32_t width,
                        std::int32_t height) {
  if (destination == nullptr || width < 1 || height < 1) return;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::memset(destination, 0, pixels * 4);
  scratch.accumulation.resize(pixels * 4, 0.0f);
  scratch.buffer.resize(kBufferParticles);

  const std::int32_t count =
      settings.Simulate(time, static_cast<double>(width), static_cast<double>(height),
                        scratch.buffer.data(), kBufferParticles);
  scratch.live.assign(scratch.buffer.begin(), scratch.buffer.begin() + std::max(count, 0));

  scratch.spans.clear();
  scratch.rowFirst.assign(static_cast<std::size_t>(height), width);
  scratch.rowLast.assign(static_cast<std::size_t>(height), -1);
  for (std::size_t k = 0; k < scratch.live.size(); ++k) {
    const rhv::project::ParticleSprite& p = scratch.live[k];
    const float rx = std::max(p.halfLength, 0.35f);
    const float ry = std::max(p.halfHeight, 0.35f);
    const float c = std::cos(p.angle);
    const float s = std::sin(p.angle);
    const float ex = std::abs(rx * c) + std::abs(ry * s);
    const float ey = std::abs(ry * c) + std::abs(rx * s);
    const auto clampIndex = [](float value) {
      return static_cast<std::int32_t>(std::clamp(value, -2.0e9f, 2.0e9f));
    };
    const std::int32_t firstColumn = std::max(clampIndex(std::floor(p.x - ex)), 0);
    const std::int32_t lastColumn = std::min(clampIndex(std::ceil(p.x + ex)), width - 1);
    const std::int32_t firstRow = std::max(clampIndex(std::floor(p.y - ey)), 0);
    const std::int32_t lastRow = std::min(clampIndex(std::ceil(p.y + ey)), height - 1);
    if (firstColumn > lastColumn || firstRow > lastRow) continue;
    for (std::int32_t row = firstRow; row <= lastRow; ++row) {
      auto& first = scratch.rowFirst[static_cast<std::size_t>(row)];
      auto& last = scratch.rowLast[static_cast<std::size_t>(row)];
      first = std::min(first, firstColumn);
      last = std::max(last, lastColumn);
    }
    scratch.spans.push_back(
        {static_cast<std::int32_t>(k), firstColumn, lastColumn, firstRow, lastRow, rx, ry, c, s});
  }

  for (std::int32_t row = 0; row < height; ++row) {
    const std::int32_t first = scratch.rowFirst[static_cast<std::size_t>(row)];
    const std::int32_t last = scratch.rowLast[static_cast<std::size_t>(row)];
    if (last < first) continue;
    float* values = scratch.accumulation.data() +
                    (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(first)) *
                        4;
    std::fill(values, values + static_cast<std::size_t>(last - first + 1) * 4, 0.0f);
  }

  const float edge = ParticleShapeEdge(settings.shape, settings.softness);
  for (const ParticleRasterScratch::Span& span : scratch.spans) {
    const rhv::project::ParticleSprite& p = scratch.live[static_cast<std::size_t>(span.particle)];
    const float e = std::max(1.5f / std::max(1.0f, std::min(span.radiusX, span.radiusY)), edge);
    for (std::int32_t i = span.firstRow; i <= span.lastRow; ++i) {
      for (std::int32_t j = span.firstColumn; j <= span.lastColumn; ++j) {
        const float dx = static_cast<float>(j) + 0.5f - p.x;
        const float dy = static_cast<float>(i) + 0.5f - p.y;
        const float u = (span.cosine * dx + span.sine * dy) / span.radiusX;
        const float v = (span.cosine * dy - span.sine * dx) / span.radiusY;
        if (!(std::abs(u) <= 1.05f) || !(std::abs(v) <= 1.05f)) continue;
        const float z = ParticleShapeCoverage(settings.shape, u, v, e);
        if (!(z > 0.0015f)) continue;
        const float f = z * p.alpha;
        if (!(f > 0.0015f)) continue;
        float* px = scratch.accumulation.data() +
                    (static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(j)) *
                        4;
        if (additive) {
          px[0] += f * p.red;
          px[1] += f * p.green;
          px[2] += f * p.blue;
          px[3] += f;
        } else {
          const float keep = 1.0f - f;
          px[0] = px[0] * keep + f * p.red;
          px[1] = px[1] * keep + f * p.green;
          px[2] = px[2] * keep + f * p.blue;
          px[3] = px[3] * keep + f;
        }
      }
    }
  }

  for (std::int32_t row = 0; row < height; ++row) {
    const std::int32_t first = scratch.rowFirst[static_cast<std::size_t>(row)];
    const std::int32_t last = scratch.rowLast[static_cast<std::size_t>(row)];
    for (std::int32_t column = first; column <= last; ++column) {
      const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(column);
      const float* px = scratch.accumulation.data() + index * 4;
      const float a = std::min(px[3], 1.0f);
      std::uint8_t* out = destination + index * 4;
      out[0] = ToByte(std::min(a, px[2]));
      out[1] = ToByte(std::min(a, px[1]));
      out[2] = ToByte(std::min(a, px[0]));
      out[3] = ToByte(a);
    }
  }
}

void PrepareParticlePreviewSettings(rhv::project::ParticleSettings& destination,
                                    rhv::project::ParticleSettings&& source, std::int32_t height) {
  if (height > 0) source.size = std::max(source.size, 220.0 / static_cast<double>(height));
  destination = std::move(source);
}

}  // namespace rhv::gfx
