#include "ui/gpu_paint/shape_coverage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "ui/cairo/cairo_geometry.h"
#include "ui/render/renderer_geometry.h"

namespace crl::ui::render {
namespace {

uint8_t Byte(float c) {
  return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The part of a one-pixel box around a signed distance that lies inside (distance < 0).
float FillCover(float distance) {
  return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

template <typename PixelCover>
void Rasterise(Coverage& out, PixelCover cover) {
  out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (int32_t row = 0; row < out.height; ++row) {
    const float py = static_cast<float>(out.y + row) + 0.5f;
    for (int32_t col = 0; col < out.width; ++col) {
      const float px = static_cast<float>(out.x + col) + 0.5f;
      out.alpha[static_cast<size_t>(row) * static_cast<size_t>(out.width) +
                static_cast<size_t>(col)] = Byte(cover(px, py));
    }
  }
}

}  // namespace

Coverage CoverageBox(float x0, float y0, float x1, float y1) {
  // Far outside any window; the box stays a box of whole numbers whatever the shape's numbers.
  static constexpr float kFar = 1 << 24;
  auto bounded = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kFar, kFar); };
  x0 = bounded(x0), y0 = bounded(y0), x1 = bounded(x1), y1 = bounded(y1);
  Coverage c;
  c.x = static_cast<int32_t>(std::floor(std::min(x0, x1))) - 1;
  c.y = static_cast<int32_t>(std::floor(std::min(y0, y1))) - 1;
  c.width = static_cast<int32_t>(std::ceil(std::max(x0, x1))) + 1 - c.x;
  c.height = static_cast<int32_t>(std::ceil(std::max(y0, y1))) + 1 - c.y;
  return c;
}

namespace {

// Runs `path` on an A8 surface the size of the box, with the box's corner at the origin, and
// keeps the coverage; the box stays empty if Cairo cannot make the surface.
template <typename Path>
void CairoCoverage(Coverage& out, Path path) {
  out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, out.width, out.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -out.x, -out.y);
  path(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t row = 0; row < out.height; ++row) {
    std::memcpy(&out.alpha[static_cast<size_t>(row) * static_cast<size_t>(out.width)],
                data + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(out.width));
  }
  cairo_surface_destroy(surface);
}

}  // namespace

void RoundedRectCoverage(Coverage& out, float x, float y, float width, float height, float radius,
                         float stroke) {
  CairoCoverage(out, [&](cairo_t* cr) {
    AddRoundedRectPath(cr, {x, y, width, height}, radius);
    if (stroke > 0) {
      cairo_set_line_width(cr, stroke);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  });
}

void PolygonCoverage(Coverage& out, const std::vector<float>& xy) {
  CairoCoverage(out, [&](cairo_t* cr) {
    if (xy.size() < 6) return;
    cairo_move_to(cr, xy[0], xy[1]);
    for (size_t i = 2; i + 1 < xy.size(); i += 2)
      cairo_line_to(cr, xy[i], xy[i + 1]);
    cairo_close_path(cr);
    cairo_fill(cr);
  });
}

void LineCoverage(Coverage& out, float ax, float ay, float bx, float by, float width) {
  CairoCoverage(out, [&](cairo_t* cr) {
    if (!(width > 0)) return;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, ax, ay);
    cairo_line_to(cr, bx, by);
    cairo_stroke(cr);
  });
}

void TriangleCoverage(Coverage& out, const float (&p)[6], uint32_t outerEdges) {
  // Orientation so that every edge distance is negative inside.
  const float area = (p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0]);
  const float sign = area < 0 ? -1.0f : 1.0f;
  struct Edge {
    float nx, ny, c;
    bool outer;
  };
  Edge edges[3];
  const int from[3] = {1, 2, 0}, to[3] = {2, 0, 1};
  for (int e = 0; e < 3; ++e) {
    const float x0 = p[from[e] * 2], y0 = p[from[e] * 2 + 1];
    const float x1 = p[to[e] * 2], y1 = p[to[e] * 2 + 1];
    float nx = (y1 - y0) * sign, ny = -(x1 - x0) * sign;
    const float n = std::sqrt(nx * nx + ny * ny);
    if (n > 0) {
      nx /= n;
      ny /= n;
    }
    edges[e] = {-nx, -ny, nx * x0 + ny * y0, (outerEdges >> e & 1u) != 0};
  }
  Rasterise(out, [&](float px, float py) {
    float cover = 1;
    for (const Edge& e : edges) {
      const float d = -(e.nx * px + e.ny * py + e.c);
      if (e.outer) {
        cover = std::min(cover, FillCover(d));
      } else if (d > 0 || (d == 0 && (e.nx < 0 || (e.nx == 0 && e.ny < 0)))) {
        // Inner edges split pixels by their centre with one tie rule, so neighbours share none.
        return 0.0f;
      }
    }
    return cover;
  });
}

void PatternCoverage(Coverage& out, float x, float y, float width, float height, uint32_t kind,
                     float cellX, float cellY, float originX, float originY) {
  // The share of a pixel's span [p, p + 1) inside [lo, hi): rectangle edges are exact areas.
  auto span = [](float p, float lo, float hi) {
    return std::clamp(std::min(p + 1, hi) - std::max(p, lo), 0.0f, 1.0f);
  };
  auto cell = [](float p, float origin, float size) {
    const auto index = static_cast<int64_t>(std::floor((p - origin) / size));
    return static_cast<int32_t>(((index % 8) + 8) % 8);
  };
  Rasterise(out, [&](float px, float py) {
    const float inside = span(px - 0.5f, x, x + width) * span(py - 0.5f, y, y + height);
    if (inside <= 0) return 0.0f;
    const bool first = PatternCellOn(kind & ~kPatternOtherCells, cell(py, originY, cellY),
                                     cell(px, originX, cellX));
    return first != ((kind & kPatternOtherCells) != 0) ? inside : 0.0f;
  });
}

}  // namespace crl::ui::render
