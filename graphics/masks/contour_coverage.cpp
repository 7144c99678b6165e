#include "graphics/masks/contour_coverage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/fail_with.h"

namespace rhv::project {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr int kMaxFlattenDepth = 12;
constexpr double kFlatness = 0.2;  // frame pixels
constexpr double kFar = 1e10;

double DistanceToChord(ContourPoint c, ContourPoint p0, double dx, double dy) {
  const double lengthSquared = dx * dx + dy * dy;
  const double vx = c.x - p0.x;
  const double vy = c.y - p0.y;
  const double u =
      lengthSquared > 1e-20 ? std::clamp((vx * dx + vy * dy) / lengthSquared, 0.0, 1.0) : 0.0;
  return std::hypot(vx - u * dx, vy - u * dy);
}

ContourPoint Mid(ContourPoint a, ContourPoint b) {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

// A raster index of a frame coordinate, clamped before it becomes an integer so that no value,
// however far off or not a number, overflows.
std::int32_t ClampedIndex(double value, std::int32_t limit) {
  if (!(value > 0.0)) return 0;
  return value >= limit ? limit : static_cast<std::int32_t>(value);
}

struct Bounds {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  void Add(double x, double y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
};

void SetBox(ContourRaster& out, const Bounds& b, double scaleX, double scaleY, int margin,
            std::int32_t rasterWidth, std::int32_t rasterHeight) {
  out.x0 = ClampedIndex(std::floor(b.minX / scaleX) - margin, rasterWidth);
  out.y0 = ClampedIndex(std::floor(b.minY / scaleY) - margin, rasterHeight);
  out.x1 = ClampedIndex(std::ceil(b.maxX / scaleX) + margin, rasterWidth);
  out.y1 = ClampedIndex(std::ceil(b.maxY / scaleY) + margin, rasterHeight);
}

bool UsableScores(const MaskContour& contour) {
  return contour.scoreWidth > 0 && contour.scoreHeight > 0 &&
         contour.scores.size() == static_cast<std::size_t>(contour.scoreWidth) *
                                      static_cast<std::size_t>(contour.scoreHeight);
}

// The rows and columns of the score image that hold a nonzero score; false when none does.
bool ScoreExtent(const MaskContour& contour, std::int32_t& firstColumn, std::int32_t& lastColumn,
                 std::int32_t& firstRow, std::int32_t& lastRow) {
  firstColumn = contour.scoreWidth;
  firstRow = contour.scoreHeight;
  lastColumn = -1;
  lastRow = -1;
  for (std::int32_t v = 0; v < contour.scoreHeight; ++v) {
    const std::uint8_t* row = contour.scores.data() + static_cast<std::size_t>(v) * contour.scoreWidth;
    for (std::int32_t u = 0; u < contour.scoreWidth; ++u) {
      if (row[u] == 0) continue;
      firstColumn = std::min(firstColumn, u);
      lastColumn = std::max(lastColumn, u);
      firstRow = std::min(firstRow, v);
      lastRow = std::max(lastRow, v);
    }
  }
  return lastColumn >= 0;
}

// Local (box-aligned) to frame coordinates.
ContourPoint ToFrame(const ContourRaster& c, double lx, double ly) {
  return {lx * c.cos - ly * c.sin + c.cx, lx * c.sin + ly * c.cos + c.cy};
}

// The local coordinates of a frame point.
void ToLocal(const ContourRaster& c, double px, double py, double& lx, double& ly) {
  const double dx = px - c.cx;
  const double dy = py - c.cy;
  lx = dx * c.cos + dy * c.sin;
  ly = dy * c.cos - dx * c.sin;
}

bool BuildSegments(const MaskContour& contour, std::int64_t tick, double frameWidth,
                   double frameHeight, ContourRaster& out) {
  const double width = contour.width.ValueAt(tick);
  const double height = contour.height.ValueAt(tick);
  const std::size_t n = contour.points.size();
  std::vector<ContourPoint> anchors(n), outs(n), ins(n);
  for (std::size_t i = 0; i < n; ++i) {
    const MaskPoint& point = contour.points[i];
    const double lx = (point.x.ValueAt(tick) - 0.5) * width * frameWidth;
    const double ly = (point.y.ValueAt(tick) - 0.5) * height * frameHeight;
    anchors[i] = ToFrame(out, lx, ly);
    const auto handle = [&](const Curve& hx, const Curve& hy) {
      const double vx = hx.ValueAt(tick) * width * frameWidth;
      const double vy = hy.ValueAt(tick) * height * frameHeight;
      return ContourPoint{anchors[i].x + vx * out.cos - vy * out.sin,
                          anchors[i].y + vx * out.sin + vy * out.cos};
    };
    outs[i] = handle(point.outX, point.outY);
    ins[i] = handle(point.inX, point.inY);
  }
  if (contour.shape == MaskShape::Brush && n == 1) {
    out.segments.push_back({anchors[0].x, anchors[0].y, anchors[0].x, anchors[0].y});
    return true;
  }
  const std::size_t cubics = contour.shape == MaskShape::Path ? n : (n == 0 ? 0 : n - 1);
  for (std::size_t i = 0; i < cubics; ++i) {
    const std::size_t j = (i + 1) % n;
    if (!FlattenCubic(anchors[i], outs[i], ins[j], anchors[j], out.segments)) return false;
  }
  return true;
}

void PathRow(const ContourRaster& contour, std::int32_t y, std::int32_t width, double scaleX,
             double scaleY, int subRows, bool antialias, float* row,
             std::vector<double>& crossings) {
  const float weight = 1.0f / static_cast<float>(subRows);
  for (int k = 0; k < subRows; ++k) {
    const double sy = (y + (k + 0.5) / subRows) * scaleY;
    crossings.clear();
    for (const ContourSegment& s : contour.segments) {
      if ((sy < s.y0) == (sy < s.y1)) continue;
      crossings.push_back((sy - s.y0) * (s.x1 - s.x0) / (s.y1 - s.y0) + s.x0);
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const double a = crossings[i] / scaleX;
      const double b = crossings[i + 1] / scaleX;
      const std::int32_t from = ClampedIndex(std::floor(a), width);
      const std::int32_t to = ClampedIndex(std::ceil(b), width);
      for (std::int32_t j = from; j < to; ++j) {
        if (antialias) {
          row[j] += weight * static_cast<float>(
                                 std::clamp(std::min(b, j + 1.0) - std::max(a, double(j)), 0.0, 1.0));
        } else if (a <= j + 0.5 && j + 0.5 < b) {
          row[j] += weight;
        }
      }
    }
  }
}

double RectangleDistance(const ContourRaster& c, double lx, double ly) {
  if (!(c.hw > 0.0 && c.hh > 0.0)) return kFar;
  const double ax = std::fabs(lx) - c.hw;
  const double ay = std::fabs(ly) - c.hh;
  return std::hypot(std::max(ax, 0.0), std::max(ay, 0.0)) + std::min(std::max(ax, ay), 0.0);
}

double EllipseDistance(const ContourRaster& c, double lx, double ly) {
  if (!(c.hw > 0.0 && c.hh > 0.0)) return kFar;
  const double q = std::hypot(lx / c.hw, ly / c.hh);
  const double g = std::hypot(lx / (c.hw * c.hw), ly / (c.hh * c.hh));
  return g > 1e-20 ? (q - 1.0) * q / g : -std::min(c.hw, c.hh);
}

double BrushDistance(const ContourRaster& c, double px, double py, double scaleX, double scaleY) {
  const double r = c.brushRadius;
  double h = kFar;
  for (const ContourSegment& s : c.segments) {
    if (py < std::min(s.y0, s.y1) - r - scaleY || py > std::max(s.y0, s.y1) + r + scaleY ||
        px < std::min(s.x0, s.x1) - r - scaleX || px > std::max(s.x0, s.x1) + r + scaleX) {
      continue;
    }
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double vx = px - s.x0;
    const double vy = py - s.y0;
    const double lengthSquared = dx * dx + dy * dy;
    const double t =
        lengthSquared > 1e-20 ? std::clamp((vx * dx + vy * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    h = std::min(h, std::hypot(vx - t * dx, vy - t * dy) - r);
  }
  return h;
}

// The coverage of one sample of an object contour, from its score image.
double ObjectSample(const Mask& mask, const ContourRaster& c, std::int64_t tick, double px,
                    double sy, double scaleX, bool antialias) {
  const MaskContour& contour = *c.contour;
  if (!UsableScores(contour)) return 0.0;
  const double boxWidth = std::max(2.0 * c.hw, 1e-12);
  const double u = ((sy - c.cy) * c.sin + (px - c.cx) * c.cos) / boxWidth + 0.5;
  const double v = ((sy - c.cy) * c.cos - (px - c.cx) * c.sin) / std::max(2.0 * c.hh, 1e-12) + 0.5;
  if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) return 0.0;
  const std::int32_t w = contour.scoreWidth;
  const std::int32_t h = contour.scoreHeight;
  const double fx = std::clamp(w * u - 0.5, 0.0, w - 1.0);
  const double fy = std::clamp(h * v - 0.5, 0.0, h - 1.0);
  const std::int32_t left = static_cast<std::int32_t>(fx);
  const std::int32_t top = static_cast<std::int32_t>(fy);
  const std::int32_t right = std::min(left + 1, w - 1);
  const std::int32_t bottom = std::min(top + 1, h - 1);
  const auto score = [&](std::int32_t col, std::int32_t r) {
    return contour.scores[static_cast<std::size_t>(r) * w + col] / 255.0;
  };
  const double tx = fx - left;
  const double ty = fy - top;
  const double upper = score(left, top) + (score(right, top) - score(left, top)) * tx;
  const double lower = score(left, bottom) + (score(right, bottom) - score(left, bottom)) * tx;
  const double value = upper + (lower - upper) * ty;
  const double upperSlope = score(right, top) - score(left, top);
  const double lowerSlope = score(right, bottom) - score(left, bottom);
  const double slope = upperSlope + (lowerSlope - upperSlope) * ty;
  const double threshold = std::clamp(mask.threshold.ValueAt(tick), 0.0, 1.0);
  const double gradient = std::fabs(slope * w / boxWidth);
  if (antialias && gradient > 1e-9) {
    return std::clamp((value - threshold) / (gradient * scaleX) + 0.5, 0.0, 1.0);
  }
  return value > threshold ? 1.0 : 0.0;
}

void ShapeRow(const Mask& mask, const ContourRaster& c, std::int64_t tick, std::int32_t y,
              double scaleX, double scaleY, int subRows, bool antialias, float* row) {
  const double band = scaleX + scaleY;
  const double py = (y + 0.5) * scaleY;
  for (std::int32_t x = c.x0; x < c.x1; ++x) {
    const double px = (x + 0.5) * scaleX;
    double lx = 0.0;
    double ly = 0.0;
    if (c.shape == MaskShape::Rectangle) {
      ToLocal(c, px, py, lx, ly);
      const double d = RectangleDistance(c, lx, ly);
      if (d < -band || d > band) {
        row[x] = d < -band ? 1.0f : 0.0f;
        continue;
      }
    } else if (c.shape == MaskShape::Ellipse && c.hw > 0.0 && c.hh > 0.0) {
      ToLocal(c, px, py, lx, ly);
      const double q = std::hypot(lx / std::max(c.hw, 1e-12), ly / std::max(c.hh, 1e-12));
      const double b = band / std::max(std::min(c.hw, c.hh), 1e-12);
      if (q < 1.0 - b || q > 1.0 + b) {
        row[x] = q < 1.0 - b ? 1.0f : 0.0f;
        continue;
      }
    }
    double sum = 0.0;
    for (int k = 0; k < subRows; ++k) {
      const double sy = (y + (k + 0.5) / subRows) * scaleY;
      if (c.shape == MaskShape::Object) {
        sum += ObjectSample(mask, c, tick, px, sy, scaleX, antialias);
        continue;
      }
      double h = kFar;
      if (c.shape == MaskShape::Brush) {
        h = BrushDistance(c, px, sy, scaleX, scaleY);
      } else {
        ToLocal(c, px, sy, lx, ly);
        h = c.shape == MaskShape::Rectangle ? RectangleDistance(c, lx, ly)
                                            : EllipseDistance(c, lx, ly);
      }
      sum += antialias ? std::clamp(0.5 - h / scaleX, 0.0, 1.0) : (h < 0.0 ? 1.0 : 0.0);
    }
    row[x] = static_cast<float>(sum / subRows);
  }
}

}  // namespace

bool FlattenCubic(ContourPoint p0, ContourPoint c1, ContourPoint c2, ContourPoint p3,
                  std::vector<ContourSegment>& segments, int depth) {
  if (segments.size() >= kMaxContourSegments) return false;
  const double dx = p3.x - p0.x;
  const double dy = p3.y - p0.y;
  if (depth >= kMaxFlattenDepth ||
      (DistanceToChord(c1, p0, dx, dy) <= kFlatness && DistanceToChord(c2, p0, dx, dy) <= kFlatness)) {
    segments.push_back({p0.x, p0.y, p3.x, p3.y});
    return true;
  }
  const ContourPoint a = Mid(p0, c1);
  const ContourPoint b = Mid(c1, c2);
  const ContourPoint c = Mid(c2, p3);
  const ContourPoint ab = Mid(a, b);
  const ContourPoint bc = Mid(b, c);
  const ContourPoint middle = Mid(ab, bc);
  return FlattenCubic(p0, a, ab, middle, segments, depth + 1) &&
         FlattenCubic(middle, bc, c, p3, segments, depth + 1);
}

bool RasterizeContour(const Mask& mask, const MaskContour& contour, std::int64_t tick,
                      double frameWidth, double frameHeight, std::int32_t rasterWidth,
                      std::int32_t rasterHeight, double scaleX, double scaleY, ContourRaster& out,
                      std::string* message) {
  out = ContourRaster{};
  out.contour = &contour;
  out.shape = contour.shape;
  out.combine = contour.combine;
  const double theta = contour.rotation.ValueAt(tick) * kDegreesToRadians;
  out.cos = std::cos(theta);
  out.sin = std::sin(theta);
  out.cx = contour.x.ValueAt(tick) * frameWidth;
  out.cy = contour.y.ValueAt(tick) * frameHeight;
  out.hw = std::max(0.0, contour.width.ValueAt(tick) * frameWidth / 2.0);
  out.hh = std::max(0.0, contour.height.ValueAt(tick) * frameHeight / 2.0);
  out.brushRadius = std::max(0.0, contour.brushSize.ValueAt(tick)) / 2.0;
  const int margin = mask.antialias ? 2 : 1;

  if (contour.shape == MaskShape::Path || contour.shape == MaskShape::Brush) {
    if (!BuildSegments(contour, tick, frameWidth, frameHeight, out)) {
      return crl::platform::FailWith(message,
                                     "The mask contour exceeds the 16384-segment raster limit.");
    }
    if (out.segments.empty()) return true;
    Bounds bounds;
    for (const ContourSegment& s : out.segments) {
      bounds.Add(s.x0, s.y0);
      bounds.Add(s.x1, s.y1);
    }
    if (contour.shape == MaskShape::Brush) {
      bounds.minX -= out.brushRadius;
      bounds.minY -= out.brushRadius;
      bounds.maxX += out.brushRadius;
      bounds.maxY += out.brushRadius;
    }
    SetBox(out, bounds, scaleX, scaleY, margin, rasterWidth, rasterHeight);
    return true;
  }
  if (contour.shape == MaskShape::Object && UsableScores(contour)) {
    std::int32_t g = 0, f = 0, top = 0, bottom = 0;
    if (!ScoreExtent(contour, g, f, top, bottom)) return true;
    const double w = contour.scoreWidth;
    const double h = contour.scoreHeight;
    Bounds bounds;
    for (double u : {(g - 2) / w, (f + 3) / w}) {
      for (double v : {(top - 2) / h, (bottom + 3) / h}) {
        const ContourPoint p = ToFrame(out, (u - 0.5) * 2.0 * out.hw, (v - 0.5) * 2.0 * out.hh);
        bounds.Add(p.x, p.y);
      }
    }
    SetBox(out, bounds, scaleX, scaleY, margin, rasterWidth, rasterHeight);
    return true;
  }
  const double ex = std::fabs(out.sin) * out.hh + std::fabs(out.cos) * out.hw;
  const double ey = std::fabs(out.cos) * out.hh + std::fabs(out.sin) * out.hw;
  Bounds bounds;
  bounds.Add(out.cx - ex, out.cy - ey);
  bounds.Add(out.cx + ex, out.cy + ey);
  SetBox(out, bounds, scaleX, scaleY, margin, rasterWidth, rasterHeight);
  return true;
}

void ContourRowCoverage(const Mask& mask, const ContourRaster& contour, std::int64_t tick,
                        std::int32_t y, std::int32_t rasterWidth, double scaleX, double scaleY,
                        float* row, std::vector<double>& crossings) {
  std::fill(row, row + rasterWidth, 0.0f);
  if (contour.x0 >= contour.x1) return;
  const int subRows = mask.antialias ? 4 : 1;
  if (contour.shape == MaskShape::Path) {
    if (crossings.capacity() < contour.segments.size()) crossings.reserve(contour.segments.size());
    PathRow(contour, y, rasterWidth, scaleX, scaleY, subRows, mask.antialias, row, crossings);
  } else {
    ShapeRow(mask, contour, tick, y, scaleX, scaleY, subRows, mask.antialias, row);
  }
}

}  // namespace rhv::project
