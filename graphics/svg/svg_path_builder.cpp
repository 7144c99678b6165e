#include <algorithm>
#include <cmath>

#include "graphics/svg/svg_parser_state.h"

namespace rhv::media {

namespace {

constexpr double kRootEpsilon = 1e-12;

double CubicValue(double t, double p0, double p1, double p2, double p3) {
  const double it = 1.0 - t;
  return it * it * it * p0 + 3.0 * it * it * t * p1 + 3.0 * it * t * t * p2 + t * t * t * p3;
}

// Extends [low, high] by the curve's value where its derivative in one coordinate vanishes.
void ExtendByExtremes(double p0, double p1, double p2, double p3, float& low, float& high) {
  const double a = -3.0 * p0 + 9.0 * p1 - 9.0 * p2 + 3.0 * p3;
  const double b = 6.0 * p0 - 12.0 * p1 + 6.0 * p2;
  const double c = 3.0 * p1 - 3.0 * p0;
  double roots[2];
  int count = 0;
  if (std::fabs(a) < kRootEpsilon) {
    if (std::fabs(b) > kRootEpsilon) roots[count++] = -c / b;
  } else {
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant > kRootEpsilon) {
      const double root = std::sqrt(discriminant);
      roots[count++] = (-b + root) / (2.0 * a);
      roots[count++] = (-b - root) / (2.0 * a);
    }
  }
  for (int i = 0; i < count; ++i) {
    if (roots[i] > kRootEpsilon && roots[i] < 1.0 - kRootEpsilon) {
      const float v = static_cast<float>(CubicValue(roots[i], p0, p1, p2, p3));
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
}

}  // namespace

SvgBounds SvgCubicBounds(const float* curve) {
  SvgBounds bounds{std::min(curve[0], curve[6]), std::min(curve[1], curve[7]),
                   std::max(curve[0], curve[6]), std::max(curve[1], curve[7])};
  for (int axis = 0; axis < 2; ++axis) {
    ExtendByExtremes(curve[axis], curve[2 + axis], curve[4 + axis], curve[6 + axis],
                     bounds[axis], bounds[2 + axis]);
  }
  return bounds;
}

void UniteSvgBounds(SvgBounds& into, const SvgBounds& other) {
  into[0] = std::min(into[0], other[0]);
  into[1] = std::min(into[1], other[1]);
  into[2] = std::max(into[2], other[2]);
  into[3] = std::max(into[3], other[3]);
}

void SvgParser::MoveTo(float x, float y) {
  if (points_.empty()) {
    points_.push_back(x);
    points_.push_back(y);
  } else {
    points_[points_.size() - 2] = x;
    points_[points_.size() - 1] = y;
  }
}

void SvgParser::LineTo(float x, float y) {
  if (points_.empty()) return;
  const float x0 = points_[points_.size() - 2];
  const float y0 = points_[points_.size() - 1];
  const float dx = x - x0;
  const float dy = y - y0;
  CubicTo(x0 + dx / 3.0f, y0 + dy / 3.0f, x - dx / 3.0f, y - dy / 3.0f, x, y);
}

void SvgParser::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  if (points_.empty()) return;
  points_.insert(points_.end(), {c1x, c1y, c2x, c2y, x, y});
}

void SvgParser::CommitPath(bool closed) {
  if (points_.size() < 8) return;
  if (closed) LineTo(points_[0], points_[1]);
  if ((points_.size() / 2) % 3 != 1) return;

  SvgPath path;
  path.closed = closed;
  path.points.resize(points_.size());
  const SvgTransform& transform = Top().transform;
  for (std::size_t i = 0; i < points_.size(); i += 2) {
    ApplySvgTransform(transform, points_[i], points_[i + 1], path.points[i], path.points[i + 1]);
    // A coordinate beyond float range (from "1e39" or arc maths) would poison every later
    // sort and bound; such a subpath is dropped whole.
    if (!std::isfinite(path.points[i]) || !std::isfinite(path.points[i + 1])) return;
  }
  path.bounds = SvgCubicBounds(path.points.data());
  for (std::size_t i = 6; i + 8 <= path.points.size(); i += 6) {
    UniteSvgBounds(path.bounds, SvgCubicBounds(path.points.data() + i));
  }
  pendingPaths_.push_back(std::move(path));
}

}  // namespace rhv::media
