#include "graphics/svg/svg_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/svg/svg_raster_state.h"

namespace rhv::media {

namespace {

float ClampEdgeCoordinate(float v) {
  return std::clamp(v, -kSvgMaxEdgeCoordinate, kSvgMaxEdgeCoordinate);
}

// Moves the pass's edges by the offset into sub-scanline units and sorts them by their top.
void PlaceEdges(std::vector<SvgRasterEdge>& edges, float tx, float ty) {
  for (SvgRasterEdge& e : edges) {
    e.x0 = ClampEdgeCoordinate(tx + e.x0);
    e.x1 = ClampEdgeCoordinate(tx + e.x1);
    e.y0 = ClampEdgeCoordinate(ty + e.y0) * kSvgSubsamples;
    e.y1 = ClampEdgeCoordinate(ty + e.y1) * kSvgSubsamples;
  }
  // Clamping can flatten an edge far outside the picture; such an edge covers nothing.
  std::erase_if(edges, [](const SvgRasterEdge& e) { return e.y0 == e.y1; });
  std::sort(edges.begin(), edges.end(),
            [](const SvgRasterEdge& a, const SvgRasterEdge& b) { return a.y0 < b.y0; });
}

}  // namespace

SvgRasterizerOwner CreateSvgRasterizer() { return SvgRasterizerOwner(new SvgRasterizer()); }

void DeleteSvgRasterizer(SvgRasterizer* rasterizer) { delete rasterizer; }

void RasterizeSvgPicture(SvgRasterizer& r, const SvgPicture& picture, float tx, float ty,
                         float scale, std::uint8_t* target, std::int32_t width,
                         std::int32_t rows, std::int32_t stride, std::int32_t firstRow,
                         SvgRasterOutput output) {
  if (width <= 0 || rows <= 0) return;
  r.target = target;
  r.width = width;
  r.height = rows;
  r.stride = stride;
  r.firstRow = firstRow;
  if (r.coverage.size() < static_cast<std::size_t>(width)) {
    r.coverage.assign(static_cast<std::size_t>(width), 0);
  }
  for (std::int32_t y = 0; y < rows; ++y) {
    std::memset(target + static_cast<std::ptrdiff_t>(y) * stride, 0,
                static_cast<std::size_t>(width) * 4);
  }

  SvgPaintTable paint;
  for (const SvgShape& shape : picture.shapes) {
    if (!shape.Visible()) continue;
    for (int field = 0; field < 3; ++field) {
      const int part = (shape.paintOrder >> (field * 2)) & 3;
      const bool fill = part == 0 && shape.fill.type != kSvgPaintNone;
      const bool stroke =
          part == 2 && shape.stroke.type != kSvgPaintNone && shape.strokeWidth * scale > 0.01f;
      if (!fill && !stroke) continue;
      r.edges.clear();
      if (fill) {
        r.FlattenFill(shape, scale);
      } else {
        r.FlattenStroke(shape, scale);
      }
      PlaceEdges(r.edges, tx, ty);
      BuildSvgPaintTable(fill ? shape.fill : shape.stroke, shape.opacity, paint);
      if (paint.type == kSvgPaintNone) continue;
      r.FillSortedEdges(tx, ty, scale, paint, fill ? shape.fillRule : 0);
    }
  }

  if (output == SvgRasterOutput::kStraightRgba) {
    FinishSvgRows(target, width, rows, stride);
  } else {
    FinishSvgRowsAsPremultipliedBgra(target, width, rows, stride);
  }
  r.target = nullptr;
  r.width = 0;
  r.height = 0;
  r.stride = 0;
}

}  // namespace rhv::media
