#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/svg/svg_raster_state.h"

namespace rhv::media {

namespace {

constexpr std::int32_t kCoverageWeight = 255 / kSvgSubsamples;

// Half away from zero, in double precision, saturated to 32 bits.
std::int32_t RoundToFixed(double v) {
  const double rounded = v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  if (!(rounded > kLow)) return std::numeric_limits<std::int32_t>::min();
  if (rounded >= kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void FillSpan(std::uint8_t* row, std::int32_t width, std::int32_t x0, std::int32_t x1,
              std::int32_t& xmin, std::int32_t& xmax) {
  std::int32_t i = x0 >> kSvgFixShift;
  std::int32_t j = x1 >> kSvgFixShift;
  xmin = std::min(xmin, i);
  xmax = std::max(xmax, j);
  if (i >= width || j < 0) return;
  const auto add = [&](std::int32_t at, std::int64_t amount) {
    row[at] = static_cast<std::uint8_t>(row[at] + amount);
  };
  if (i == j) {
    add(i, ((static_cast<std::int64_t>(x1) - x0) * kCoverageWeight) >> kSvgFixShift);
    return;
  }
  if (i >= 0) {
    add(i, ((kSvgFix - (x0 & (kSvgFix - 1))) * kCoverageWeight) >> kSvgFixShift);
  } else {
    i = -1;
  }
  if (j < width) {
    add(j, ((x1 & (kSvgFix - 1)) * kCoverageWeight) >> kSvgFixShift);
  } else {
    j = width;
  }
  for (++i; i < j; ++i) add(i, kCoverageWeight);
}

}  // namespace

void SvgRasterizer::FillSortedEdges(float tx, float ty, float scale, const SvgPaintTable& paint,
                                    std::uint8_t fillRule) {
  activePool.clear();
  freeList = -1;
  std::int32_t active = -1;
  std::size_t nextEdge = 0;

  const auto obtain = [&]() -> std::int32_t {
    if (freeList >= 0) {
      const std::int32_t index = freeList;
      freeList = activePool[static_cast<std::size_t>(index)].next;
      return index;
    }
    activePool.emplace_back();
    return static_cast<std::int32_t>(activePool.size() - 1);
  };
  const auto at = [&](std::int32_t index) -> SvgActiveEdge& {
    return activePool[static_cast<std::size_t>(index)];
  };

  if (edges.empty()) return;
  // Rows above the first edge and below the last one stay as they are; skipping them changes no
  // pixel, since an edge is met only from its own first sample line on.
  float lowest = edges.front().y1;
  for (const SvgRasterEdge& edge : edges) lowest = std::max(lowest, edge.y1);
  const double firstEdgeRow = std::floor(edges.front().y0 / kSvgSubsamples) - firstRow;
  const double lastEdgeRow = std::ceil(lowest / kSvgSubsamples) - firstRow;
  const std::int32_t yBegin = static_cast<std::int32_t>(std::clamp(firstEdgeRow, 0.0, static_cast<double>(height)));
  const std::int32_t yEnd =
      static_cast<std::int32_t>(std::clamp(lastEdgeRow + 1.0, 0.0, static_cast<double>(height)));

  // The coverage row is all zero between rows: each row clears what it wrote.
  for (std::int32_t y = yBegin; y < yEnd; ++y) {
    std::int32_t xmin = width;
    std::int32_t xmax = 0;
    for (int s = 0; s < kSvgSubsamples; ++s) {
      const float scany =
          static_cast<float>((firstRow + y) * kSvgSubsamples + s) + 0.5f;

      // Retire edges that end above this sample line; step the others.
      for (std::int32_t* step = &active; *step >= 0;) {
        SvgActiveEdge& edge = at(*step);
        if (edge.endY <= scany) {
          const std::int32_t retired = *step;
          *step = edge.next;
          at(retired).next = freeList;
          freeList = retired;
        } else {
          edge.x = SaturatingAdd(edge.x, edge.dx);
          step = &edge.next;
        }
      }

      // Keep the list sorted by x with neighbour swaps.
      for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t* step = &active; *step >= 0 && at(*step).next >= 0;) {
          const std::int32_t t = *step;
          const std::int32_t q = at(t).next;
          if (at(t).x > at(q).x) {
            at(t).next = at(q).next;
            at(q).next = t;
            *step = q;
            changed = true;
          }
          step = &at(*step).next;
        }
      }

      // Activate the edges that begin by this sample line.
      while (nextEdge < edges.size() && edges[nextEdge].y0 <= scany) {
        const SvgRasterEdge& e = edges[nextEdge++];
        if (e.y1 <= scany) continue;
        const std::int32_t index = obtain();
        SvgActiveEdge& z = at(index);
        const double dxdy = (static_cast<double>(e.x1) - e.x0) / (static_cast<double>(e.y1) - e.y0);
        z.dx = RoundToFixed(kSvgFix * dxdy);
        z.x = RoundToFixed(kSvgFix * (e.x0 + dxdy * (static_cast<double>(scany) - e.y0)));
        if (firstRow > 0) {
          // The first sample line a whole-picture call would have met: step from there exactly as
          // it would, so that bands join without seams.
          const double s0 = std::max(0.5, std::ceil(static_cast<double>(e.y0) - 0.5) + 0.5);
          if (scany > s0) {
            const double steps = std::floor(scany - s0);
            const double x = static_cast<double>(RoundToFixed(kSvgFix * (e.x0 + dxdy * (s0 - e.y0)))) +
                             static_cast<double>(z.dx) * steps;
            z.x = RoundToFixed(x);
          }
        }
        z.endY = e.y1;
        z.direction = e.direction;
        z.next = -1;
        if (active < 0 || z.x < at(active).x) {
          z.next = active;
          active = index;
        } else {
          std::int32_t p = active;
          while (at(p).next >= 0 && at(at(p).next).x < z.x) p = at(p).next;
          z.next = at(p).next;
          at(p).next = index;
        }
      }

      // Spans of this sample line: non-zero winding, or edges paired in order for even-odd.
      std::int32_t winding = 0;
      std::int32_t spanStart = 0;
      for (std::int32_t e = active; e >= 0; e = at(e).next) {
        const SvgActiveEdge& edge = at(e);
        if (fillRule == 0) {
          if (winding == 0) {
            spanStart = edge.x;
            winding += edge.direction;
          } else {
            winding += edge.direction;
            if (winding == 0) FillSpan(coverage.data(), width, spanStart, edge.x, xmin, xmax);
          }
        } else if (winding == 0) {
          spanStart = edge.x;
          winding = 1;
        } else {
          winding = 0;
          FillSpan(coverage.data(), width, spanStart, edge.x, xmin, xmax);
        }
      }
    }
    xmin = std::max(xmin, 0);
    xmax = std::min(xmax, width - 1);
    if (xmin <= xmax) {
      PaintSvgRun(target + static_cast<std::ptrdiff_t>(y) * stride + xmin * 4, xmax - xmin + 1,
                  coverage.data() + xmin, xmin, firstRow + y, tx, ty, scale, paint);
      std::memset(coverage.data() + xmin, 0, static_cast<std::size_t>(xmax - xmin + 1));
    }
  }
}

}  // namespace rhv::media
