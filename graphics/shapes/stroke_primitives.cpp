#include "graphics/shapes/stroke_primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rhv::gfx {
namespace {

constexpr double kShortSegment = 1e-7;
constexpr double kFlatTriangle = 1e-6;
constexpr double kGridMargin = 1e-5;
constexpr std::size_t kMostCellEntries = 1048576;

StrokePrimitive Segment(const ShapePoint& a, const ShapePoint& b, double h) {
  StrokePrimitive s;
  s.kind = StrokePrimitive::kSegment;
  s.p0 = a;
  s.p1 = b;
  s.halfWidth = h;
  const double dx = b.first - a.first;
  const double dy = b.second - a.second;
  s.length = std::hypot(dx, dy);
  if (s.length > kShortSegment) s.p2 = {dx / s.length, dy / s.length};
  return s;
}

StrokePrimitive Disk(const ShapePoint& centre, double radius) {
  StrokePrimitive d;
  d.kind = StrokePrimitive::kDisk;
  d.p0 = centre;
  d.halfWidth = radius;
  return d;
}

StrokePrimitive Triangle(const ShapePoint& a, const ShapePoint& b, const ShapePoint& c) {
  StrokePrimitive t;
  t.kind = StrokePrimitive::kTriangle;
  t.p0 = a;
  t.p1 = b;
  t.p2 = c;
  return t;
}

// The join at vertex v between the neighbours before and after it; `emit` answers whether to
// stop.
template <typename Emit>
bool EmitJoin(const ShapePoint& p, const ShapePoint& v, const ShapePoint& n,
              const StrokeStyle& style, Emit& emit) {
  const double h = style.halfWidth;
  double ux = v.first - p.first, uy = v.second - p.second;
  double wx = n.first - v.first, wy = n.second - v.second;
  const double ul = std::hypot(ux, uy);
  const double wl = std::hypot(wx, wy);
  if (!(ul > kShortSegment) || !(wl > kShortSegment)) return false;
  ux /= ul;
  uy /= ul;
  wx /= wl;
  wy /= wl;
  const double c = ux * wy - uy * wx;
  if (std::fabs(c) <= kShortSegment) {
    // Straight on, or turning back: a reversal is capped round whatever the join.
    return ux * wx + uy * wy < 0.0 && emit(Disk(v, h));
  }
  const double side = c > 0.0 ? -1.0 : 1.0;
  const ShapePoint a{v.first + side * h * -uy, v.second + side * h * ux};
  const ShapePoint b{v.first + side * h * -wy, v.second + side * h * wx};
  if (emit(Triangle(v, a, b))) return true;
  if (style.join == 2) return false;
  if (style.join == 1) return emit(Disk(v, h));
  const double t = ((b.first - a.first) * wy - (b.second - a.second) * wx) / c;
  const ShapePoint x{a.first + t * ux, a.second + t * uy};
  const double ratio = std::hypot(x.first - v.first, x.second - v.second) / h;
  if (!std::isfinite(ratio) || ratio > std::max(style.miterLimit, 1.0)) return false;
  return emit(Triangle(a, x, b)) || emit(Triangle(v, a, x)) || emit(Triangle(v, x, b));
}

// Walks the decomposition in its fixed order; stops as soon as `emit` answers true.
template <typename Emit>
bool Decompose(const std::vector<ShapePoint>& points, const StrokeStyle& style, Emit&& emit) {
  const std::size_t n = points.size();
  const double h = style.halfWidth;
  if (n < 2 || !(h > 0.0)) return false;
  for (std::size_t i = 1; i < n; ++i) {
    if (emit(Segment(points[i - 1], points[i], h))) return true;
  }
  if (style.closed) {
    // A repeated first point closes the outline: its vertices are the n - 1 distinct ones.
    const std::size_t count = points.back() == points.front() ? n - 1 : n;
    for (std::size_t i = 0; i < count; ++i) {
      const ShapePoint& before = points[(i + count - 1) % count];
      const ShapePoint& after = points[(i + 1) % count];
      if (EmitJoin(before, points[i], after, style, emit)) return true;
    }
    return false;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (EmitJoin(points[i - 1], points[i], points[i + 1], style, emit)) return true;
  }
  if (style.cap == 1) {
    return emit(Disk(points.front(), h)) || emit(Disk(points.back(), h));
  }
  if (style.cap == 2) {
    StrokePrimitive first = Segment(points[0], points[1], h);
    first.startExtension = h;
    StrokePrimitive last = Segment(points[n - 2], points[n - 1], h);
    last.endExtension = h;
    return emit(first) || emit(last);
  }
  return false;
}

// A disk's box is its centre; the grid grows every box by the reach of its piece.
void PrimitiveBox(const StrokePrimitive& p, double& x0, double& y0, double& x1, double& y1) {
  x0 = x1 = p.p0.first;
  y0 = y1 = p.p0.second;
  auto add = [&](const ShapePoint& q) {
    x0 = std::min(x0, q.first);
    y0 = std::min(y0, q.second);
    x1 = std::max(x1, q.first);
    y1 = std::max(y1, q.second);
  };
  if (p.kind == StrokePrimitive::kSegment) add(p.p1);
  if (p.kind == StrokePrimitive::kTriangle) {
    add(p.p1);
    add(p.p2);
  }
}

bool IsFlatTriangle(const StrokePrimitive& p) {
  if (p.kind != StrokePrimitive::kTriangle) return false;
  const double area = (p.p1.first - p.p0.first) * (p.p2.second - p.p0.second) -
                      (p.p2.first - p.p0.first) * (p.p1.second - p.p0.second);
  return std::fabs(area) < kFlatTriangle;
}

std::uint32_t CellOf(double value, double origin, double extent) {
  const double cell = std::trunc((value - origin) / extent * StrokeGrid::kCells);
  if (!(cell > 0.0)) return 0;
  return static_cast<std::uint32_t>(std::min(cell, static_cast<double>(StrokeGrid::kCells - 1)));
}

}  // namespace

void BuildStrokePrimitives(const std::vector<ShapePoint>& points, const StrokeStyle& style,
                           std::vector<StrokePrimitive>& out) {
  Decompose(points, style, [&out](const StrokePrimitive& p) {
    out.push_back(p);
    return false;
  });
}

bool PrimitiveContainsPoint(const StrokePrimitive& p, double x, double y) {
  switch (p.kind) {
    case StrokePrimitive::kSegment: {
      if (!(p.length > kShortSegment)) return false;
      const double dx = x - p.p0.first, dy = y - p.p0.second;
      const double along = dx * p.p2.first + dy * p.p2.second;
      const double across = std::fabs(p.p2.first * dy - p.p2.second * dx);
      return along >= -p.startExtension && along <= p.length + p.endExtension &&
             across <= p.halfWidth;
    }
    case StrokePrimitive::kTriangle: {
      const ShapePoint* corners[3] = {&p.p0, &p.p1, &p.p2};
      bool negative = false, positive = false;
      for (int i = 0; i < 3; ++i) {
        const ShapePoint& a = *corners[i];
        const ShapePoint& b = *corners[(i + 1) % 3];
        const double cross =
            (b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first);
        negative = negative || cross < -kShortSegment;
        positive = positive || cross > kShortSegment;
      }
      return !(negative && positive);
    }
    default:
      return std::hypot(x - p.p0.first, y - p.p0.second) <= p.halfWidth;
  }
}

bool StrokeContainsPoint(const std::vector<ShapePoint>& points, const StrokeStyle& style, double x,
                         double y) {
  return Decompose(points, style,
                   [x, y](const StrokePrimitive& p) { return PrimitiveContainsPoint(p, x, y); });
}

StrokeGrid BuildStrokeGrid(const std::vector<ShapePoint>& points, const StrokeStyle& style) {
  StrokeGrid grid;
  BuildStrokePrimitives(points, style, grid.primitives);
  if (grid.primitives.empty()) {
    grid.ready = true;
    return grid;
  }
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
  std::vector<std::array<double, 4>> boxes(grid.primitives.size());
  for (std::uint32_t i = 0; i < grid.primitives.size(); ++i) {
    const StrokePrimitive& p = grid.primitives[i];
    if (IsFlatTriangle(p)) {
      grid.loose.push_back(i);
      continue;
    }
    auto& [x0, y0, x1, y1] = boxes[i];
    PrimitiveBox(p, x0, y0, x1, y1);
    const double grow = std::max(p.startExtension, p.endExtension) + p.halfWidth + kGridMargin;
    x0 -= grow;
    y0 -= grow;
    x1 += grow;
    y1 += grow;
    minX = std::min(minX, x0);
    minY = std::min(minY, y0);
    maxX = std::max(maxX, x1);
    maxY = std::max(maxY, y1);
  }
  if (grid.loose.size() == grid.primitives.size()) {
    grid.ready = true;
    return grid;
  }
  grid.minX = minX;
  grid.minY = minY;
  grid.width = maxX - minX;
  grid.height = maxY - minY;
  if (!std::isfinite(grid.width) || !std::isfinite(grid.height) || !(grid.width > 0.0) ||
      !(grid.height > 0.0)) {
    return grid;
  }
  std::size_t entries = 0;
  std::size_t nextLoose = 0;
  for (std::uint32_t i = 0; i < grid.primitives.size(); ++i) {
    if (nextLoose < grid.loose.size() && grid.loose[nextLoose] == i) {
      ++nextLoose;
      continue;
    }
    const auto& [x0, y0, x1, y1] = boxes[i];
    const std::uint32_t c0 = CellOf(x0, minX, grid.width), c1 = CellOf(x1, minX, grid.width);
    const std::uint32_t r0 = CellOf(y0, minY, grid.height), r1 = CellOf(y1, minY, grid.height);
    entries += static_cast<std::size_t>(r1 - r0 + 1) * (c1 - c0 + 1);
    if (entries > kMostCellEntries) {
      for (auto& cell : grid.cells)
        cell.clear();
      return grid;
    }
    for (std::uint32_t r = r0; r <= r1; ++r) {
      for (std::uint32_t c = c0; c <= c1; ++c)
        grid.cells[r * StrokeGrid::kCells + c].push_back(i);
    }
  }
  grid.ready = true;
  return grid;
}

bool StrokeGridContainsPoint(const StrokeGrid& grid, double x, double y) {
  for (std::uint32_t i : grid.loose) {
    if (PrimitiveContainsPoint(grid.primitives[i], x, y)) return true;
  }
  if (grid.primitives.empty() || grid.loose.size() == grid.primitives.size()) return false;
  if (x < grid.minX || x > grid.minX + grid.width || y < grid.minY || y > grid.minY + grid.height) {
    return false;
  }
  const auto& cell =
      grid.cells[CellOf(y, grid.minY, grid.height) * StrokeGrid::kCells +
                 CellOf(x, grid.minX, grid.width)];
  for (std::uint32_t i : cell) {
    if (PrimitiveContainsPoint(grid.primitives[i], x, y)) return true;
  }
  return false;
}

}  // namespace rhv::gfx
