#include "ui/gpu/display_geometry.h"

#include <algorithm>
#include <cmath>

namespace crl::ui::render {
namespace {

constexpr int kMaxDashes = 512;

// The dashes of one straight stretch.
void DashStretch(DisplayList& list, Point from, Point to, uint32_t color, float width, float factor,
                 float offset, bool round) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float length = std::hypot(dx, dy);
  if (!(length > 0)) return;
  const float ux = dx / length, uy = dy / length;
  const float dash = factor * width;
  const float period = 2 * dash;
  const float phase = std::fmod(offset * width, period);
  float s = -phase;
  if (s > 0) s -= period;
  const float core = round ? std::max(factor - 1, 0.05f) * width : dash;
  auto at = [&](float t) { return Point{from.x + ux * t, from.y + uy * t}; };
  for (int n = 0; s < length && n < kMaxDashes; s += period, ++n) {
    const float a = std::max(0.0f, s), b = std::min(length, s + core);
    if (!(b > a)) continue;
    const Point p = at(a), q = at(b);
    if (!round) {
      list.Line(p, q, color, width);
      continue;
    }
    const float half = width / 2;
    if (std::fabs(p.y - q.y) <= 0.01f || std::fabs(p.x - q.x) <= 0.01f) {
      const float left = std::min(p.x, q.x), top = std::min(p.y, q.y);
      list.FillRoundedRect(
          {left - half, top - half, std::fabs(q.x - p.x) + width, std::fabs(q.y - p.y) + width},
          half, color);
    } else {
      list.Line(p, q, color, width);
      list.FillCircle(p, half, color);
      list.FillCircle(q, half, color);
    }
  }
}

}  // namespace

void RecordDashedLine(DisplayList& list, Point from, Point to, uint32_t color, float width,
                      float factor, float offset, int32_t cap) {
  if (!(width > 0)) width = 1;
  if (!(factor > 0)) factor = 1;
  DashStretch(list, from, to, color, width, factor, offset, cap == 1);
}

void RecordDashedRect(DisplayList& list, const Rect& rect, uint32_t color, float width,
                      float factor, float offset) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  if (!(width > 0)) width = 1;
  if (!(factor > 0)) factor = 1;
  const Point corners[5] = {{rect.x, rect.y},
                            {rect.x + rect.width, rect.y},
                            {rect.x + rect.width, rect.y + rect.height},
                            {rect.x, rect.y + rect.height},
                            {rect.x, rect.y}};
  for (int i = 0; i < 4; ++i) {
    DashStretch(list, corners[i], corners[i + 1], color, width, factor, offset, false);
    offset += (i % 2 == 0 ? rect.width : rect.height) / width;
  }
}

void RecordConvexPolygon(DisplayList& list, const Point* points, size_t count, uint32_t color) {
  if (!points || count < 3) return;
  bool left = false, right = false;
  for (size_t i = 0; i < count; ++i) {
    const Point a = points[i], b = points[(i + 1) % count], c = points[(i + 2) % count];
    const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (cross > 1e-6f) left = true;
    if (cross < -1e-6f) right = true;
  }
  if (left && right) {
    ++list.unsupported;
    return;
  }
  for (size_t j = 1; j + 1 < count; ++j) {
    uint32_t mask = 1;
    if (j == count - 2) mask |= 2;
    if (j == 1) mask |= 4;
    list.Triangle(points[0], points[j], points[j + 1], color, mask);
  }
}

}  // namespace crl::ui::render
