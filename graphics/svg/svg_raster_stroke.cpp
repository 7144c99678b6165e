#include <algorithm>
#include <cmath>

#include "graphics/svg/svg_raster_state.h"

namespace rhv::media {

namespace {

constexpr float kStrokePi = 3.1415927f;

struct OutlineEnd {
  float x = 0.0f;
  float y = 0.0f;
};

float Normalize(float& x, float& y) {
  const float d = std::sqrt(x * x + y * y);
  if (d > 1e-6f) {
    const float id = 1.0f / d;
    x *= id;
    y *= id;
  }
  return d;
}

// Divisions of a half circle of radius r, within the tolerance; never above 64, so that a huge
// stroke width cannot ask for millions of edges per cap.
int CapDivisions(float r, float tolerance) {
  const float angle = std::acos(r / (r + tolerance)) * 2.0f;
  const float divisions = std::ceil(kStrokePi / angle);
  if (!(divisions >= 2.0f)) return 2;
  return static_cast<int>(std::min(divisions, static_cast<float>(kSvgMaxCapDivisions)));
}

// Walks one stroke outline (a run of prepared points), adding the edges of its caps and joins.
class StrokeOutline {
 public:
  StrokeOutline(SvgRasterizer& r, std::uint8_t join, std::uint8_t cap, float width)
      : r_(r), join_(join), cap_(cap), h_(width * 0.5f),
        ncap_(CapDivisions(width * 0.5f, r.tessellationTolerance)) {}

  void Expand(const SvgRasterPoint* points, std::size_t count, bool closed) {
    const SvgRasterPoint* p0 = closed ? &points[count - 1] : &points[0];
    const SvgRasterPoint* p1 = closed ? &points[0] : &points[1];
    const std::size_t start = closed ? 0 : 1;
    const std::size_t end = closed ? count : count - 1;
    OutlineEnd firstLeft, firstRight;
    if (closed) {
      float dx = p1->x - p0->x;
      float dy = p1->y - p0->y;
      const float length = Normalize(dx, dy);
      const float px = p0->x + dx * length * 0.5f;
      const float py = p0->y + dy * length * 0.5f;
      left_ = {px - dy * h_, py + dx * h_};
      right_ = {px + dy * h_, py - dx * h_};
      firstLeft = left_;
      firstRight = right_;
    } else {
      float dx = p1->x - p0->x;
      float dy = p1->y - p0->y;
      Normalize(dx, dy);
      Cap(*p0, dx, dy, false);
    }
    for (std::size_t j = start; j < end; ++j) {
      if ((p1->flags & kSvgPointCorner) != 0) {
        if (join_ == 1) {
          RoundJoin(*p0, *p1);
        } else if (join_ == 2 || (p1->flags & kSvgPointBevel) != 0) {
          BevelJoin(*p0, *p1);
        } else {
          MiterJoin(*p0, *p1);
        }
      } else {
        StraightJoin(*p1);
      }
      p0 = p1++;
    }
    if (closed) {
      r_.AddEdge(firstLeft.x, firstLeft.y, left_.x, left_.y);
      r_.AddEdge(right_.x, right_.y, firstRight.x, firstRight.y);
    } else {
      float dx = p1->x - p0->x;
      float dy = p1->y - p0->y;
      Normalize(dx, dy);
      std::swap(left_, right_);
      Cap(*p1, -dx, -dy, true);
      std::swap(left_, right_);
    }
  }

 private:
  // Caps at p with direction (dx, dy); an end cap also joins the outline's two sides to it.
  void Cap(const SvgRasterPoint& p, float dx, float dy, bool connect) {
    const float nx = dy, ny = -dx;
    OutlineEnd l, rr;
    if (cap_ == 1) {
      OutlineEnd previous;
      for (int i = 0; i < ncap_; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(ncap_ - 1) * kStrokePi;
        const float ax = std::cos(a) * h_, ay = std::sin(a) * h_;
        const OutlineEnd point{p.x - nx * ax - dx * ay, p.y - ny * ax - dy * ay};
        if (i > 0) r_.AddEdge(previous.x, previous.y, point.x, point.y);
        previous = point;
        if (i == 0) l = point;
        if (i == ncap_ - 1) rr = point;
      }
    } else {
      const float px = cap_ == 2 ? p.x - dx * h_ : p.x;
      const float py = cap_ == 2 ? p.y - dy * h_ : p.y;
      l = {px - nx * h_, py - ny * h_};
      rr = {px + nx * h_, py + ny * h_};
      r_.AddEdge(l.x, l.y, rr.x, rr.y);
    }
    if (connect) {
      r_.AddEdge(left_.x, left_.y, l.x, l.y);
      r_.AddEdge(rr.x, rr.y, right_.x, right_.y);
    }
    left_ = l;
    right_ = rr;
  }

  void BevelJoin(const SvgRasterPoint& p0, const SvgRasterPoint& p1) {
    const float nax = p0.dy, nay = -p0.dx, nbx = p1.dy, nby = -p1.dx;
    const OutlineEnd l0{p1.x - nax * h_, p1.y - nay * h_};
    const OutlineEnd r0{p1.x + nax * h_, p1.y + nay * h_};
    const OutlineEnd l1{p1.x - nbx * h_, p1.y - nby * h_};
    const OutlineEnd r1{p1.x + nbx * h_, p1.y + nby * h_};
    r_.AddEdge(l0.x, l0.y, left_.x, left_.y);
    r_.AddEdge(l1.x, l1.y, l0.x, l0.y);
    r_.AddEdge(right_.x, right_.y, r0.x, r0.y);
    r_.AddEdge(r0.x, r0.y, r1.x, r1.y);
    left_ = l1;
    right_ = r1;
  }

  void MiterJoin(const SvgRasterPoint& p0, const SvgRasterPoint& p1) {
    const float nax = p0.dy, nay = -p0.dx, nbx = p1.dy, nby = -p1.dx;
    if ((p1.flags & kSvgPointLeft) != 0) {
      const OutlineEnd l{p1.x - p1.dmx * h_, p1.y - p1.dmy * h_};
      r_.AddEdge(l.x, l.y, left_.x, left_.y);
      const OutlineEnd r0{p1.x + nax * h_, p1.y + nay * h_};
      const OutlineEnd r1{p1.x + nbx * h_, p1.y + nby * h_};
      r_.AddEdge(right_.x, right_.y, r0.x, r0.y);
      r_.AddEdge(r0.x, r0.y, r1.x, r1.y);
      left_ = l;
      right_ = r1;
    } else {
      const OutlineEnd l0{p1.x - nax * h_, p1.y - nay * h_};
      const OutlineEnd l1{p1.x - nbx * h_, p1.y - nby * h_};
      r_.AddEdge(l0.x, l0.y, left_.x, left_.y);
      r_.AddEdge(l1.x, l1.y, l0.x, l0.y);
      const OutlineEnd rr{p1.x + p1.dmx * h_, p1.y + p1.dmy * h_};
      r_.AddEdge(right_.x, right_.y, rr.x, rr.y);
      left_ = l1;
      right_ = rr;
    }
  }

  void RoundJoin(const SvgRasterPoint& p0, const SvgRasterPoint& p1) {
    const float a0 = std::atan2(-p0.dx, p0.dy);
    const float a1 = std::atan2(-p1.dx, p1.dy);
    float da = a1 - a0;
    if (da < kStrokePi) da += kStrokePi * 2.0f;
    if (da > kStrokePi) da -= kStrokePi * 2.0f;
    if (!std::isfinite(da)) da = 0.0f;
    const float wanted = std::ceil(std::fabs(da) / kStrokePi * static_cast<float>(ncap_));
    const int n = static_cast<int>(std::clamp(wanted, 2.0f, static_cast<float>(ncap_)));
    for (int i = 0; i < n; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(n - 1);
      const float a = a0 + u * da;
      const float ax = std::cos(a) * h_, ay = std::sin(a) * h_;
      const OutlineEnd l{p1.x - ax, p1.y - ay};
      const OutlineEnd rr{p1.x + ax, p1.y + ay};
      r_.AddEdge(l.x, l.y, left_.x, left_.y);
      r_.AddEdge(right_.x, right_.y, rr.x, rr.y);
      left_ = l;
      right_ = rr;
    }
  }

  void StraightJoin(const SvgRasterPoint& p1) {
    const OutlineEnd l{p1.x - p1.dmx * h_, p1.y - p1.dmy * h_};
    const OutlineEnd rr{p1.x + p1.dmx * h_, p1.y + p1.dmy * h_};
    r_.AddEdge(l.x, l.y, left_.x, left_.y);
    r_.AddEdge(right_.x, right_.y, rr.x, rr.y);
    left_ = l;
    right_ = rr;
  }

  SvgRasterizer& r_;
  std::uint8_t join_;
  std::uint8_t cap_;
  float h_;
  int ncap_;
  OutlineEnd left_;
  OutlineEnd right_;
};

// Directions, extrusions and corner flags of the current points, cyclically.
void PrepareStroke(std::vector<SvgRasterPoint>& points, float miterLimit, std::uint8_t join) {
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    SvgRasterPoint& p0 = points[i];
    const SvgRasterPoint& p1 = points[(i + 1) % n];
    p0.dx = p1.x - p0.x;
    p0.dy = p1.y - p0.y;
    p0.length = Normalize(p0.dx, p0.dy);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const SvgRasterPoint& p0 = points[(i + n - 1) % n];
    SvgRasterPoint& p1 = points[i];
    const float nax = p0.dy, nay = -p0.dx, nbx = p1.dy, nby = -p1.dx;
    p1.dmx = (nax + nbx) * 0.5f;
    p1.dmy = (nay + nby) * 0.5f;
    const float m = p1.dmx * p1.dmx + p1.dmy * p1.dmy;
    if (m > 0.000001f) {
      const float s = std::min(1.0f / m, 600.0f);
      p1.dmx *= s;
      p1.dmy *= s;
    }
    p1.flags = (p1.flags & kSvgPointCorner) != 0 ? kSvgPointCorner : 0;
    if (p1.dx * p0.dy - p0.dx * p1.dy > 0.0f) p1.flags |= kSvgPointLeft;
    if ((p1.flags & kSvgPointCorner) != 0 &&
        (m * miterLimit * miterLimit < 1.0f || join == 2 || join == 1)) {
      p1.flags |= kSvgPointBevel;
    }
  }
}

}  // namespace

void SvgRasterizer::FlattenStroke(const SvgShape& shape, float scale) {
  const float width = shape.strokeWidth * scale;
  StrokeOutline outline(*this, shape.strokeLineJoin, shape.strokeLineCap, width);
  const auto strokeCurrent = [&](bool closed) {
    PrepareStroke(points, shape.miterLimit, shape.strokeLineJoin);
    outline.Expand(points.data(), points.size(), closed);
  };

  float pattern = 0.0f;
  const int dashCount = std::clamp<int>(shape.strokeDashCount, 0, kSvgMaxDashes);
  for (int i = 0; i < dashCount; ++i) pattern += shape.strokeDashArray[static_cast<std::size_t>(i)];
  if (dashCount % 2 == 1) pattern *= 2.0f;
  // A pattern finer than a tenth of a pixel would make billions of dashes of no visible effect.
  const bool dashed = dashCount > 0 && pattern * scale >= kSvgMinDashPattern;
  // Zero-length dashes add no edges, and on coordinates far beyond the picture a dash can stop
  // advancing in float; the walk ends after as many dashes as a pass may hold edges.
  std::size_t dashesLeft = kSvgMaxEdgesPerPass;

  for (const SvgPath& path : shape.paths) {
    if (path.points.size() < 2) continue;
    points.clear();
    const float* p = path.points.data();
    AddPathPoint(p[0] * scale, p[1] * scale, kSvgPointCorner);
    for (std::size_t i = 0; i + 8 <= path.points.size(); i += 6) {
      FlattenCubic(p[i] * scale, p[i + 1] * scale, p[i + 2] * scale, p[i + 3] * scale,
                   p[i + 4] * scale, p[i + 5] * scale, p[i + 6] * scale, p[i + 7] * scale, 0,
                   kSvgPointCorner);
    }
    if (points.size() < 2) continue;
    bool closed = path.closed;
    const float gapX = points.back().x - points.front().x;
    const float gapY = points.back().y - points.front().y;
    if (gapX * gapX + gapY * gapY < distanceTolerance * distanceTolerance) {
      points.pop_back();
      closed = true;
    }
    if (!dashed) {
      strokeCurrent(closed);
      continue;
    }

    if (closed) AppendPathPoint(points.front());
    secondPoints = points;
    points.clear();
    SvgRasterPoint current = secondPoints.front();
    AppendPathPoint(current);
    int index = 0;
    float offset = std::fmod(shape.strokeDashOffset, pattern);
    if (offset < 0.0f) offset += pattern;
    while (offset > shape.strokeDashArray[static_cast<std::size_t>(index)]) {
      offset -= shape.strokeDashArray[static_cast<std::size_t>(index)];
      index = (index + 1) % dashCount;
    }
    float dashLength = (shape.strokeDashArray[static_cast<std::size_t>(index)] - offset) * scale;
    bool on = true;
    float walked = 0.0f;
    for (std::size_t j = 1; j < secondPoints.size() && !EdgesFull() && dashesLeft > 0;) {
      const float dx = secondPoints[j].x - current.x;
      const float dy = secondPoints[j].y - current.y;
      const float distance = std::sqrt(dx * dx + dy * dy);
      if (walked + distance > dashLength) {
        const float d = (dashLength - walked) / distance;
        const float x = current.x + dx * d;
        const float y = current.y + dy * d;
        AddPathPoint(x, y, kSvgPointCorner);
        if (points.size() > 1 && on) strokeCurrent(false);
        on = !on;
        --dashesLeft;
        index = (index + 1) % dashCount;
        dashLength = shape.strokeDashArray[static_cast<std::size_t>(index)] * scale;
        current = SvgRasterPoint{};
        current.x = x;
        current.y = y;
        current.flags = kSvgPointCorner;
        walked = 0.0f;
        points.clear();
        AppendPathPoint(current);
      } else {
        walked += distance;
        current = secondPoints[j];
        AppendPathPoint(current);
        ++j;
      }
    }
    if (points.size() > 1 && on) strokeCurrent(false);
  }
}

}  // namespace rhv::media
