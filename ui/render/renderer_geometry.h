#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/geometry/geometry.h"

namespace crl::ui {

// One waveform column: x and width in DIPs, the levels relative to half the area's height.
struct WaveformColumn {
  float x = 0, width = 0;
  float minimum = 0;  // -1..0
  float maximum = 0;  // 0..1
  float rms = 0;      // 0..1
};

// The two bars of a waveform column.
struct WaveformBars {
  Rect peak;
  Rect rms;
  bool hasPeak = false;
  bool hasRms = false;
};

// The peak and RMS bars of a column inside `area` at pixel scale `scale`. Levels within 0.002 of
// silence draw nothing; anything louder is at least one device pixel tall. `widen` adds one
// device pixel to the width so neighbouring columns leave no hairline gaps.
WaveformBars WaveformBarRects(const Rect& area, const WaveformColumn& column, float scale,
                              bool widen);

// (min x, min y, max x - min x, max y - min y); empty for no points.
Rect BoundsOfPoints(const Point* points, size_t count);

// The rectangle a four-point polygon is when its corners line up with the axes (within 0.05),
// at least half a unit in each direction.
std::optional<Rect> QuadAsRect(const Point* points, size_t count);

// Moves every point inward by `distance` along the sum of the unit left-hand normals of its two
// edges (inward for polygons that run clockwise on screen). The distance is capped at the
// shortest edge / 2.2 so the polygon cannot turn inside out; a cap below 0.25 leaves the points.
std::vector<Point> InsetPolygon(const Point* points, size_t count, float distance);
// The same move outward (the focus outline of non-rectangular items).
std::vector<Point> OutsetPolygon(const Point* points, size_t count, float distance);

// The outline of the union of rectangles as closed clockwise polygons, edges closer than 0.25
// merged, collinear vertices dropped.
std::vector<std::vector<Point>> OutlineRectUnion(const Rect* rects, size_t count);

// A waveform sample: the minimum, maximum and level of a stretch of sound.
struct WaveformSample {
  float minimum = 0, maximum = 0, level = 0;
};
// One column per whole DIP of `rect` (at least one): each takes the extremes of the samples it
// covers, or interpolates between the two around its middle when it covers less than one.
std::vector<WaveformColumn> ReduceWaveformSamples(const Rect& rect, const WaveformSample* samples,
                                                  size_t count);
// The peaks of a waveform strip, one per column of `rect` (at least one): the largest sample a
// column covers (never below 0), or an interpolation when it covers less than one; 0..1.
std::vector<float> WaveformStripPeaks(const Rect& rect, const float* samples, size_t count);

// The heat map colour of a value (clamped to 0..1) as opaque 0xFFRRGGBB.
uint32_t HeatmapPixel(float value);

// Where an image turned by quarter turns (clockwise on screen) is drawn: the rectangle to draw
// into and the transform that turns it about the rectangle's centre (none for 0 turns).
struct QuarterTurn {
  Rect rect;
  std::optional<Matrix3x2> transform;
};
QuarterTurn QuarterTurnPlacement(const Rect& rect, int32_t turns);

// How a registered image is sampled: 1 nearest stays nearest; 2 (automatic) becomes 3 (smooth
// cubic) when it shrinks the source by more than 5 %, else linear (0); anything else linear.
inline constexpr int32_t kSampleCubic = 3;
int32_t ResolveSampling(int32_t sampling, const Rect& rect, Size source);

// The first tile position at or before `start` of a grid of `tile`-sized steps through `origin`.
float TileGridStart(float origin, float start, float tile);

// The rectangle shrunk by half a stroke of `width` on every side, with the radius shrunk to match.
struct RoundedBox {
  Rect rect;
  float radius = 0;
  bool Empty() const { return !(rect.width > 0) || !(rect.height > 0); }
};
RoundedBox DeflateForStroke(const Rect& rect, float radius, float width);

// The length of the travelling spectrum band over a ring `extent` wide (a line `extent` long
// with `line`), at UI scale `u`: about half the extent, within 120u (64u for lines) and 360u.
float ScanningBandLength(float extent, float u, bool line);

// A gradient axis: start and end points.
struct GradientAxis {
  Point start, end;
};
// An axis through the box's centre at angle `theta`, as long as the box's diagonal.
GradientAxis OrientedAxis(const Rect& box, float theta);
// A band of length `length` along the unit direction `direction` from `origin`, shifted by
// `phase` (taken modulo the length).
GradientAxis TravellingBand(Point origin, Point direction, float phase, float length);

// Whether the cell at `row` and `column` (each 0..7) of the 8 x 8 two-colour pattern `kind`
// (0 to 5) takes the first colour; every cell of any other kind takes the second.
bool PatternCellOn(uint32_t kind, int32_t row, int32_t column);

}  // namespace crl::ui
