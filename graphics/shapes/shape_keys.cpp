#include "graphics/shapes/shape_keys.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "graphics/model/graphic_instance_values.h"

namespace rhv::gfx {
namespace {

using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
using rhv::project::GraphicPaint;
using rhv::project::GraphicPaintStop;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr std::int32_t kLargestRasterSide = 16384;

double HalfWidth(const GraphicNode& node, std::int64_t time) {
  return std::max(node.width.ValueAt(time) / 2.0, 0.0);
}
double HalfHeight(const GraphicNode& node, std::int64_t time) {
  return std::max(node.height.ValueAt(time) / 2.0, 0.0);
}

std::vector<ShapePoint> OutlinePoints(const GraphicNode& node, std::int64_t time) {
  if (node.kind == GraphicNodeKind::Path) return FlattenGraphicPath(node, time);
  const double w = HalfWidth(node, time), h = HalfHeight(node, time);
  return {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
}

// How far the stroke reaches beyond the outline, in shape units.
double StrokeReach(const GraphicNode& node, std::int64_t time) {
  if (!node.stroke.enabled) return 0.0;
  double reach = std::max(node.stroke.width.ValueAt(time), 0.0) / 2.0;
  if (node.kind == GraphicNodeKind::Path && node.stroke.join == rhv::project::GraphicLineJoin::Miter) {
    reach *= std::max(node.stroke.miterLimit.ValueAt(time), 1.0);
  }
  return reach;
}

ShapeColor ColorAt(const rhv::project::GraphicColor& color, std::int64_t time) {
  std::array<float, 4> out{};
  return rhv::project::EvaluateColorCurves(color, out, time);
}

struct EvaluatedStop {
  double offset;
  ShapeColor color;
};

std::vector<EvaluatedStop> SortedStops(const std::vector<GraphicPaintStop>& stops,
                                       std::int64_t time) {
  std::vector<EvaluatedStop> out;
  for (const GraphicPaintStop& stop : stops)
    out.push_back({std::clamp(stop.offset.ValueAt(time), 0.0, 1.0), ColorAt(stop.color, time)});
  std::stable_sort(out.begin(), out.end(),
                   [](const EvaluatedStop& a, const EvaluatedStop& b) { return a.offset < b.offset; });
  return out;
}

// The stops' colour at an offset of the merged list; `firstOfValue` chooses between stops that
// sit exactly there.
ShapeColor StopColorAt(const std::vector<EvaluatedStop>& stops, double offset, bool firstOfValue) {
  if (stops.empty()) return {1.0f, 1.0f, 1.0f, 1.0f};
  const EvaluatedStop* first = nullptr;
  const EvaluatedStop* last = nullptr;
  for (const EvaluatedStop& stop : stops) {
    if (stop.offset != offset) continue;
    if (first == nullptr) first = &stop;
    last = &stop;
  }
  if (first != nullptr) return firstOfValue ? first->color : last->color;
  if (offset < stops.front().offset) return stops.front().color;
  if (offset > stops.back().offset) return stops.back().color;
  std::size_t k = 0;
  while (k + 1 < stops.size() && stops[k + 1].offset < offset)
    ++k;
  const EvaluatedStop& a = stops[k];
  const EvaluatedStop& b = stops[k + 1];
  const double gap = b.offset - a.offset;
  const double t = std::clamp(gap > 0.0 ? (offset - a.offset) / gap : 0.0, 0.0, 1.0);
  ShapeColor out;
  for (std::size_t i = 0; i < 4; ++i)
    out[i] = static_cast<float>(a.color[i] + (b.color[i] - a.color[i]) * t);
  return out;
}

// The dash contour of a key in shape units; empty for kinds without one.
std::vector<ShapePoint> DashContour(const GraphicShapeKey& key, bool& closed) {
  const double w = key.halfWidth, h = key.halfHeight;
  std::vector<ShapePoint> points;
  if (key.kind == 4) {
    closed = key.closed;
    return key.points;
  }
  closed = true;
  if (key.kind == 3) {
    for (int k = 0; k <= 128; ++k) {
      const double angle = (-90.0 + k * 2.8125) * kRadiansPerDegree;
      points.emplace_back(w * std::cos(angle), h * std::sin(angle));
    }
    points.back() = points.front();
    return points;
  }
  if (key.kind != 2) return {};
  const double r = std::clamp(key.cornerRadius, 0.0, std::min(w, h));
  points.emplace_back(w, r - h);
  const ShapePoint centres[4] = {{w - r, h - r}, {r - w, h - r}, {r - w, r - h}, {w - r, r - h}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j <= 32; ++j) {
      const double angle = (i + j / 32.0) * 90.0 * kRadiansPerDegree;
      points.emplace_back(centres[i].first + r * std::cos(angle),
                          centres[i].second + r * std::sin(angle));
    }
  }
  points.push_back(points.front());
  return points;
}

// Drops repeated points and the middle of three collinear points that do not turn back.
std::vector<ShapePoint> SimplifyContour(const std::vector<ShapePoint>& points) {
  std::vector<ShapePoint> out;
  for (const ShapePoint& p : points) {
    if (!out.empty() && out.back() == p) continue;
    while (out.size() >= 2) {
      const ShapePoint& a = out[out.size() - 2];
      const ShapePoint& b = out.back();
      const double ux = b.first - a.first, uy = b.second - a.second;
      const double vx = p.first - b.first, vy = p.second - b.second;
      if (ux * vy - uy * vx != 0.0 || ux * vx + uy * vy < 0.0) break;
      out.pop_back();
    }
    out.push_back(p);
  }
  return out;
}

bool IsDot(const DashPiece& piece) {
  return piece.points.size() == 2 && piece.points[0] == piece.points[1];
}

// Walks the pattern along the contour; false when the work limit or the contour fails.
bool WalkDashes(const std::vector<ShapePoint>& contour, bool closed,
                const std::vector<double>& pattern, double sum, double dashOffset,
                std::vector<DashPiece>& pieces) {
  std::vector<double> cumulative{0.0};
  for (std::size_t i = 1; i < contour.size(); ++i) {
    const double step = std::hypot(contour[i].first - contour[i - 1].first,
                                   contour[i].second - contour[i - 1].second);
    const double next = cumulative.back() + step;
    if (!(next > cumulative.back())) return false;
    cumulative.push_back(next);
  }
  const double total = cumulative.back();
  if (!std::isfinite(total) || !(total > 0.0)) return false;
  const double f = std::fmod(dashOffset, sum);
  if (!std::isfinite(f)) return false;
  double g = f < 0.0 ? -(f + sum) : -f;
  std::int64_t work = static_cast<std::int64_t>(contour.size());
  std::size_t i = 0;
  double firstStart = -1.0;
  double lastEnd = -1.0;
  while (true) {
    const double d = pattern[i];
    if (++work > kMostDashWork) return false;
    const double end = g + d;
    if (i % 2 == 0 && end >= 0.0 &&
        (std::min(end, total) > std::max(g, 0.0) || (d == 0.0 && g >= 0.0))) {
      const double t0 = std::max(g, 0.0), t1 = std::min(end, total);
      DashPiece piece;
      const auto [start, direction] = PointAtLength(contour, cumulative, t0);
      piece.points.push_back(start);
      piece.direction = direction;
      for (std::size_t v = 0; v < contour.size(); ++v) {
        if (cumulative[v] > t0 && cumulative[v] < t1) {
          piece.points.push_back(contour[v]);
          ++work;
        }
      }
      piece.points.push_back(PointAtLength(contour, cumulative, t1).first);
      work += 2;
      if (work > kMostDashWork) return false;
      // A dash that starts where the previous one ended (a zero gap) carries it on, unless
      // the previous one is a dot.
      const bool continues = t1 > t0 && !pieces.empty() && pieces.back().points.back() == start &&
                             pieces.back().points.front() != pieces.back().points.back();
      if (continues) {
        pieces.back().points.insert(pieces.back().points.end(), piece.points.begin() + 1,
                                    piece.points.end());
      } else {
        if (pieces.empty()) firstStart = t0;
        pieces.push_back(std::move(piece));
      }
      lastEnd = t1;
    }
    if (end > total) break;
    g = end;
    i = (i + 1) % pattern.size();
  }
  if (!closed || pieces.empty()) return true;
  if (firstStart != 0.0 || lastEnd != total) return true;
  if (pieces.size() == 1) {
    pieces.front().closed = true;
    return true;
  }
  DashPiece& first = pieces.front();
  DashPiece last = std::move(pieces.back());
  pieces.pop_back();
  if (IsDot(first) && IsDot(last)) return true;
  last.points.insert(last.points.end(), first.points.begin() + 1, first.points.end());
  first.points = std::move(last.points);
  return true;
}

}  // namespace

std::pair<ShapePoint, ShapePoint> PointAtLength(const std::vector<ShapePoint>& points,
                                                const std::vector<double>& cumulative,
                                                double length) {
  if (points.size() < 2) return {points.empty() ? ShapePoint{} : points.front(), {}};
  std::size_t i = 0;
  while (i + 2 < points.size() && cumulative[i + 1] < length)
    ++i;
  const ShapePoint& a = points[i];
  const ShapePoint& b = points[i + 1];
  const double span = cumulative[i + 1] - cumulative[i];
  const double t = span > 0.0 ? std::clamp((length - cumulative[i]) / span, 0.0, 1.0) : 0.0;
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double norm = std::hypot(dx, dy);
  const ShapePoint direction = norm > 0.0 ? ShapePoint{dx / norm, dy / norm} : ShapePoint{};
  return {{a.first + dx * t, a.second + dy * t}, direction};
}

GraphicPixelRect GraphicShapeBounds(const GraphicNode& node, std::int64_t time,
                                    const GraphicAffine& pixel, std::int32_t outputWidth,
                                    std::int32_t outputHeight) {
  const std::vector<ShapePoint> outline = OutlinePoints(node, time);
  if (outline.empty()) return {};
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  for (const ShapePoint& point : outline) {
    const auto [x, y] = pixel.Apply(point.first, point.second);
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  const double s = std::max(std::hypot(pixel.a, pixel.b), std::hypot(pixel.c, pixel.d));
  double reach = StrokeReach(node, time) * s;
  for (const rhv::project::GraphicFilter& filter : node.filters) {
    if (!filter.enabled) continue;
    double extent = std::max(filter.radius.ValueAt(time), 0.0);
    if (filter.kind == rhv::project::GraphicFilterKind::DropShadow) {
      extent += std::hypot(filter.offsetX.ValueAt(time), filter.offsetY.ValueAt(time));
    }
    reach = std::max(reach, s * extent);
  }
  const double margin =
      std::min(2.0 * std::max(outputWidth, outputHeight), reach + 1.0);
  const auto clampTo = [](double v, std::int32_t limit) {
    return static_cast<std::int32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  const std::int32_t x0 = clampTo(std::floor(minX - margin), outputWidth);
  const std::int32_t y0 = clampTo(std::floor(minY - margin), outputHeight);
  const std::int32_t x1 = clampTo(std::ceil(maxX + margin), outputWidth);
  const std::int32_t y1 = clampTo(std::ceil(maxY + margin), outputHeight);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool PlaceGraphicShape(const GraphicNode& node, std::int64_t time, const GraphicAffine& pixel,
                       std::int32_t outputWidth, std::int32_t outputHeight,
                       GraphicShapePlacement& placement) {
  if (node.kind != GraphicNodeKind::Path &&
      (!(HalfWidth(node, time) > 0.0) || !(HalfHeight(node, time) > 0.0))) {
    return false;
  }
  const std::vector<ShapePoint> outline = OutlinePoints(node, time);
  if (outline.empty()) return false;
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  for (const auto& [x, y] : outline) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  for (double v : {minX, minY, maxX, maxY}) {
    if (!std::isfinite(v)) return false;
  }
  const double sx = std::hypot(pixel.a, pixel.b), sy = std::hypot(pixel.c, pixel.d);
  if (sx <= 0.0000001 || sy <= 0.0000001) return false;
  if (std::fabs(pixel.a * pixel.c + pixel.b * pixel.d) > 0.001 * sx * sy) return false;
  if (pixel.a * pixel.d - pixel.b * pixel.c <= 0.0) return false;
  const double margin = std::max(sx, sy) * StrokeReach(node, time) + 1.0;
  const auto side = [](double extent, std::int32_t output) {
    const double most = std::max(2.0 * output, 1.0);
    return static_cast<std::int32_t>(std::clamp(std::ceil(extent), 1.0, most));
  };
  placement.scaleX = sx;
  placement.scaleY = sy;
  placement.rasterWidth = side((maxX - minX) * sx + 2.0 * margin, outputWidth);
  placement.rasterHeight = side((maxY - minY) * sy + 2.0 * margin, outputHeight);
  // A raster larger than any output may be is not drawn rotation-free: the shape falls back to
  // the part of the output it can touch.
  if (placement.rasterWidth > kLargestRasterSide || placement.rasterHeight > kLargestRasterSide) {
    return false;
  }
  placement.translateX = margin - sx * minX;
  placement.translateY = margin - sy * minY;
  const double midX = (minX + maxX) / 2.0, midY = (minY + maxY) / 2.0;
  const auto [cx, cy] = pixel.Apply(midX, midY);
  placement.centerX = static_cast<float>(cx);
  placement.centerY = static_cast<float>(cy);
  placement.rotation = static_cast<float>(std::atan2(pixel.b, pixel.a) / kRadiansPerDegree);
  placement.layerScaleX = placement.layerScaleY = 1.0f;
  placement.pivotX = static_cast<float>((midX - minX) * sx + margin);
  placement.pivotY = static_cast<float>((midY - minY) * sy + margin);
  return true;
}

bool PlaceGraphicVideo(const GraphicNode& node, std::int64_t time, const GraphicAffine& pixel,
                       GraphicVideoPlacement& placement) {
  const double w = HalfWidth(node, time), h = HalfHeight(node, time);
  if (!(w > 0.0) || !(h > 0.0)) return false;
  const auto [cx, cy] = pixel.Apply(0.0, 0.0);
  const auto [ux1, uy1] = pixel.Apply(w, 0.0);
  const auto [vx1, vy1] = pixel.Apply(0.0, h);
  const double ux = ux1 - cx, uy = uy1 - cy, vx = vx1 - cx, vy = vy1 - cy;
  const double u = std::hypot(ux, uy), v = std::hypot(vx, vy);
  if (!(u > 0.0) || !(v > 0.0)) return false;
  if (std::fabs(ux * vx + uy * vy) / (u * v) > 0.001) return false;
  if (!(ux * vy - uy * vx > 0.0)) return false;
  placement = {cx, cy, 2.0 * u, 2.0 * v, std::atan2(uy, ux) / kRadiansPerDegree, u / w};
  return true;
}

ShapePaint EvaluateShapePaint(const GraphicPaint& paint, std::int64_t time) {
  ShapePaint out;
  if (paint.kind == rhv::project::GraphicPaintKind::None) return out;
  out.kind = static_cast<std::int32_t>(paint.kind);
  const double opacity = std::clamp(paint.opacity.ValueAt(time), 0.0, 1.0);
  out.color = ColorAt(paint.color, time);
  out.color[3] = static_cast<float>(out.color[3] * opacity);
  if (paint.kind == rhv::project::GraphicPaintKind::Solid) return out;
  out.start = {paint.startX.ValueAt(time), paint.startY.ValueAt(time)};
  out.end = {paint.endX.ValueAt(time), paint.endY.ValueAt(time)};
  const std::vector<EvaluatedStop> colors = SortedStops(paint.stops, time);
  const std::vector<EvaluatedStop> opacities = SortedStops(paint.opacityStops, time);
  std::vector<EvaluatedStop> merged;
  if (opacities.empty()) {
    merged = colors;
  } else {
    std::vector<double> offsets;
    for (const EvaluatedStop& s : colors)
      offsets.push_back(s.offset);
    for (const EvaluatedStop& s : opacities)
      offsets.push_back(s.offset);
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      const bool firstOfValue = i == 0 || offsets[i - 1] != offsets[i];
      ShapeColor color = StopColorAt(colors, offsets[i], firstOfValue);
      color[3] = StopColorAt(opacities, offsets[i], firstOfValue)[3];
      merged.push_back({offsets[i], color});
    }
  }
  for (const EvaluatedStop& stop : merged) {
    out.stopOffsets.push_back(stop.offset);
    ShapeColor color = stop.color;
    color[3] = static_cast<float>(color[3] * opacity);
    out.stopColors.push_back(color);
  }
  return out;
}

void BuildShapeDashes(GraphicShapeKey& key, const rhv::project::GraphicStroke& stroke,
                      std::int64_t time) {
  key.dashed = false;
  key.dashFailed = false;
  key.dashPieces.clear();
  if (stroke.dashPattern.empty() || !(key.strokeWidth > 0.0)) return;
  if (stroke.dashPattern.size() > static_cast<std::size_t>(kMostDashWork)) {
    key.dashFailed = true;
    return;
  }
  std::vector<double> pattern;
  double sum = 0.0;
  for (const rhv::project::Curve& entry : stroke.dashPattern) {
    const double length = entry.ValueAt(time);
    if (!std::isfinite(length) || length < 0.0) return;  // an unusable pattern strokes solid
    pattern.push_back(length);
    sum += length;
  }
  if (!std::isfinite(sum) || !(sum > 0.0)) return;
  if (pattern.size() % 2 == 1) {
    const std::size_t count = pattern.size();
    for (std::size_t i = 0; i < count; ++i)
      pattern.push_back(pattern[i]);
    sum *= 2.0;
  }
  bool closed = false;
  const std::vector<ShapePoint> raw = DashContour(key, closed);
  if (raw.empty()) return;
  key.dashed = true;
  if (raw.size() > static_cast<std::size_t>(kMostDashWork)) {
    key.dashFailed = true;
    return;
  }
  const std::vector<ShapePoint> contour = SimplifyContour(raw);
  if (contour.size() < 2) return;
  if (!WalkDashes(contour, closed, pattern, sum, stroke.dashOffset.ValueAt(time), key.dashPieces)) {
    key.dashFailed = true;
  }
}

std::uint64_t ShapeKeyCost(const GraphicShapeKey& key) {
  std::uint64_t cost = sizeof(GraphicShapeKey) + 16 * key.points.size();
  for (const DashPiece& piece : key.dashPieces)
    cost += sizeof(DashPiece) + 16 * piece.points.size();
  for (const ShapePaint* paint : {&key.fill, &key.stroke})
    cost += 8 * paint->stopOffsets.size() + 16 * paint->stopColors.size();
  return cost;
}

GraphicShapeKey MakeGraphicShapeKey(const GraphicNode& node, std::int64_t time,
                                    const GraphicAffine& rasterTransform, std::int32_t rasterX,
                                    std::int32_t rasterY, std::int32_t rasterWidth,
                                    std::int32_t rasterHeight) {
  GraphicShapeKey key;
  key.kind = node.kind == GraphicNodeKind::Ellipse ? 3 : node.kind == GraphicNodeKind::Path ? 4 : 2;
  key.transform = {rasterTransform.a, rasterTransform.b, rasterTransform.c,
                   rasterTransform.d, rasterTransform.e, rasterTransform.f};
  key.rasterX = rasterX;
  key.rasterY = rasterY;
  key.rasterWidth = rasterWidth;
  key.rasterHeight = rasterHeight;
  key.halfWidth = HalfWidth(node, time);
  key.halfHeight = HalfHeight(node, time);
  key.cornerRadius = std::max(node.cornerRadius.ValueAt(time), 0.0);
  key.strokeWidth = node.stroke.enabled ? std::max(node.stroke.width.ValueAt(time), 0.0) : 0.0;
  key.miterLimit = std::max(node.stroke.miterLimit.ValueAt(time), 1.0);
  key.join = static_cast<std::int32_t>(node.stroke.join);
  key.cap = static_cast<std::int32_t>(node.stroke.cap);
  key.closed = node.closed;
  key.nonzeroFill = node.nonzeroFill;
  if (node.kind == GraphicNodeKind::Path) key.points = FlattenGraphicPath(node, time);
  key.fill = EvaluateShapePaint(node.fill, time);
  if (key.strokeWidth > 0.0) key.stroke = EvaluateShapePaint(node.stroke.paint, time);
  BuildShapeDashes(key, node.stroke, time);
  return key;
}

}  // namespace rhv::gfx
