#include "ui/gpu_paint/shape_coverage.h"

#include <algorithm>
#include <cmath>

namespace crl::ui::render {
namespace {

uint8_t Byte(float c) {
  return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The part of a one-pixel box around a signed distance that lies inside (distance < 0).
float FillCover(float distance) {
  return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// The part of a one-pixel box that lies inside a band `width` wide centred at distance 0.
float BandCover(float distance, float width) {
  const float half = width / 2;
  return std::max(0.0f, std::min(distance + half, 0.5f) - std::max(distance - half, -0.5f));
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
  Coverage c;
  c.x = static_cast<int32_t>(std::floor(std::min(x0, x1))) - 1;
  c.y = static_cast<int32_t>(std::floor(std::min(y0, y1))) - 1;
  c.width = static_cast<int32_t>(std::ceil(std::max(x0, x1))) + 1 - c.x;
  c.height = static_cast<int32_t>(std::ceil(std::max(y0, y1))) + 1 - c.y;
  return c;
}

void RoundedRectCoverage(Coverage& out, float x, float y, float width, float height, float radius,
                         float stroke) {
  const float r = std::clamp(radius, 0.0f, std::min(width, height) / 2);
  const float cx = x + width / 2, cy = y + height / 2;
  const float bx = width / 2 - r, by = height / 2 - r;
  Rasterise(out, [&](float px, float py) {
    const float qx = std::fabs(px - cx) - bx, qy = std::fabs(py - cy) - by;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
    if (stroke > 0 && r == 0) {
      // Miter joins: the outside of a sharp outline is a square box as well.
      d = std::max(qx, qy);
    }
    if (stroke <= 0) return FillCover(d);
    // Outside the shape a one-pixel box filter of the edge; the two sides of the band meet
    // where the stroke is thinner than a pixel.
    return BandCover(d, stroke);
  });
}

void LineCoverage(Coverage& out, float ax, float ay, float bx, float by, float width) {
  const float dx = bx - ax, dy = by - ay;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0) || !(width > 0)) {
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    return;
  }
  const float ux = dx / length, uy = dy / length;
  const float mx = (ax + bx) / 2, my = (ay + by) / 2;
  Rasterise(out, [&](float px, float py) {
    const float along = std::fabs((px - mx) * ux + (py - my) * uy) - length / 2;
    const float across = std::fabs(-(px - mx) * uy + (py - my) * ux) - width / 2;
    // Each direction filtered on its own: exact for axis-aligned lines, close for others.
    return FillCover(along) * FillCover(across);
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

}  // namespace crl::ui::render
