#include <algorithm>
#include <cmath>

#include "graphics/svg/svg_raster_state.h"

namespace rhv::media {

namespace {

bool WithinTolerance(float x1, float y1, float x2, float y2, float tolerance) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  return dx * dx + dy * dy < tolerance * tolerance;
}

}  // namespace

void SvgRasterizer::AddPathPoint(float x, float y, std::uint8_t flags) {
  if (!points.empty()) {
    SvgRasterPoint& last = points.back();
    if (WithinTolerance(last.x, last.y, x, y, distanceTolerance)) {
      last.flags = static_cast<std::uint8_t>(last.flags | flags);
      return;
    }
  }
  if (points.size() >= kSvgMaxPathPoints) return;
  SvgRasterPoint point;
  point.x = x;
  point.y = y;
  point.flags = flags;
  points.push_back(point);
}

void SvgRasterizer::AppendPathPoint(const SvgRasterPoint& point) {
  if (points.size() >= kSvgMaxPathPoints) return;
  points.push_back(point);
}

void SvgRasterizer::AddEdge(float x0, float y0, float x1, float y1) {
  // NaN from overflowing outline maths has no place in the sorted edge list.
  if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
  if (y0 == y1 || EdgesFull()) return;
  SvgRasterEdge edge;
  if (y0 < y1) {
    edge = {x0, y0, x1, y1, 1};
  } else {
    edge = {x1, y1, x0, y0, -1};
  }
  edges.push_back(edge);
}

void SvgRasterizer::FlattenCubic(float x1, float y1, float x2, float y2, float x3, float y3,
                                 float x4, float y4, int depth, std::uint8_t flags) {
  if (depth > 10) return;
  const float dx = x4 - x1;
  const float dy = y4 - y1;
  const float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
  const float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
  if ((d2 + d3) * (d2 + d3) < tessellationTolerance * (dx * dx + dy * dy)) {
    AddPathPoint(x4, y4, flags);
    return;
  }
  const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
  const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
  const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
  const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
  const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
  const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
  FlattenCubic(x1, y1, x12, y12, x123, y123, x1234, y1234, depth + 1, 0);
  FlattenCubic(x1234, y1234, x234, y234, x34, y34, x4, y4, depth + 1, flags);
}

void SvgRasterizer::FlattenFill(const SvgShape& shape, float scale) {
  for (const SvgPath& path : shape.paths) {
    if (path.points.size() < 2) continue;
    points.clear();
    const float* p = path.points.data();
    AddPathPoint(p[0] * scale, p[1] * scale, 0);
    for (std::size_t i = 0; i + 8 <= path.points.size(); i += 6) {
      FlattenCubic(p[i] * scale, p[i + 1] * scale, p[i + 2] * scale, p[i + 3] * scale,
                   p[i + 4] * scale, p[i + 5] * scale, p[i + 6] * scale, p[i + 7] * scale, 0, 0);
    }
    AddPathPoint(p[0] * scale, p[1] * scale, 0);
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      AddEdge(points[j].x, points[j].y, points[i].x, points[i].y);
    }
  }
}

}  // namespace rhv::media
