#include "ui/cairo/cairo_geometry.h"

#include <cairo.h>

#include <algorithm>

namespace crl::ui {

namespace {

constexpr double kLargestArcDevicePixels = 1 << 20;

}  // namespace

bool FinitePoints(const Point* points, size_t count) {
  return std::all_of(points, points + count, [](Point p) { return Finite(p); });
}

bool DrawableMatrix(const Matrix3x2& m, float scale) {
  const double s = scale;
  const double xx = m.m11 * s, yx = m.m12 * s, xy = m.m21 * s, yy = m.m22 * s;
  const double x0 = m.dx * s, y0 = m.dy * s;
  const double det = xx * yy - yx * xy;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(det) || det == 0) return false;
  // Cairo keeps the inverse beside the matrix; it must be finite too.
  return std::isfinite(xx / det) && std::isfinite(yy / det) && std::isfinite(xy / det) &&
         std::isfinite(yx / det) && std::isfinite((xy * y0 - yy * x0) / det) &&
         std::isfinite((yx * x0 - xx * y0) / det);
}

double LargestArcRadius(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // The longer half-axis of the ellipse the matrix makes of a unit circle.
  const double a = m.xx * m.xx + m.yx * m.yx;
  const double b = m.xy * m.xy + m.yy * m.yy;
  const double c = m.xx * m.xy + m.yx * m.yy;
  const double major = std::sqrt((a + b) / 2 + std::hypot((a - b) / 2, c));
  return major > 0 && std::isfinite(major) ? kLargestArcDevicePixels / major
                                           : kLargestArcDevicePixels;
}

void AddRoundedRectPath(cairo_t* cr, const Rect& r, float radius) {
  const double rad = std::min<double>(
      std::clamp<double>(radius, 0, std::min(r.width, r.height) / 2.0), LargestArcRadius(cr));
  if (!(rad > 0)) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    return;
  }
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - rad, y0 + rad, rad, -M_PI / 2, 0);
  cairo_arc(cr, x1 - rad, y1 - rad, rad, 0, M_PI / 2);
  cairo_arc(cr, x0 + rad, y1 - rad, rad, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + rad, y0 + rad, rad, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace crl::ui
