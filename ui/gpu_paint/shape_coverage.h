#pragma once

#include <cstdint>
#include <vector>

namespace crl::ui::render {

// Anti-aliased coverage of one shape in device pixels, for the shapes the GPU runtime cannot draw
// as plain quads. Rectangles, rounded rectangles, circles, lines and polygons are rasterised by
// Cairo with the paths and stroke settings the Cairo renderer uses, at the same fraction of a
// pixel, so both drawing paths show the same edge pixels.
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
// A filled polygon through the corners (x, y pairs in device pixels), as the Cairo renderer fills
// one.
void PolygonCoverage(Coverage& out, const std::vector<float>& xy);
// A triangle; only the edges marked in `outerEdges` (bit 0 p1->p2, bit 1 p2->p0, bit 2 p0->p1)
// are smoothed (by a one-pixel box filter of the edge distance), so the triangles of one polygon
// meet without seams, which separately anti-aliased triangles would not.
void TriangleCoverage(Coverage& out, const float (&p)[6], uint32_t outerEdges);

// Pattern kinds of the two-colour fill (PatternCellOn): the cells of the first colour; with this
// bit, the other cells (those the second colour shows).
inline constexpr uint32_t kPatternOtherCells = 0x100;

// The cells of a pattern inside a rectangle given in device pixels, with anti-aliased rectangle
// edges. Cells are `cellX` by `cellY` device pixels on a grid through (originX, originY), and each
// pixel shows the cell under its centre, as nearest-neighbour sampling of the pattern does. Where
// a cell is a fraction of a pixel wide and a centre falls exactly on a cell edge, Cairo's
// fixed-point sampling may pick the neighbouring cell instead.
void PatternCoverage(Coverage& out, float x, float y, float width, float height, uint32_t kind,
                     float cellX, float cellY, float originX, float originY);

}  // namespace crl::ui::render
