#pragma once

#include <cstdint>
#include <vector>

namespace crl::ui::render {

// Anti-aliased coverage of one shape in device pixels, for the shapes the GPU runtime cannot draw
// as plain quads. Rectangles, rounded rectangles, circles and lines are rasterised by Cairo with
// the paths and stroke settings the Cairo renderer uses, at the same fraction of a pixel, so both
// drawing paths show the same edge pixels.
struct Coverage {
  int32_t x = 0, y = 0;  // device pixel of the first byte
  int32_t width = 0, height = 0;
  std::vector<uint8_t> alpha;  // rows of `width` bytes
};

// The integer box a shape from (x0, y0) to (x1, y1) touches, one pixel of margin around it.
Coverage CoverageBox(float x0, float y0, float x1, float y1);

// A rectangle with rounded corners (radius clamped to half the shorter side): filled when
// `stroke` is 0, otherwise its outline `stroke` wide centred on the edge with mitred joins.
void RoundedRectCoverage(Coverage& out, float x, float y, float width, float height, float radius,
                         float stroke);
// A straight line with flat ends.
void LineCoverage(Coverage& out, float ax, float ay, float bx, float by, float width);
// A triangle; only the edges marked in `outerEdges` (bit 0 p1->p2, bit 1 p2->p0, bit 2 p0->p1)
// are smoothed (by a one-pixel box filter of the edge distance), so the triangles of one polygon
// meet without seams, which separately anti-aliased triangles would not.
void TriangleCoverage(Coverage& out, const float (&p)[6], uint32_t outerEdges);

}  // namespace crl::ui::render
