#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/records/mask.h"

namespace rhv::project {

// Two grids meet here. The frame grid is the picture the mask lies over; every value of a mask
// is defined on it, in frame pixels. The raster grid is the working grid coverage is computed on:
// raster pixel (x, y) covers frame x·scaleX to (x + 1)·scaleX and y·scaleY to (y + 1)·scaleY.

inline constexpr std::size_t kMaxContourSegments = 16384;

struct ContourSegment {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

struct ContourPoint {
  double x = 0.0;
  double y = 0.0;
};

// One contour prepared at one time, in frame pixels: its box centre and half extents, rotation,
// brush radius, the flattened outline of a path or brush, and the raster rows and columns it can
// touch (x0 <= x < x1, y0 <= y < y1; empty when either range is).
struct ContourRaster {
  const MaskContour* contour = nullptr;
  MaskShape shape = MaskShape::Ellipse;
  MaskCombine combine = MaskCombine::Add;
  double cx = 0.0;
  double cy = 0.0;
  double hw = 0.0;
  double hh = 0.0;
  double cos = 1.0;
  double sin = 0.0;
  double brushRadius = 0.0;
  std::vector<ContourSegment> segments;
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Appends the line segments of one cubic, halving it until both control points lie within 0.2
// frame pixels of the chord or 12 halvings were made. False once the list holds 16384 segments.
bool FlattenCubic(ContourPoint p0, ContourPoint c1, ContourPoint c2, ContourPoint p3,
                  std::vector<ContourSegment>& segments, int depth = 0);

// Prepares the contour at the tick. False only when a path or brush needs more than 16384
// segments, with "The mask contour exceeds the 16384-segment raster limit.".
bool RasterizeContour(const Mask& mask, const MaskContour& contour, std::int64_t tick,
                      double frameWidth, double frameHeight, std::int32_t rasterWidth,
                      std::int32_t rasterHeight, double scaleX, double scaleY, ContourRaster& out,
                      std::string* message);

// Overwrites the row with the contour's coverage of raster row y, 0 to 1 per pixel: four
// sub-rows with antialiasing, one without. Paths fill even-odd; the other shapes decide the
// pixels well inside or outside by their centre and sample the rest. `crossings` is the caller's
// scratch list.
void ContourRowCoverage(const Mask& mask, const ContourRaster& contour, std::int64_t tick,
                        std::int32_t y, std::int32_t rasterWidth, double scaleX, double scaleY,
                        float* row, std::vector<double>& crossings);

}  // namespace rhv::project
