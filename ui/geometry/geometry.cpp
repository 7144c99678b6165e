#include "ui/geometry/geometry.h"

#include <algorithm>
#include <cmath>

namespace crl::ui {

bool RectContains(const Rect& rect, Point point) {
  return point.x >= rect.x && point.y >= rect.y && point.x < rect.x + rect.width &&
         point.y < rect.y + rect.height;
}

Rect IntersectRects(const Rect& a, const Rect& b) {
  if (!(a.width > 0) || !(a.height > 0) || !(b.width > 0) || !(b.height > 0)) return {};
  const float left = std::max(a.x, b.x);
  const float top = std::max(a.y, b.y);
  const float right = std::min(a.Right(), b.Right());
  const float bottom = std::min(a.Bottom(), b.Bottom());
  if (!(right > left) || !(bottom > top)) return {};
  return {left, top, right - left, bottom - top};
}

Rect RectFromPoints(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
}

Matrix3x2 Multiply(const Matrix3x2& first, const Matrix3x2& second) {
  Matrix3x2 r;
  r.m11 = first.m11 * second.m11 + first.m12 * second.m21;
  r.m12 = first.m11 * second.m12 + first.m12 * second.m22;
  r.m21 = first.m21 * second.m11 + first.m22 * second.m21;
  r.m22 = first.m21 * second.m12 + first.m22 * second.m22;
  r.dx = first.dx * second.m11 + first.dy * second.m21 + second.dx;
  r.dy = first.dx * second.m12 + first.dy * second.m22 + second.dy;
  return r;
}

bool Invert(const Matrix3x2& m, Matrix3x2& out) {
  const double det = static_cast<double>(m.m11) * m.m22 - static_cast<double>(m.m12) * m.m21;
  if (!(std::fabs(det) > 1e-12)) return false;
  Matrix3x2 r;
  r.m11 = static_cast<float>(m.m22 / det);
  r.m12 = static_cast<float>(-m.m12 / det);
  r.m21 = static_cast<float>(-m.m21 / det);
  r.m22 = static_cast<float>(m.m11 / det);
  r.dx = static_cast<float>((static_cast<double>(m.m21) * m.dy - static_cast<double>(m.m22) * m.dx) / det);
  r.dy = static_cast<float>((static_cast<double>(m.m12) * m.dx - static_cast<double>(m.m11) * m.dy) / det);
  out = r;
  return true;
}

}  // namespace crl::ui
