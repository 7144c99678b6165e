#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/shapes/shape_key.h"

namespace rhv::gfx {

// The CPU filler of a shape raster: premultiplied BGRA bytes of the key's raster size, rows top
// to bottom, each pixel supersampled at four points. Pixel (col, row) covers the output square
// whose top-left corner is (raster x + col, raster y + row) in the key transform's output.

// What every row band of one fill shares; read-only but for the disjoint rows of the pixels.
struct ShapeFillJob {
  const GraphicShapeKey* key = nullptr;
  std::uint8_t* pixels = nullptr;
  std::array<double, 6> inverse{};  // output pixels back to shape units
  bool scanline = false;            // plain filled path: crossings per sample row
  bool distanceShortcut = false;    // plain rectangle or ellipse: one distance per pixel
  bool spans = false;               // stroke-only path: only the columns near its pieces
  std::vector<ShapePoint> outputPoints;  // the path in output pixels, for the scanline mode
  std::vector<std::array<std::int32_t, 4>> spanRects;  // x0, y0, x1, y1 in raster pixels
  bool constantPaints = false;
  ShapeColor fillColor{};
  ShapeColor strokeOverFill{};
  ShapeColor strokeAlone{};
  double halfStroke = 0.0;
  bool strokeOn = false;
  StrokeGrid grid;  // used when ready
  double margin = 0.0;  // a quarter of an output pixel's diagonal in shape units, plus halfStroke
};

// The row bands a fill is split into: one band below 131072 pixels or with fewer than two
// hardware threads, else as many as the threads (at most 8, at most one per row), of
// ceil(height / n) rows each.
std::vector<std::pair<std::int32_t, std::int32_t>> ShapeFillBands(std::int32_t width,
                                                                  std::int32_t height,
                                                                  unsigned hardwareThreads);

// Fills the key's raster; a transform that cannot be inverted leaves it transparent. The bands
// run on the process's shared parallel-for pool.
std::vector<std::uint8_t> FillShapeOnCpu(const GraphicShapeKey& key, unsigned hardwareThreads);
std::vector<std::uint8_t> FillShapeOnCpu(const GraphicShapeKey& key);
// Rows [firstRow, endRow) of a prepared job.
void FillShapeRows(const ShapeFillJob& job, std::int32_t firstRow, std::int32_t endRow);

// The paint's straight colour at a point in shape units of a box of half sizes w and h.
ShapeColor SampleShapePaint(const ShapePaint& paint, double x, double y, double halfWidth,
                            double halfHeight);
// Straight colours: over laid on under.
ShapeColor BlendOver(const ShapeColor& over, const ShapeColor& under);
// Fewer than three points contain nothing; the non-zero rule or even-odd.
bool PolygonContainsPoint(const std::vector<ShapePoint>& points, double x, double y,
                          bool nonZero);
// Signed distance to a box of half sizes w and h with rounded corners (the radius limited to
// 0 .. min(w, h)); negative inside.
double RoundedBoxDistance(double x, double y, double halfWidth, double halfHeight, double radius);
// Writes one premultiplied pixel of the colour at that coverage.
void StorePixel(std::uint8_t* buffer, std::size_t offset, const ShapeColor& color,
                double coverage);

}  // namespace rhv::gfx
