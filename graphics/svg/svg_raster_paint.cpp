#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "graphics/svg/svg_raster_state.h"

namespace rhv::media {

namespace {

std::int32_t Div255(std::int32_t v) { return ((v + 1) * 257) >> 16; }

// ⌊clamp(u, 0, 1) × 256⌋ with NaN taken as 0.
std::int32_t UnitTo256(float u) {
  if (!(u > 0.0f)) return 0;
  return static_cast<std::int32_t>(std::min(u, 1.0f) * 256.0f);
}

std::uint32_t ApplyOpacity(std::uint32_t color, float opacity) {
  const std::uint32_t alpha = (((color >> 24) & 0xff) * static_cast<std::uint32_t>(UnitTo256(opacity))) >> 8;
  return (color & 0x00ffffffu) | (alpha << 24);
}

std::uint32_t LerpColor(std::uint32_t c0, std::uint32_t c1, float u) {
  const std::uint32_t iu = static_cast<std::uint32_t>(UnitTo256(u));
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t a = (c0 >> shift) & 0xff;
    const std::uint32_t b = (c1 >> shift) & 0xff;
    result |= (((a * (256 - iu) + b * iu) >> 8) & 0xff) << shift;
  }
  return result;
}

float ClampUnit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

int StopIndex(float offset) { return static_cast<int>(ClampUnit(offset) * 255.0f); }

inline void BlendPixel(std::uint8_t* dst, std::uint32_t color, std::int32_t cover) {
  // Uncovered pixels keep their value and opaque full cover replaces it, exactly as the blend
  // below would compute them.
  if (cover == 0) return;
  if (cover == 255 && (color >> 24) == 255) {
    dst[0] = static_cast<std::uint8_t>(color);
    dst[1] = static_cast<std::uint8_t>(color >> 8);
    dst[2] = static_cast<std::uint8_t>(color >> 16);
    dst[3] = 255;
    return;
  }
  const std::int32_t cr = static_cast<std::int32_t>(color & 0xff);
  const std::int32_t cg = static_cast<std::int32_t>((color >> 8) & 0xff);
  const std::int32_t cb = static_cast<std::int32_t>((color >> 16) & 0xff);
  const std::int32_t ca = static_cast<std::int32_t>((color >> 24) & 0xff);
  const std::int32_t a = Div255(cover * ca);
  const std::int32_t ia = 255 - a;
  dst[0] = static_cast<std::uint8_t>(Div255(cr * a) + Div255(ia * dst[0]));
  dst[1] = static_cast<std::uint8_t>(Div255(cg * a) + Div255(ia * dst[1]));
  dst[2] = static_cast<std::uint8_t>(Div255(cb * a) + Div255(ia * dst[2]));
  dst[3] = static_cast<std::uint8_t>(a + Div255(ia * dst[3]));
}

// ⌊clamp(g × 255, 0, 255)⌋, NaN giving 0.
std::size_t GradientIndex(float g) {
  const float v = g * 255.0f;
  if (!(v > 0.0f)) return 0;
  return static_cast<std::size_t>(std::min(v, 255.0f));
}

// Per alpha and premultiplied value, so that finishing a picture divides nothing.
using AlphaTable = std::array<std::array<std::uint8_t, 256>, 256>;

// min(255, v × 255 ÷ a): the straight value.
const AlphaTable& Unpremultiply() {
  static const AlphaTable table = [] {
    AlphaTable t{};
    for (int a = 1; a < 256; ++a) {
      for (int v = 0; v < 256; ++v) {
        t[static_cast<std::size_t>(a)][static_cast<std::size_t>(v)] =
            static_cast<std::uint8_t>(std::min(v * 255 / a, 255));
      }
    }
    return t;
  }();
  return table;
}

// (a × straight + 127) ÷ 255: the straight value premultiplied again, as frames want it.
const AlphaTable& Repremultiply() {
  static const AlphaTable table = [] {
    const AlphaTable& straight = Unpremultiply();
    AlphaTable t{};
    for (int a = 1; a < 256; ++a) {
      for (int v = 0; v < 256; ++v) {
        const int s = straight[static_cast<std::size_t>(a)][static_cast<std::size_t>(v)];
        t[static_cast<std::size_t>(a)][static_cast<std::size_t>(v)] =
            static_cast<std::uint8_t>((a * s + 127) / 255);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

void BuildSvgPaintTable(const SvgPaint& paint, float opacity, SvgPaintTable& table) {
  table.type = paint.type;
  if (paint.type == kSvgPaintColor) {
    table.colors[0] = ApplyOpacity(paint.color, opacity);
    return;
  }
  if (paint.gradient == nullptr) {
    table.type = kSvgPaintNone;
    return;
  }
  const SvgGradient& gradient = *paint.gradient;
  table.transform = gradient.transform;
  const std::vector<SvgGradientStop>& stops = gradient.stops;
  if (stops.empty()) {
    table.colors.fill(0);
    return;
  }
  if (stops.size() == 1) {
    table.colors.fill(ApplyOpacity(stops[0].color, opacity));
    return;
  }
  const std::uint32_t first = ApplyOpacity(stops[0].color, opacity);
  for (int i = 0; i < StopIndex(stops[0].offset); ++i) table.colors[static_cast<std::size_t>(i)] = first;
  int ib = 0;
  std::uint32_t cb = 0;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const std::uint32_t ca = ApplyOpacity(stops[i].color, opacity);
    cb = ApplyOpacity(stops[i + 1].color, opacity);
    const int ia = StopIndex(stops[i].offset);
    ib = StopIndex(stops[i + 1].offset);
    const int count = ib - ia;
    if (count <= 0) continue;
    float u = 0.0f;
    const float du = 1.0f / static_cast<float>(count);
    for (int j = 0; j < count; ++j) {
      table.colors[static_cast<std::size_t>(ia + j)] = LerpColor(ca, cb, u);
      u += du;
    }
  }
  for (int i = ib; i < 256; ++i) table.colors[static_cast<std::size_t>(i)] = cb;
}

void PaintSvgRun(std::uint8_t* dst, std::int32_t count, const std::uint8_t* cover, std::int32_t x,
                 std::int32_t pictureRow, float tx, float ty, float scale,
                 const SvgPaintTable& paint) {
  if (paint.type == kSvgPaintColor) {
    for (std::int32_t i = 0; i < count; ++i) BlendPixel(dst + i * 4, paint.colors[0], cover[i]);
    return;
  }
  const SvgTransform& t = paint.transform;
  float fx = (static_cast<float>(x) - tx) / scale;
  const float fy = (static_cast<float>(pictureRow) - ty) / scale;
  const float step = 1.0f / scale;
  for (std::int32_t i = 0; i < count; ++i) {
    float g = 0.0f;
    if (paint.type == kSvgPaintLinear) {
      g = fx * t.b + fy * t.d + t.f;
    } else {
      const float gx = fx * t.a + fy * t.c + t.e;
      const float gy = fx * t.b + fy * t.d + t.f;
      g = std::sqrt(gx * gx + gy * gy);
    }
    BlendPixel(dst + i * 4, paint.colors[GradientIndex(g)], cover[i]);
    fx += step;
  }
}

void FinishSvgRows(std::uint8_t* target, std::int32_t width, std::int32_t rows,
                   std::int32_t stride) {
  const AlphaTable& unpremultiply = Unpremultiply();
  for (std::int32_t y = 0; y < rows; ++y) {
    std::uint8_t* row = target + static_cast<std::ptrdiff_t>(y) * stride;
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = row + x * 4;
      const std::int32_t a = p[3];
      if (a == 0 || a == 255) continue;
      const std::uint8_t* divided = unpremultiply[static_cast<std::size_t>(a)].data();
      for (int c = 0; c < 3; ++c) p[c] = divided[p[c]];
    }
  }
  // Fully transparent pixels take the colour of their visible neighbours, so that filtering the
  // picture later does not pull dark fringes into its edges.
  for (std::int32_t y = 0; y < rows; ++y) {
    std::uint8_t* row = target + static_cast<std::ptrdiff_t>(y) * stride;
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = row + x * 4;
      if (p[3] != 0) continue;
      std::int32_t sum[3] = {0, 0, 0};
      std::int32_t n = 0;
      const auto take = [&](const std::uint8_t* q) {
        if (q[3] == 0) return;
        for (int c = 0; c < 3; ++c) sum[c] += q[c];
        ++n;
      };
      if (x > 0) take(p - 4);
      if (x + 1 < width) take(p + 4);
      if (y > 0) take(p - stride);
      if (y + 1 < rows) take(p + stride);
      if (n > 0) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(sum[c] / n);
      }
    }
  }
}

void FinishSvgRowsAsPremultipliedBgra(std::uint8_t* target, std::int32_t width,
                                      std::int32_t rows, std::int32_t stride) {
  // Transparent pixels end as zero whatever colour the straight form gave them, so no neighbour
  // is consulted.
  const AlphaTable& repremultiply = Repremultiply();
  for (std::int32_t y = 0; y < rows; ++y) {
    std::uint8_t* row = target + static_cast<std::ptrdiff_t>(y) * stride;
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = row + x * 4;
      const std::size_t a = p[3];
      if (a == 0) continue;
      const std::uint8_t red = p[0];
      if (a == 255) {
        p[0] = p[2];
        p[2] = red;
        continue;
      }
      const std::uint8_t* table = repremultiply[a].data();
      p[0] = table[p[2]];
      p[1] = table[p[1]];
      p[2] = table[red];
    }
  }
}

}  // namespace rhv::media
