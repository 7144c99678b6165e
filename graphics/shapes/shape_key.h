#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/shapes/stroke_primitives.h"

namespace rhv::gfx {

using ShapeColor = std::array<float, 4>;  // red, green, blue, alpha (straight)

// An evaluated fill or stroke paint. Gradient points are fractions of the node box (0..1
// across, 0..1 down); stops are sorted by offset.
struct ShapePaint {
  std::int32_t kind = 0;  // 0 none, 1 solid, 2 linear gradient, 3 radial gradient
  ShapeColor color{};
  ShapePoint start{};
  ShapePoint end{};
  std::vector<double> stopOffsets;
  std::vector<ShapeColor> stopColors;

  friend bool operator==(const ShapePaint&, const ShapePaint&) = default;
};

// One dash of a dashed stroke, in shape units.
struct DashPiece {
  std::vector<ShapePoint> points;
  bool closed = false;
  ShapePoint direction{};  // unit direction at the piece's start

  friend bool operator==(const DashPiece&, const DashPiece&) = default;
};

// Everything that decides the pixels of one shape raster. Two keys are equal when every field
// is (floats by value, so a NaN never matches).
struct GraphicShapeKey {
  std::int32_t kind = 2;  // 2 rectangle (also a video placeholder), 3 ellipse, 4 path
  // From shape units (the node box centred on the origin) to output pixels, or to raster pixels
  // for a rotation-free raster: x' = a x + c y + e, y' = b x + d y + f.
  std::array<double, 6> transform{1, 0, 0, 1, 0, 0};
  std::int32_t rasterX = 0;  // where the raster's top-left lies in the output
  std::int32_t rasterY = 0;
  std::int32_t rasterWidth = 0;
  std::int32_t rasterHeight = 0;
  double halfWidth = 0.0;
  double halfHeight = 0.0;
  double cornerRadius = 0.0;
  double strokeWidth = 0.0;  // 0 without a stroke
  double miterLimit = 1.0;
  std::int32_t join = 0;
  std::int32_t cap = 0;
  bool closed = false;
  bool nonzeroFill = false;
  std::vector<ShapePoint> points;  // a path's flattened outline
  ShapePaint fill;
  ShapePaint stroke;
  bool dashed = false;
  bool dashFailed = false;  // the dash pattern exceeded its work limit
  std::vector<DashPiece> dashPieces;

  friend bool operator==(const GraphicShapeKey&, const GraphicShapeKey&) = default;
};

}  // namespace rhv::gfx
