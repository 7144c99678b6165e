#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/geometry/geometry.h"
#include "ui/gpu/display_list.h"

namespace crl::ui::render {

// The display list knows only plain shapes, so dashed lines, dashed outlines and polygons are
// broken down before they are recorded. At most 512 dashes go into a line or an outline edge,
// however long the line and however short the pattern.

// Dashes factor x width long with equal gaps, shifted by offset x width; round caps (cap 1) keep
// the look of factor x width with shorter cores.
void RecordDashedLine(DisplayList& list, Point from, Point to, uint32_t color, float width,
                      float factor, float offset, int32_t cap);
// Clockwise from the top-left corner, the pattern running on around the corners.
void RecordDashedRect(DisplayList& list, const Rect& rect, uint32_t color, float width,
                      float factor, float offset);
// A convex polygon as a fan of triangles with its outline edges marked; a concave one is counted
// as unsupported and recorded not at all.
void RecordConvexPolygon(DisplayList& list, const Point* points, size_t count, uint32_t color);

}  // namespace crl::ui::render
