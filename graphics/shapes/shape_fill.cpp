#include "graphics/shapes/shape_fill.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/threads/parallel_for_pool.h"

namespace rhv::gfx {
namespace {

constexpr double kFillEpsilon = 0.0000001;
constexpr std::int64_t kSingleBandPixels = 131072;
constexpr unsigned kMostBands = 8;
constexpr double kSampleOffsets[2] = {0.25, 0.75};
constexpr ShapeColor kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

bool IsGradient(const ShapePaint& paint) {
  return paint.kind == 2 || paint.kind == 3;
}

// A paint that can show anything: not none, and not a solid colour without alpha.
bool IsVisiblePaint(const ShapePaint& paint) {
  return paint.kind != 0 && !(paint.kind == 1 && !(paint.color[3] > 0.0f));
}

ShapePoint Apply(const std::array<double, 6>& m, double x, double y) {
  return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

double EllipseDistance(double x, double y, double w, double h) {
  if (!(w > 0.0) || !(h > 0.0)) return 1.0;
  return std::min(w, h) * (std::sqrt((x / w) * (x / w) + (y / h) * (y / h)) - 1.0);
}

double ShapeDistance(const GraphicShapeKey& key, double x, double y) {
  return key.kind == 2 ? RoundedBoxDistance(x, y, key.halfWidth, key.halfHeight, key.cornerRadius)
                       : EllipseDistance(x, y, key.halfWidth, key.halfHeight);
}

StrokeStyle KeyStroke(const GraphicShapeKey& key, bool closed, double halfStroke) {
  StrokeStyle style;
  style.closed = closed;
  style.join = key.join;
  style.cap = key.cap;
  style.halfWidth = halfStroke;
  style.miterLimit = key.miterLimit;
  return style;
}

// A zero-length dash with square caps is a square turned along the contour.
bool InDash(const GraphicShapeKey& key, double halfStroke, double x, double y) {
  for (const DashPiece& piece : key.dashPieces) {
    if (piece.points.size() == 2 && piece.points[0] == piece.points[1] && key.cap == 2) {
      const double dx = x - piece.points[0].first, dy = y - piece.points[0].second;
      const auto [ux, uy] = piece.direction;
      if (std::fabs(ux * dx + uy * dy) <= halfStroke &&
          std::fabs(ux * dy - uy * dx) <= halfStroke) {
        return true;
      }
      continue;
    }
    if (StrokeContainsPoint(piece.points, KeyStroke(key, piece.closed, halfStroke), x, y)) {
      return true;
    }
  }
  return false;
}

bool InFill(const GraphicShapeKey& key, double x, double y) {
  if (key.kind == 4) {
    return IsVisiblePaint(key.fill) && PolygonContainsPoint(key.points, x, y, key.nonzeroFill);
  }
  return ShapeDistance(key, x, y) <= 0.0;
}

bool InStroke(const ShapeFillJob& job, double x, double y) {
  const GraphicShapeKey& key = *job.key;
  if (!job.strokeOn) return false;
  if (key.dashed) return InDash(key, job.halfStroke, x, y);
  if (key.kind != 4) return std::fabs(ShapeDistance(key, x, y)) <= job.halfStroke;
  if (!IsVisiblePaint(key.stroke)) return false;
  if (job.grid.ready) return StrokeGridContainsPoint(job.grid, x, y);
  return StrokeContainsPoint(key.points, KeyStroke(key, key.closed, job.halfStroke), x, y);
}

// The four samples of one pixel, averaged over those that show a colour.
void SamplePixel(const ShapeFillJob& job, std::int32_t col, std::int32_t row, std::size_t offset) {
  const GraphicShapeKey& key = *job.key;
  double sums[4] = {0, 0, 0, 0};
  int count = 0;
  for (double oy : kSampleOffsets) {
    for (double ox : kSampleOffsets) {
      const auto [x, y] = Apply(job.inverse, key.rasterX + col + ox, key.rasterY + row + oy);
      const bool fill = InFill(key, x, y);
      const bool stroke = InStroke(job, x, y);
      ShapeColor color;
      if (job.constantPaints) {
        if (!fill && !stroke) continue;
        color = fill && stroke ? job.strokeOverFill : stroke ? job.strokeAlone : job.fillColor;
      } else {
        if (!fill && !stroke) continue;
        color = fill ? SampleShapePaint(key.fill, x, y, key.halfWidth, key.halfHeight)
                     : kTransparent;
        if (stroke) {
          color = BlendOver(SampleShapePaint(key.stroke, x, y, key.halfWidth, key.halfHeight),
                            color);
        }
      }
      if (!(color[3] > 0.0f)) continue;
      for (int i = 0; i < 4; ++i)
        sums[i] += color[static_cast<std::size_t>(i)];
      ++count;
    }
  }
  if (count == 0) return;
  const ShapeColor average{static_cast<float>(sums[0] / count), static_cast<float>(sums[1] / count),
                           static_cast<float>(sums[2] / count), static_cast<float>(sums[3] / count)};
  StorePixel(job.pixels, offset, average, count / 4.0);
}

void FillPixel(const ShapeFillJob& job, std::int32_t col, std::int32_t row, std::size_t offset) {
  const GraphicShapeKey& key = *job.key;
  if (job.distanceShortcut) {
    const auto [x, y] = Apply(job.inverse, key.rasterX + col + 0.5, key.rasterY + row + 0.5);
    const double s = ShapeDistance(key, x, y);
    if (s > job.margin) return;
    if (s < -job.margin) {
      if (job.fillColor[3] > 0.0f) StorePixel(job.pixels, offset, job.fillColor, 1.0);
      return;
    }
  }
  SamplePixel(job, col, row, offset);
}

struct Crossing {
  double x;
  int winding;
};

// One sample row's crossings, sorted by x, each with the winding of it and all to its right.
void RowCrossings(const std::vector<ShapePoint>& points, double y, std::vector<Crossing>& out) {
  out.clear();
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ShapePoint& b = points[i];  // the edge runs from this point to the previous one
    const ShapePoint& a = points[(i + n - 1) % n];
    if ((y < b.second) == (y < a.second)) continue;
    const double x = a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second);
    out.push_back({x, b.second > a.second ? 1 : -1});
  }
  std::sort(out.begin(), out.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
  int sum = 0;
  for (std::size_t i = out.size(); i-- > 0;) {
    sum += out[i].winding;
    out[i].winding = sum;
  }
}

bool CrossingsContain(const std::vector<Crossing>& crossings, double x, bool nonZero) {
  const auto first = std::upper_bound(crossings.begin(), crossings.end(), x,
                                      [](double v, const Crossing& c) { return v < c.x; });
  if (first == crossings.end()) return false;
  if (nonZero) return first->winding != 0;
  return (crossings.end() - first) % 2 == 1;
}

void FillScanlineRow(const ShapeFillJob& job, std::int32_t row, std::vector<Crossing> (&rows)[2]) {
  const GraphicShapeKey& key = *job.key;
  for (int s = 0; s < 2; ++s)
    RowCrossings(job.outputPoints, key.rasterY + row + kSampleOffsets[s], rows[s]);
  const std::size_t rowStart = static_cast<std::size_t>(row) * key.rasterWidth * 4;
  for (std::int32_t col = 0; col < key.rasterWidth; ++col) {
    int inside = 0;
    for (const auto& crossings : rows) {
      for (double ox : kSampleOffsets) {
        if (CrossingsContain(crossings, key.rasterX + col + ox, key.nonzeroFill)) ++inside;
      }
    }
    if (inside > 0) {
      StorePixel(job.pixels, rowStart + static_cast<std::size_t>(col) * 4, job.fillColor,
                 inside / 4.0);
    }
  }
}

void FillSpanRow(const ShapeFillJob& job, std::int32_t row,
                 std::vector<std::pair<std::int32_t, std::int32_t>>& spans) {
  spans.clear();
  for (const auto& [x0, y0, x1, y1] : job.spanRects) {
    if (y0 <= row && row < y1 && x0 < x1) spans.emplace_back(x0, x1);
  }
  std::sort(spans.begin(), spans.end());
  const std::size_t rowStart = static_cast<std::size_t>(row) * job.key->rasterWidth * 4;
  std::int32_t col = 0;
  std::size_t next = 0;
  while (true) {
    while (next < spans.size() && spans[next].second <= col)
      ++next;
    if (next == spans.size()) return;
    col = std::max(col, spans[next].first);
    SamplePixel(job, col, row, rowStart + static_cast<std::size_t>(col) * 4);
    ++col;
  }
}

// The stroke pieces' boxes as raster rectangles; false when a value is not finite.
bool BuildSpanRects(const GraphicShapeKey& key, ShapeFillJob& job) {
  for (const StrokePrimitive& p : job.grid.primitives) {
    double x0 = p.p0.first, y0 = p.p0.second, x1 = x0, y1 = y0;
    const auto add = [&](const ShapePoint& q) {
      x0 = std::min(x0, q.first);
      y0 = std::min(y0, q.second);
      x1 = std::max(x1, q.first);
      y1 = std::max(y1, q.second);
    };
    if (p.kind != StrokePrimitive::kDisk) add(p.p1);
    if (p.kind == StrokePrimitive::kTriangle) add(p.p2);
    const double grow = std::max(p.startExtension, p.endExtension) + p.halfWidth + 0.00001;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const ShapePoint& corner : {ShapePoint{x0 - grow, y0 - grow}, ShapePoint{x1 + grow, y0 - grow},
                                     ShapePoint{x1 + grow, y1 + grow}, ShapePoint{x0 - grow, y1 + grow}}) {
      const auto [ox, oy] = Apply(key.transform, corner.first, corner.second);
      minX = std::min(minX, ox);
      minY = std::min(minY, oy);
      maxX = std::max(maxX, ox);
      maxY = std::max(maxY, oy);
    }
    const double rect[4] = {std::floor(minX - key.rasterX) - 1, std::floor(minY - key.rasterY) - 1,
                            std::ceil(maxX - key.rasterX) + 1, std::ceil(maxY - key.rasterY) + 1};
    for (double v : rect) {
      if (!std::isfinite(v)) return false;
    }
    const auto clampTo = [](double v, std::int32_t limit) {
      return static_cast<std::int32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    job.spanRects.push_back({clampTo(rect[0], key.rasterWidth), clampTo(rect[1], key.rasterHeight),
                             clampTo(rect[2], key.rasterWidth), clampTo(rect[3], key.rasterHeight)});
  }
  return true;
}

}  // namespace

std::vector<std::pair<std::int32_t, std::int32_t>> ShapeFillBands(std::int32_t width,
                                                                  std::int32_t height,
                                                                  unsigned hardwareThreads) {
  std::vector<std::pair<std::int32_t, std::int32_t>> bands;
  if (width < 1 || height < 1) return bands;
  std::int64_t n = 1;
  if (static_cast<std::int64_t>(width) * height >= kSingleBandPixels && hardwareThreads >= 2) {
    n = std::min<std::int64_t>(hardwareThreads, kMostBands);
  }
  n = std::min<std::int64_t>(n, height);
  const std::int64_t rows = (height + n - 1) / n;
  for (std::int64_t k = 0; k < n && k * rows < height; ++k) {
    bands.emplace_back(static_cast<std::int32_t>(k * rows),
                       static_cast<std::int32_t>(std::min<std::int64_t>((k + 1) * rows, height)));
  }
  return bands;
}

std::vector<std::uint8_t> FillShapeOnCpu(const GraphicShapeKey& key) {
  return FillShapeOnCpu(key, std::thread::hardware_concurrency());
}

std::vector<std::uint8_t> FillShapeOnCpu(const GraphicShapeKey& key, unsigned hardwareThreads) {
  if (key.rasterWidth < 1 || key.rasterHeight < 1) return {};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(key.rasterWidth) *
                                   static_cast<std::size_t>(key.rasterHeight) * 4);
  const auto& [a, b, c, d, e, f] = key.transform;
  const double det = a * d - b * c;
  if (!std::isfinite(det) || std::fabs(det) < kFillEpsilon) return pixels;

  ShapeFillJob job;
  job.key = &key;
  job.pixels = pixels.data();
  job.inverse = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det,
                 (b * e - a * f) / det};
  job.constantPaints = !IsGradient(key.fill) && !IsGradient(key.stroke);
  if (job.constantPaints) {
    job.fillColor = SampleShapePaint(key.fill, 0, 0, key.halfWidth, key.halfHeight);
    const ShapeColor stroke = SampleShapePaint(key.stroke, 0, 0, key.halfWidth, key.halfHeight);
    job.strokeOverFill = BlendOver(stroke, job.fillColor);
    job.strokeAlone = BlendOver(stroke, kTransparent);
  }
  job.halfStroke = key.strokeWidth / 2.0;
  job.strokeOn = key.strokeWidth > 0.0;
  const bool path = key.kind == 4;
  if (path && job.strokeOn && !key.dashed && job.constantPaints) {
    job.grid = BuildStrokeGrid(key.points, KeyStroke(key, key.closed, job.halfStroke));
    if (!job.grid.ready) job.grid = StrokeGrid();
  }
  const auto& inv = job.inverse;
  job.margin = (job.strokeOn ? job.halfStroke : 0.0) +
               (std::hypot(inv[0], inv[1]) + std::hypot(inv[2], inv[3])) / 4.0;
  job.distanceShortcut = (key.kind == 2 || key.kind == 3) && job.constantPaints && !key.dashed &&
                         std::isfinite(job.margin);
  if (path && !job.strokeOn && job.constantPaints && key.points.size() >= 3) {
    job.scanline = true;
    for (const ShapePoint& point : key.points)
      job.outputPoints.push_back(Apply(key.transform, point.first, point.second));
  }
  if (job.grid.ready && !(job.fillColor[3] > 0.0f) && job.grid.loose.empty()) {
    job.spans = BuildSpanRects(key, job);
    if (!job.spans) job.spanRects.clear();
  }

  const auto bands = ShapeFillBands(key.rasterWidth, key.rasterHeight, hardwareThreads);
  if (bands.size() <= 1) {
    FillShapeRows(job, 0, key.rasterHeight);
    return pixels;
  }
  // Bands run on the shared pool rather than on threads of their own, so that a fill never
  // fails to start a thread and shares the machine with the other row loops.
  crl::platform::ProcessParallelForPool().ParallelFor(
      static_cast<std::uint32_t>(bands.size()), 1, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t i = begin; i < end; ++i)
          FillShapeRows(job, bands[i].first, bands[i].second);
      });
  return pixels;
}

void FillShapeRows(const ShapeFillJob& job, std::int32_t firstRow, std::int32_t endRow) {
  const GraphicShapeKey& key = *job.key;
  std::vector<Crossing> crossings[2];
  std::vector<std::pair<std::int32_t, std::int32_t>> spans;
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    if (job.spans) {
      FillSpanRow(job, row, spans);
      continue;
    }
    if (job.scanline) {
      FillScanlineRow(job, row, crossings);
      continue;
    }
    const std::size_t rowStart = static_cast<std::size_t>(row) * key.rasterWidth * 4;
    for (std::int32_t col = 0; col < key.rasterWidth; ++col)
      FillPixel(job, col, row, rowStart + static_cast<std::size_t>(col) * 4);
  }
}

ShapeColor SampleShapePaint(const ShapePaint& paint, double x, double y, double halfWidth,
                            double halfHeight) {
  if (paint.kind == 0) return kTransparent;
  if (!IsGradient(paint)) return paint.color;
  const double u = (x + halfWidth) / std::max(2.0 * halfWidth, 1.0);
  const double v = (y + halfHeight) / std::max(2.0 * halfHeight, 1.0);
  const double dx = paint.end.first - paint.start.first;
  const double dy = paint.end.second - paint.start.second;
  const double pu = u - paint.start.first, pv = v - paint.start.second;
  double t = 0.0;
  if (paint.kind == 2) {
    const double length2 = dx * dx + dy * dy;
    if (length2 > kFillEpsilon) t = (pu * dx + pv * dy) / length2;
  } else {
    const double length = std::hypot(dx, dy);
    if (length > kFillEpsilon) t = std::hypot(pu, pv) / length;
  }
  t = std::clamp(t, 0.0, 1.0);
  const auto& offsets = paint.stopOffsets;
  const auto& colors = paint.stopColors;
  const std::size_t count = std::min(offsets.size(), colors.size());
  if (count == 0) return paint.color;
  if (t <= offsets[0]) return colors[0];
  std::size_t i = 1;
  while (i < count && offsets[i] < t)
    ++i;
  if (i == count) return colors[count - 1];
  const double gap = offsets[i] - offsets[i - 1];
  const double mix = std::clamp(gap > kFillEpsilon ? (t - offsets[i - 1]) / gap : 1.0, 0.0, 1.0);
  ShapeColor out;
  for (std::size_t k = 0; k < 4; ++k) {
    out[k] = static_cast<float>(colors[i - 1][k] + (colors[i][k] - colors[i - 1][k]) * mix);
  }
  return out;
}

ShapeColor BlendOver(const ShapeColor& over, const ShapeColor& under) {
  const double alpha = over[3] + under[3] * (1.0 - over[3]);
  if (alpha <= 0.000001) return kTransparent;
  ShapeColor out;
  for (std::size_t k = 0; k < 3; ++k) {
    out[k] = static_cast<float>((under[k] * under[3] * (1.0 - over[3]) + over[k] * over[3]) / alpha);
  }
  out[3] = static_cast<float>(alpha);
  return out;
}

bool PolygonContainsPoint(const std::vector<ShapePoint>& points, double x, double y,
                          bool nonZero) {
  const std::size_t n = points.size();
  if (n < 3) return false;
  bool odd = false;
  int winding = 0;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const auto [xi, yi] = points[i];
    const auto [xj, yj] = points[j];
    if ((y < yi) != (y < yj) && x < xi + (xj - xi) * (y - yi) / (yj - yi)) {
      odd = !odd;
      winding += yj > yi ? 1 : -1;
    }
  }
  return nonZero ? winding != 0 : odd;
}

double RoundedBoxDistance(double x, double y, double halfWidth, double halfHeight, double radius) {
  const double r = std::clamp(radius, 0.0, std::min(halfWidth, halfHeight));
  const double qx = std::fabs(x) - halfWidth + r;
  const double qy = std::fabs(y) - halfHeight + r;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

void StorePixel(std::uint8_t* buffer, std::size_t offset, const ShapeColor& color,
                double coverage) {
  const double alpha = std::clamp(color[3] * coverage, 0.0, 1.0);
  const auto byte = [](double v) {
    return static_cast<std::uint8_t>(std::trunc(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)));
  };
  buffer[offset] = byte(alpha * color[2]);
  buffer[offset + 1] = byte(alpha * color[1]);
  buffer[offset + 2] = byte(alpha * color[0]);
  buffer[offset + 3] = byte(alpha);
}

}  // namespace rhv::gfx
