#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace rhv::gfx {

using ShapePoint = std::pair<double, double>;

// The stroke of a polyline broken into convex pieces: segment bodies, join triangles and disks.
// A stroke covers a point when one of its pieces does.
struct StrokePrimitive {
  enum Kind : std::int32_t { kSegment = 0, kTriangle = 1, kDisk = 2 };
  std::int32_t kind = kSegment;
  ShapePoint p0{};  // a segment's start, a triangle's first corner, a disk's centre
  ShapePoint p1{};  // a segment's end, a triangle's second corner
  ShapePoint p2{};  // a triangle's third corner; a segment's unit direction
  double halfWidth = 0.0;  // a segment's half width, a disk's radius
  double startExtension = 0.0;  // how far a segment reaches before p0 (square caps)
  double endExtension = 0.0;    // and beyond p1
  double length = 0.0;          // a segment's length
};

// How a stroke is drawn. join: 0 miter, 1 round, 2 bevel (others miter); cap: 0 butt, 1 round,
// 2 square (others butt). A closed outline carries its first point again at its end.
struct StrokeStyle {
  bool closed = false;
  std::int32_t join = 0;
  std::int32_t cap = 0;
  double halfWidth = 0.0;
  double miterLimit = 4.0;
};

// Appends the stroke's pieces: segments, then joins, then caps.
void BuildStrokePrimitives(const std::vector<ShapePoint>& points, const StrokeStyle& style,
                           std::vector<StrokePrimitive>& out);
bool PrimitiveContainsPoint(const StrokePrimitive& primitive, double x, double y);
// The same decomposition, testing each piece as it is made: nothing is allocated.
bool StrokeContainsPoint(const std::vector<ShapePoint>& points, const StrokeStyle& style, double x,
                         double y);

// The pieces of one stroke indexed in 32 x 32 cells over their bounds, so that a point tests
// only the pieces of its cell (and the few flat triangles kept out of the cells).
struct StrokeGrid {
  static constexpr std::uint32_t kCells = 32;
  std::vector<StrokePrimitive> primitives;
  std::vector<std::uint32_t> loose;
  std::array<std::vector<std::uint32_t>, kCells * kCells> cells;
  double minX = 0.0;
  double minY = 0.0;
  double width = 0.0;
  double height = 0.0;
  bool ready = false;
};

// Not ready (and to be dropped) when the bounds are not usable or the cells would hold more
// than 1,048,576 entries.
StrokeGrid BuildStrokeGrid(const std::vector<ShapePoint>& points, const StrokeStyle& style);
// Only for a ready grid.
bool StrokeGridContainsPoint(const StrokeGrid& grid, double x, double y);

}  // namespace rhv::gfx
