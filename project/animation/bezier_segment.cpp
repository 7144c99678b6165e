#include "project/animation/bezier_segment.h"

#include <algorithm>
#include <cmath>

namespace rhv::project {
namespace {

double CubicAt(double s, double c1, double c2) {
  const double r = 1.0 - s;
  return 3.0 * r * r * s * c1 + 3.0 * r * s * s * c2 + s * s * s;
}

}  // namespace

BezierSegmentPoint EvaluateBezierSegment(double f, double ox, double oy, double ix, double iy) {
  const double x1 = std::clamp(ox, 0.0, 1.0);
  const double x2 = std::clamp(1.0 - ix, 0.0, 1.0);
  const double y1 = oy;
  const double y2 = 1.0 - iy;

  double lo = 0.0;
  double hi = 1.0;
  for (int step = 0; step < 24; ++step) {
    const double mid = (lo + hi) * 0.5;
    if (f > CubicAt(mid, x1, x2)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double s = (lo + hi) * 0.5;
  const double r = 1.0 - s;

  BezierSegmentPoint point;
  point.y = 3.0 * r * s * s * y2 + 3.0 * r * r * s * y1 + s * s * s;
  const double dx = 3.0 * r * r * x1 + 6.0 * r * s * (x2 - x1) + 3.0 * s * s * (1.0 - x2);
  const double dy = 3.0 * r * r * y1 + 6.0 * r * s * (y2 - y1) + 3.0 * s * s * (1.0 - y2);
  point.slope = std::fabs(dx) > 1e-12 ? dy / dx : 0.0;
  return point;
}

}  // namespace rhv::project
