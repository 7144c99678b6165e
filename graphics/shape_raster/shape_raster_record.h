#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/shapes/shape_key.h"

namespace rhv::gfx {

// One shape for the vector rasteriser: the key's fields with its transform mapping into the
// raster itself (shape space, the node box centred on the origin, to raster pixels).
struct ShapeRasterRecord {
  std::int32_t kind = 2;  // 2 rectangle, 3 ellipse, 4 path; any other draws only dash pieces
  std::array<double, 6> transform{1, 0, 0, 1, 0, 0};  // m11, m12, m21, m22, dx, dy
  std::int32_t width = 0;
  std::int32_t height = 0;
  double halfWidth = 0.0;
  double halfHeight = 0.0;
  double cornerRadius = 0.0;
  double strokeWidth = 0.0;
  double miterLimit = 1.0;
  std::int32_t join = 0;  // 0 miter, 1 round, 2 bevel
  std::int32_t cap = 0;   // 0 butt, 1 round, 2 square
  bool closed = false;
  bool nonzeroFill = false;
  std::vector<ShapePoint> points;
  bool dashed = false;
  std::vector<DashPiece> dashPieces;
  ShapePaint fill;
  ShapePaint stroke;
};

// The key's fields one for one, the translation lowered by the raster's place in the output.
ShapeRasterRecord ToShapeRasterRecord(const GraphicShapeKey& key);

}  // namespace rhv::gfx
