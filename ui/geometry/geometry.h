#pragma once

namespace crl {

// Positions and sizes in device-independent pixels (physical pixels divided by the window's DPI
// scale). Layout values stay fractional; nothing here rounds.
struct Point {
  float x = 0;
  float y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0;
  float height = 0;

  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float Right() const { return x + width; }
  float Bottom() const { return y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace crl

namespace crl::ui {

// Half-open: the left and top edges are inside, the right and bottom edges outside.
bool RectContains(const Rect& rect, Point point);

// The common part of two rectangles; empty (all zero) when either has a non-positive extent or
// they do not meet.
Rect IntersectRects(const Rect& a, const Rect& b);

// The smallest rectangle spanned by two corner points.
Rect RectFromPoints(Point a, Point b);

// A 2-D affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Matrix3x2 {
  float m11 = 1;
  float m12 = 0;
  float m21 = 0;
  float m22 = 1;
  float dx = 0;
  float dy = 0;

  bool IsIdentity() const { return *this == Matrix3x2{}; }
  Point Apply(Point p) const { return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy}; }
  float Determinant() const { return m11 * m22 - m12 * m21; }
  friend bool operator==(const Matrix3x2&, const Matrix3x2&) = default;
};

// `first` applied, then `second`.
Matrix3x2 Multiply(const Matrix3x2& first, const Matrix3x2& second);

// The inverse transform; false (and `out` untouched) when the determinant's magnitude is at most
// 1e-12, which would turn pointer positions into infinities.
bool Invert(const Matrix3x2& matrix, Matrix3x2& out);

}  // namespace crl::ui
