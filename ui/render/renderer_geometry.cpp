#include "ui/render/renderer_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace crl::ui {
namespace {

float Clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // NaN too
  return std::min(v, hi);
}

Point UnitLeftNormal(Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len >= 1e-6f)) return {0, 0};
  return {-dy / len, dx / len};
}

std::vector<Point> MovePolygon(const Point* points, size_t count, float distance, float sign) {
  if (!points || count < 3) return {};
  if (!(distance > 0)) return {points, points + count};
  float shortest = 1e30f;
  for (size_t i = 0; i < count; ++i) {
    const Point a = points[i], b = points[(i + 1) % count];
    shortest = std::min(shortest, std::hypot(b.x - a.x, b.y - a.y));
  }
  distance = std::min(distance, shortest / 2.2f);
  if (distance < 0.25f) return {points, points + count};
  std::vector<Point> out(count);
  for (size_t i = 0; i < count; ++i) {
    const Point prev = points[(i + count - 1) % count], here = points[i],
                next = points[(i + 1) % count];
    const Point n1 = UnitLeftNormal(prev, here), n2 = UnitLeftNormal(here, next);
    out[i] = {here.x + sign * distance * (n1.x + n2.x), here.y + sign * distance * (n1.y + n2.y)};
  }
  return out;
}

// Sorted values with neighbours within 0.25 merged into their average.
std::vector<float> MergedEdges(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  std::vector<float> kept;
  for (float v : values) {
    if (!kept.empty() && v - kept.back() <= 0.25f) {
      kept.back() = (kept.back() + v) / 2;
    } else {
      kept.push_back(v);
    }
  }
  return kept;
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

}  // namespace

WaveformBars WaveformBarRects(const Rect& area, const WaveformColumn& c, float scale, bool widen) {
  WaveformBars bars;
  if (!(c.width > 0) || !(area.height > 0)) return bars;
  const float px = 1.0f / std::max(scale, 1.0f);
  const float width = c.width + (widen ? px : 0.0f);
  const float centre = area.y + area.height * 0.5f;
  const float half = area.height * 0.49f;
  const float top = Clamp(c.maximum, 0, 1), bottom = Clamp(c.minimum, -1, 0);
  if (top > 0.002f || bottom < -0.002f) {
    bars.peak = {c.x, centre - top * half, width, std::max((top - bottom) * half, px)};
    bars.hasPeak = true;
  }
  const float rms = Clamp(c.rms, 0, 1);
  if (rms > 0.002f) {
    const float r = std::max(rms * half, px);
    bars.rms = {c.x, centre - r, width, 2 * r};
    bars.hasRms = true;
  }
  return bars;
}

Rect BoundsOfPoints(const Point* points, size_t count) {
  if (!points || count == 0) return {};
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (size_t i = 1; i < count; ++i) {
    x0 = std::min(x0, points[i].x);
    y0 = std::min(y0, points[i].y);
    x1 = std::max(x1, points[i].x);
    y1 = std::max(y1, points[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<Rect> QuadAsRect(const Point* points, size_t count) {
  if (!points || count != 4) return std::nullopt;
  float xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    xs[i] = points[i].x;
    ys[i] = points[i].y;
  }
  std::sort(xs, xs + 4);
  std::sort(ys, ys + 4);
  const bool aligned = xs[1] - xs[0] <= 0.05f && xs[3] - xs[2] <= 0.05f && ys[1] - ys[0] <= 0.05f &&
                       ys[3] - ys[2] <= 0.05f;
  const float w = xs[3] - xs[0], h = ys[3] - ys[0];
  if (!aligned || !(w >= 0.5f) || !(h >= 0.5f)) return std::nullopt;
  return Rect{xs[0], ys[0], w, h};
}

std::vector<Point> InsetPolygon(const Point* points, size_t count, float distance) {
  return MovePolygon(points, count, distance, 1.0f);
}

std::vector<Point> OutsetPolygon(const Point* points, size_t count, float distance) {
  return MovePolygon(points, count, distance, -1.0f);
}

std::vector<std::vector<Point>> OutlineRectUnion(const Rect* rects, size_t count) {
  std::vector<Rect> kept;
  for (size_t i = 0; rects && i < count; ++i) {
    if (rects[i].width > 0 && rects[i].height > 0) kept.push_back(rects[i]);
  }
  if (kept.empty()) return {};
  std::vector<float> xv, yv;
  for (const Rect& r : kept) {
    xv.insert(xv.end(), {r.x, r.Right()});
    yv.insert(yv.end(), {r.y, r.Bottom()});
  }
  const std::vector<float> xs = MergedEdges(std::move(xv)), ys = MergedEdges(std::move(yv));
  if (xs.size() < 2 || ys.size() < 2) return {};
  const int cols = static_cast<int>(xs.size()) - 1, rows = static_cast<int>(ys.size()) - 1;
  std::vector<char> covered(static_cast<size_t>(cols) * rows, 0);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < cols; ++i) {
      const float cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
      for (const Rect& r : kept) {
        if (r.x <= cx && cx < r.Right() && r.y <= cy && cy < r.Bottom()) {
          covered[static_cast<size_t>(j) * cols + i] = 1;
          break;
        }
      }
    }
  }
  auto at = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < cols && j < rows && covered[static_cast<size_t>(j) * cols + i];
  };
  // Directed boundary edges between grid vertices (column, row), clockwise around covered cells.
  using Vertex = std::pair<int, int>;
  struct Edge {
    Vertex from, to;
    bool visited = false;
  };
  std::vector<Edge> edges;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < cols; ++i) {
      if (!at(i, j)) continue;
      if (!at(i, j - 1)) edges.push_back({{i, j}, {i + 1, j}});
      if (!at(i + 1, j)) edges.push_back({{i + 1, j}, {i + 1, j + 1}});
      if (!at(i, j + 1)) edges.push_back({{i + 1, j + 1}, {i, j + 1}});
      if (!at(i - 1, j)) edges.push_back({{i, j + 1}, {i, j}});
    }
  }
  std::multimap<Vertex, size_t> byStart;
  for (size_t e = 0; e < edges.size(); ++e)
    byStart.emplace(edges[e].from, e);

  std::vector<std::vector<Point>> loops;
  for (;;) {
    size_t first = edges.size();
    for (size_t e = 0; e < edges.size(); ++e) {
      if (edges[e].visited) continue;
      if (first == edges.size() || edges[e].from < edges[first].from ||
          (edges[e].from == edges[first].from && edges[e].to.first < edges[first].to.first)) {
        first = e;
      }
    }
    if (first == edges.size()) break;
    std::vector<Vertex> loop;
    size_t e = first;
    while (e != edges.size() && !edges[e].visited) {
      edges[e].visited = true;
      loop.push_back(edges[e].from);
      const Vertex end = edges[e].to;
      if (end == edges[first].from) break;
      e = edges.size();
      const auto [lo, hi] = byStart.equal_range(end);
      for (auto it = lo; it != hi; ++it) {
        if (!edges[it->second].visited) {
          e = it->second;
          break;
        }
      }
    }
    const size_t n = loop.size();
    std::vector<Point> polygon;
    for (size_t k = 0; k < n; ++k) {
      const Vertex p = loop[(k + n - 1) % n], v = loop[k], q = loop[(k + 1) % n];
      const Point a{xs[p.first], ys[p.second]}, b{xs[v.first], ys[v.second]},
          c{xs[q.first], ys[q.second]};
      const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
      if (std::fabs(cross) > 0.05f) polygon.push_back(b);
    }
    if (polygon.size() >= 3) loops.push_back(std::move(polygon));
  }
  return loops;
}

std::vector<WaveformColumn> ReduceWaveformSamples(const Rect& rect, const WaveformSample* samples,
                                                  size_t count) {
  if (!(rect.width > 0) || !(rect.height > 0) || !samples || count == 0) return {};
  const size_t columns = std::max<size_t>(static_cast<size_t>(std::ceil(rect.width)), 1);
  const double n = static_cast<double>(count);
  const float step = rect.width / static_cast<float>(columns);
  std::vector<WaveformColumn> out(columns);
  for (size_t c = 0; c < columns; ++c) {
    const double a = static_cast<double>(c) * n / static_cast<double>(columns);
    const double b = static_cast<double>(c + 1) * n / static_cast<double>(columns);
    WaveformSample v;
    if (b - a >= 1) {
      const size_t from = static_cast<size_t>(std::floor(a));
      const size_t to = std::min(static_cast<size_t>(std::ceil(b)), count);
      for (size_t k = from; k < to; ++k) {
        v.minimum = std::min(v.minimum, samples[k].minimum);
        v.maximum = std::max(v.maximum, samples[k].maximum);
        v.level = std::max(v.level, samples[k].level);
      }
    } else {
      const double middle = std::min((a + b) / 2, n - 1);
      const size_t k = static_cast<size_t>(std::floor(middle));
      const float t = static_cast<float>(middle - static_cast<double>(k));
      const WaveformSample& s0 = samples[k];
      const WaveformSample& s1 = samples[std::min(k + 1, count - 1)];
      v = {Lerp(s0.minimum, s1.minimum, t), Lerp(s0.maximum, s1.maximum, t),
           Lerp(s0.level, s1.level, t)};
    }
    const float x = rect.x + static_cast<float>(c) * step;
    const float next = c + 1 == columns ? rect.Right() : rect.x + static_cast<float>(c + 1) * step;
    out[c] = {x, next - x, Clamp(v.minimum, -1, 0), Clamp(v.maximum, 0, 1), Clamp(v.level, 0, 1)};
  }
  return out;
}

std::vector<float> WaveformStripPeaks(const Rect& rect, const float* samples, size_t count) {
  if (!(rect.width > 0) || !samples || count == 0) return {};
  const size_t columns = std::max<size_t>(static_cast<size_t>(std::ceil(rect.width)), 1);
  const double n = static_cast<double>(count);
  std::vector<float> out(columns);
  for (size_t i = 0; i < columns; ++i) {
    const double a = std::max(static_cast<double>(i) * n / static_cast<double>(columns), 0.0);
    const double b = std::max(static_cast<double>(i + 1) * n / static_cast<double>(columns), a);
    float v = 0;
    if (b - a >= 1) {
      const size_t to = std::min(static_cast<size_t>(std::ceil(b)), count);
      for (size_t k = static_cast<size_t>(std::floor(a)); k < to; ++k)
        v = std::max(v, samples[k]);
    } else {
      const double c = std::min((a + b) / 2, n - 1);
      const size_t k = static_cast<size_t>(std::floor(c));
      v = Lerp(samples[k], samples[std::min(k + 1, count - 1)], static_cast<float>(c - k));
    }
    out[i] = Clamp(v, 0, 1);
  }
  return out;
}

uint32_t HeatmapPixel(float value) {
  struct Stop {
    float position, r, g, b;
  };
  static constexpr Stop kRamp[] = {{0.0f, 0.025f, 0.035f, 0.07f},  {0.2f, 0.055f, 0.11f, 0.26f},
                                   {0.45f, 0.03f, 0.36f, 0.47f},   {0.68f, 0.07f, 0.72f, 0.7f},
                                   {0.86f, 0.945f, 0.745f, 0.29f}, {1.0f, 1.0f, 0.975f, 0.825f}};
  const float v = Clamp(value, 0, 1);
  size_t k = 5;
  for (size_t i = 1; i <= 5; ++i) {
    if (v <= kRamp[i].position) {
      k = i;
      break;
    }
  }
  const Stop& lo = kRamp[k - 1];
  const Stop& hi = kRamp[k];
  const float t = (v - lo.position) / std::max(hi.position - lo.position, 0.0001f);
  auto channel = [t](float a, float b) {
    return static_cast<uint32_t>(Clamp(Lerp(a, b, t), 0, 1) * 255.0f + 0.5f);
  };
  return 0xFF000000u | channel(lo.r, hi.r) << 16 | channel(lo.g, hi.g) << 8 | channel(lo.b, hi.b);
}

QuarterTurn QuarterTurnPlacement(const Rect& rect, int32_t turns) {
  const float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  const Rect swapped{cx - rect.height / 2, cy - rect.width / 2, rect.height, rect.width};
  switch (turns) {
    case 1:
      return {swapped, Matrix3x2{0, 1, -1, 0, cx + cy, cy - cx}};
    case 2:
      return {rect, Matrix3x2{-1, 0, 0, -1, 2 * cx, 2 * cy}};
    case 3:
      return {swapped, Matrix3x2{0, -1, 1, 0, cx - cy, cx + cy}};
    default:
      return {rect, std::nullopt};
  }
}

int32_t ResolveSampling(int32_t sampling, const Rect& rect, Size source) {
  if (sampling == 1) return 1;
  if (sampling != 2 || !(source.width > 0) || !(source.height > 0)) return 0;
  return std::min(rect.height / source.height, rect.width / source.width) < 0.95f ? kSampleCubic
                                                                                  : 0;
}

float TileGridStart(float origin, float start, float tile) {
  if (!(tile > 0)) return origin;
  if (origin > start) return origin - std::ceil((origin - start) / tile) * tile;
  if (start >= origin + tile) return origin + std::floor((start - origin) / tile) * tile;
  return origin;
}

RoundedBox DeflateForStroke(const Rect& rect, float radius, float width) {
  return {{rect.x + width / 2, rect.y + width / 2, rect.width - width, rect.height - width},
          std::max(radius - width / 2, 0.0f)};
}

float ScanningBandLength(float extent, float u, bool line) {
  const float wanted = (line ? 0.72f : 0.52f) * extent;
  if (360 * u < wanted) return 360 * u;
  const float shortest = (line ? 64 : 120) * u;
  if (shortest > wanted) return shortest;
  return wanted;
}

GradientAxis OrientedAxis(const Rect& box, float theta) {
  const float half = std::hypot(box.width, box.height) / 2;
  const Point c{box.x + box.width / 2, box.y + box.height / 2};
  const float dx = half * std::cos(theta), dy = half * std::sin(theta);
  return {{c.x - dx, c.y - dy}, {c.x + dx, c.y + dy}};
}

GradientAxis TravellingBand(Point origin, Point direction, float phase, float length) {
  float shift = length > 0 ? std::fmod(phase, length) : 0.0f;
  if (shift < 0) shift += length;
  const Point start{origin.x + direction.x * (shift - length),
                    origin.y + direction.y * (shift - length)};
  return {start, {start.x + direction.x * length, start.y + direction.y * length}};
}

bool PatternCellOn(uint32_t kind, int32_t row, int32_t column) {
  static constexpr int32_t kDiagonalA[8] = {2, 6, 1, 4, 7, 3, 5, 0};
  static constexpr int32_t kDiagonalB[8] = {5, 0, 4, 7, 2, 6, 3, 1};
  switch (kind) {
    case 0:
      return row % 2 == column % 2;
    case 1:
      return row % 2 == 0 && column % 2 == 0;
    case 2:
      return row % 2 == 1 || column % 2 == 1;
    case 3:
      return row % 2 == 0;
    case 4:
      return column == kDiagonalA[row & 7];
    case 5:
      return column == kDiagonalB[row & 7];
    default:
      return false;
  }
}

}  // namespace crl::ui
