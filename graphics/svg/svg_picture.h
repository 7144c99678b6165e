#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/svg/svg_transform.h"

namespace rhv::media {

// Colours pack red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31.
inline constexpr std::uint32_t SvgRgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | (g << 8) | (b << 16);
}

struct SvgGradientStop {
  std::uint32_t color = 0;
  float offset = 0.0f;
};

struct SvgGradient {
  // Maps picture coordinates into gradient space.
  SvgTransform transform;
  std::uint8_t spread = 0;  // 0 pad, 1 reflect, 2 repeat
  float focalX = 0.0f;      // radial: the focal point divided by the radius
  float focalY = 0.0f;
  std::vector<SvgGradientStop> stops;  // sorted by offset
};

// Paint types; unresolved only while a parse runs, for a gradient not yet found.
inline constexpr std::int8_t kSvgPaintUnresolved = -1;
inline constexpr std::int8_t kSvgPaintNone = 0;
inline constexpr std::int8_t kSvgPaintColor = 1;
inline constexpr std::int8_t kSvgPaintLinear = 2;
inline constexpr std::int8_t kSvgPaintRadial = 3;

struct SvgPaint {
  std::int8_t type = kSvgPaintNone;
  std::uint32_t color = 0;
  std::unique_ptr<SvgGradient> gradient;  // types 2 and 3
};

// Bounds are min x, min y, max x, max y.
using SvgBounds = std::array<float, 4>;

// A start point followed by two control points and an end point per cubic segment.
struct SvgPath {
  std::vector<float> points;  // x, y pairs
  bool closed = false;
  SvgBounds bounds{};

  std::int32_t PointCount() const { return static_cast<std::int32_t>(points.size() / 2); }
};

inline constexpr std::size_t kSvgIdLength = 63;
inline constexpr std::size_t kSvgMaxDashes = 8;

struct SvgShape {
  std::string id;
  SvgPaint fill;
  SvgPaint stroke;
  float opacity = 1.0f;
  float strokeWidth = 1.0f;
  float strokeDashOffset = 0.0f;
  std::array<float, kSvgMaxDashes> strokeDashArray{};
  std::int8_t strokeDashCount = 0;
  std::uint8_t strokeLineJoin = 0;  // 0 miter, 1 round, 2 bevel
  std::uint8_t strokeLineCap = 0;   // 0 butt, 1 round, 2 square
  float miterLimit = 4.0f;
  std::uint8_t fillRule = 0;  // 0 non-zero, 1 even-odd
  // Three 2-bit fields, painted first in bits 0-1: 0 fill, 1 markers, 2 stroke.
  std::uint8_t paintOrder = 24;
  std::uint8_t flags = 0;  // bit 0 visible
  SvgBounds bounds{};
  std::string fillGradientId;
  std::string strokeGradientId;
  SvgTransform transform;
  std::vector<SvgPath> paths;

  bool Visible() const { return (flags & 1) != 0; }
};

struct SvgPicture {
  float width = 0.0f;
  float height = 0.0f;
  std::vector<SvgShape> shapes;  // the first is drawn first
};

}  // namespace rhv::media
