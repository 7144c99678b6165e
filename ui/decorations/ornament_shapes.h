#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"
#include "ui/raster/raster_canvas.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// The shapes ornaments are drawn from, each reduced to the four fills that both the window
// renderer and the software raster canvas offer, so that an ornament looks the same drawn
// directly and drawn into a canvas to be blurred. Angles are in turns (1 turn = 2 pi), measured
// from +x towards +y (clockwise on screen). Colours blend over what is there.
template <typename T>
concept ShapeTarget = requires(T& t, const Rect& r, Point p, float f, const Color& c,
                               const Point* points, size_t n) {
  t.FillRect(r, c);
  t.FillRoundedRect(r, f, c);
  t.FillCircle(p, f, c);
  t.FillPolygon(points, n, c);
};

// The largest of the red, green and blue differences in 1/255 steps, rounded; alpha is ignored.
int32_t ColorStepCount(const Color& a, const Color& b);

namespace shapes {

inline constexpr float kTurn = 6.28318530718f;

inline Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

inline Point OnCircle(Point centre, float radius, float turns) {
  return {centre.x + radius * std::cos(turns * kTurn), centre.y + radius * std::sin(turns * kTurn)};
}

// lround of a float clamped into [lo, hi] first, so that no value (not even NaN, which becomes
// lo) reaches an integer conversion out of range.
inline int32_t RoundClamped(float v, int32_t lo, int32_t hi) {
  if (!(v >= static_cast<float>(lo))) return lo;
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(std::lround(v));
}

// Band count after softness: at least `least`, and no more bands than whole DIPs of depth.
inline int32_t BandCount(int32_t steps, float softness, int32_t least, float extent) {
  const float wanted = (1.0f - 0.6f * softness) * static_cast<float>(steps);
  int32_t n = std::max(std::isnan(wanted) ? steps : RoundClamped(wanted, 0, 1 << 20), least);
  if (extent < static_cast<float>(n)) n = static_cast<int32_t>(extent);
  return n;
}

// Band i of n across the extent: each overlaps the next by 1 DIP so that no seam shows.
template <ShapeTarget T>
void FillBand(T& target, const Rect& rect, bool vertical, float extent, int32_t i, int32_t n,
              const Color& color) {
  const float o = static_cast<float>(i) * extent / static_cast<float>(n);
  const float depth =
      std::min(static_cast<float>(i + 1) * extent / static_cast<float>(n) + 1.0f, extent) - o;
  if (vertical) {
    target.FillRect({rect.x, rect.y + o, rect.width, depth}, color);
  } else {
    target.FillRect({rect.x + o, rect.y, depth, rect.height}, color);
  }
}

template <ShapeTarget T>
void FillQuad(T& target, Point a, Point b, Point c, Point d, const Color& color) {
  const Point quad[4] = {a, b, c, d};
  target.FillPolygon(quad, 4, color);
}

}  // namespace shapes

// Bands from `start` (top or left) to `end`: at most 40, fewer with softness (a blurred picture
// needs no fine steps) and never more than the whole DIPs of depth.
template <ShapeTarget T>
void FillLinearGradient(T& target, const Rect& rect, const Color& start, const Color& end,
                        bool vertical, float softness) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const float extent = vertical ? rect.height : rect.width;
  const int32_t steps = std::clamp(ColorStepCount(start, end), 1, 40);
  const int32_t n = shapes::BandCount(steps, softness, 1, extent);
  for (int32_t i = 0; i < n; ++i) {
    const float t = std::clamp((static_cast<float>(i) + 0.5f) / static_cast<float>(n), 0.0f, 1.0f);
    shapes::FillBand(target, rect, vertical, extent, i, n, shapes::Mix(start, end, t));
  }
}

// Bands through `count` evenly spaced colours: at most 64, or one per stop when there are more.
template <ShapeTarget T>
void FillGradientStops(T& target, const Rect& rect, const Color* stops, size_t count, bool vertical,
                       float softness) {
  if (stops == nullptr || count < 2 || count > (1u << 20)) return;
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const float extent = vertical ? rect.height : rect.width;
  const int32_t m = static_cast<int32_t>(count);
  int32_t sum = 0;
  for (int32_t k = 0; k + 1 < m; ++k)
    sum = std::min(sum + ColorStepCount(stops[k], stops[k + 1]), 1 << 20);
  // More than 64 stops still get a band each.
  const int32_t steps = std::clamp(sum, m, std::max(m, 64));
  const int32_t n = shapes::BandCount(steps, softness, m, extent);
  for (int32_t i = 0; i < n; ++i) {
    const float e =
        (static_cast<float>(i) + 0.5f) / static_cast<float>(n) * static_cast<float>(m - 1);
    const int32_t k = std::clamp(static_cast<int32_t>(e), 0, m - 2);
    const float t = std::clamp(e - static_cast<float>(k), 0.0f, 1.0f);
    shapes::FillBand(target, rect, vertical, extent, i, n, shapes::Mix(stops[k], stops[k + 1], t));
  }
}

// Stacked circles whose layers add up to an opacity of min(strength, 0.95) at the centre and
// fade towards the rim; the colour's own alpha is not used.
template <ShapeTarget T>
void FillSoftGlow(T& target, Point centre, float radius, const Color& color, float strength,
                  float spread) {
  if (!(radius > 0) || !(strength > 0.002f)) return;
  const float outer = radius * (1.0f + 0.6f * spread);
  const int32_t n = shapes::RoundClamped(strength * 255.0f * 0.6f, 4, 14);
  const float p = std::clamp(strength, 0.0f, 0.95f);
  const float alpha = 1.0f - std::pow(1.0f - p, 1.0f / static_cast<float>(n));
  const Color layer{color.r, color.g, color.b, alpha};
  for (int32_t i = 0; i < n; ++i) {
    target.FillCircle(centre, outer * (1.0f - static_cast<float>(i) / static_cast<float>(n)),
                      layer);
  }
}

// A ring segment of 4 to 12 quadrilaterals; the spread widens it inwards.
template <ShapeTarget T>
void FillArcBand(T& target, Point centre, float inner, float outer, float startTurn, float endTurn,
                 const Color& color, float spread) {
  const float sweep = endTurn - startTurn;
  if (!(inner < outer) || !(std::fabs(sweep) > 0.0001f)) return;
  const int32_t n = shapes::RoundClamped(outer * std::fabs(sweep) / 22.0f, 4, 12);
  const float in = std::max(0.0f, outer - (1.0f + 0.4f * spread) * (outer - inner));
  for (int32_t i = 0; i < n; ++i) {
    const float a0 = startTurn + sweep * static_cast<float>(i) / static_cast<float>(n);
    const float a1 = startTurn + sweep * static_cast<float>(i + 1) / static_cast<float>(n);
    shapes::FillQuad(target, shapes::OnCircle(centre, outer, a0),
                     shapes::OnCircle(centre, outer, a1), shapes::OnCircle(centre, in, a1),
                     shapes::OnCircle(centre, in, a0), color);
  }
}

// A wedge: one polygon of the centre and 3 to 11 points on the circle.
template <ShapeTarget T>
void FillPieSlice(T& target, Point centre, float radius, float startTurn, float endTurn,
                  const Color& color) {
  const float sweep = endTurn - startTurn;
  if (!(radius > 0) || !(std::fabs(sweep) > 0.0001f)) return;
  const int32_t n = shapes::RoundClamped(radius * std::fabs(sweep) * 0.0625f, 2, 10);
  std::array<Point, 12> points;
  points[0] = centre;
  for (int32_t j = 0; j <= n; ++j) {
    points[static_cast<size_t>(j) + 1] = shapes::OnCircle(
        centre, radius, startTurn + sweep * static_cast<float>(j) / static_cast<float>(n));
  }
  target.FillPolygon(points.data(), static_cast<size_t>(n) + 2, color);
}

// A horizontal ribbon following 0.85 of a sine period across the rectangle, coloured from
// `start` to `end`; `swell` thickens it and `taper` narrows both ends to 45 %. The phase is in
// radians.
template <ShapeTarget T>
void FillWaveRibbon(T& target, const Rect& rect, float centreY, float amplitude, float phase,
                    float thickness, const Color& start, const Color& end, float swell,
                    bool taper) {
  if (!(rect.width > 0) || !(thickness > 0)) return;
  const int32_t n = shapes::RoundClamped(rect.width / 130.0f, 5, 12);
  const float half = (1.0f + 0.35f * swell) * thickness * 0.5f;
  constexpr float kPi = shapes::kTurn / 2.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(n);
    const float k = static_cast<float>(i + 1) / static_cast<float>(n);
    const float u = taper ? std::sin(kPi * std::clamp(g, 0.0f, 1.0f)) : 1.0f;
    const float v = taper ? std::sin(kPi * std::clamp(k, 0.0f, 1.0f)) : 1.0f;
    const float y0 = centreY + amplitude * std::sin(shapes::kTurn * 0.85f * g + phase);
    const float y1 = centreY + amplitude * std::sin(shapes::kTurn * 0.85f * k + phase);
    const float h0 = (0.45f + 0.55f * u) * half;
    const float h1 = (0.45f + 0.55f * v) * half;
    const Color colour = shapes::Mix(start, end, std::clamp((g + k) / 2.0f, 0.0f, 1.0f));
    const float xg = rect.x + rect.width * g;
    const float xk = rect.x + rect.width * k;
    shapes::FillQuad(target, {xg, y0 - h0}, {xk, y1 - h1}, {xk, y1 + h1}, {xg, y0 + h0}, colour);
  }
}

// Two circles and a triangle pointing down; nothing at a size of 1 or less.
template <ShapeTarget T>
void FillHeart(T& target, Point centre, float size, const Color& color) {
  if (!(size > 1)) return;
  const float b = centre.y - 0.1f * size;
  const float r = 0.27f * size;
  target.FillCircle({centre.x - 0.98f * r, b}, r, color);
  target.FillCircle({centre.x + 0.98f * r, b}, r, color);
  const Point triangle[3] = {
      {centre.x - 1.96f * r, b}, {centre.x + 1.96f * r, b}, {centre.x, centre.y + 0.54f * size}};
  target.FillPolygon(triangle, 3, color);
}

// A five-pointed star: an inner pentagon and a triangle on each of its edges, the points at half
// the size from the centre; nothing at a size of 1 or less.
template <ShapeTarget T>
void FillStar(T& target, Point centre, float size, float rotationTurns, const Color& color) {
  if (!(size > 1)) return;
  const float outer = 0.5f * size;
  std::array<Point, 5> inner;
  for (int32_t i = 0; i < 5; ++i) {
    inner[static_cast<size_t>(i)] = shapes::OnCircle(
        centre, 0.42f * outer, static_cast<float>(i) / 5.0f + rotationTurns + 0.1f);
  }
  target.FillPolygon(inner.data(), inner.size(), color);
  for (int32_t i = 0; i < 5; ++i) {
    const Point tip = shapes::OnCircle(
        centre, outer, (static_cast<float>(i) + 0.5f) / 5.0f + rotationTurns + 0.1f);
    const Point triangle[3] = {inner[static_cast<size_t>(i)], inner[static_cast<size_t>(i + 1) % 5],
                               tip};
    target.FillPolygon(triangle, 3, color);
  }
}

// Instantiated once in the library for both drawing targets.
#define CRL_UI_ORNAMENT_SHAPES_EXTERN(T)                                                         \
  extern template void FillLinearGradient(T&, const Rect&, const Color&, const Color&, bool,     \
                                          float);                                                \
  extern template void FillGradientStops(T&, const Rect&, const Color*, size_t, bool, float);    \
  extern template void FillSoftGlow(T&, Point, float, const Color&, float, float);               \
  extern template void FillArcBand(T&, Point, float, float, float, float, const Color&, float);  \
  extern template void FillPieSlice(T&, Point, float, float, float, const Color&);               \
  extern template void FillWaveRibbon(T&, const Rect&, float, float, float, float, const Color&, \
                                      const Color&, float, bool);                                \
  extern template void FillHeart(T&, Point, float, const Color&);                                \
  extern template void FillStar(T&, Point, float, float, const Color&);
CRL_UI_ORNAMENT_SHAPES_EXTERN(Renderer)
CRL_UI_ORNAMENT_SHAPES_EXTERN(RasterCanvas)
#undef CRL_UI_ORNAMENT_SHAPES_EXTERN

}  // namespace crl::ui
