#pragma once

#include <cstdint>
#include <vector>

namespace crl::ui::render {

// Anti-aliased coverage of one shape in device pixels, for the shapes the GPU runtime cannot draw
// as plain quads. The edges follow the area a pixel has inside the shape across its width (a box
// filter), which is what Cairo's rasteriser gives for straight and gently curved edges, so the
// two paths agree to a few levels on every edge pixel.
struct Coverage {
  int32_t x = 0, y = 0;  // device pixel of the first byte
  int32_t width = 0, height = 0;
  std::vector<uint8_t> alpha;  // rows of `width` bytes
};

// The integer box a shape from (x0, y0) to (x1, y1) touches, one pixel of margin around it.
Coverage CoverageBox(float x0, float y0, float x1, float y1);

// A rectangle with rounded corners (radius clamped to half the shorter side): filled when
// `stroke` is 0, otherwise its outline `stroke` wide centred on the edge, the way Cairo strokes it
// (round outside corners with the radius, miter-sharp where the radius is 0).
void RoundedRectCoverage(Coverage& out, float x, float y, float width, float height, float radius,
                         float stroke);
// A straight line with flat ends.
void LineCoverage(Coverage& out, float ax, float ay, float bx, float by, float width);
// A triangle; only the edges marked in `outerEdges` (bit 0 p1->p2, bit 1 p2->p0, bit 2 p0->p1)
// are smoothed, so the triangles of one polygon meet without seams.
void TriangleCoverage(Coverage& out, const float (&p)[6], uint32_t outerEdges);

}  // namespace crl::ui::render
