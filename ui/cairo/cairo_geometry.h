#pragma once

#include <cmath>
#include <cstddef>

#include "ui/geometry/geometry.h"

typedef struct _cairo cairo_t;

namespace crl::ui {

// Geometry reaches Cairo only as finite numbers and invertible matrices: Cairo answers a NaN or
// singular matrix with an error state that stays on the context for good (every later frame
// comes out blank), and an infinite radius with an arc that is never finished.
inline bool Finite(float v) {
  return std::isfinite(v);
}
inline bool Finite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}
inline bool Finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}
template <typename... Values>
bool AllFinite(const Values&... values) {
  return (Finite(values) && ...);
}
bool FinitePoints(const Point* points, size_t count);

// Nothing to fill: no width or no height (NaN included).
inline bool EmptyRect(const Rect& r) {
  return !(r.width > 0) || !(r.height > 0);
}

// Whether Cairo can draw under the matrix scaled by `scale`: finite, with a finite inverse.
// Under any other matrix (a scale of 0 on the way to a size, for one) nothing would show.
bool DrawableMatrix(const Matrix3x2& m, float scale);

// The largest radius, in the context's user units, of an arc that stays within a million device
// pixels. Cairo's arcs take time that grows without bound with their radius on the device, while
// an arc that large looks straight across any window.
double LargestArcRadius(cairo_t* cr);

// The outline of a rectangle with its corners rounded by `radius` (clamped to half the shorter
// side and to LargestArcRadius; a plain rectangle at 0), added to the current path. Every path
// that must match the Cairo renderer's rounded rectangles pixel for pixel is made here.
void AddRoundedRectPath(cairo_t* cr, const Rect& rect, float radius);

}  // namespace crl::ui
