#include "ui/raster/raster_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace crl::ui {

uint32_t PackArgb(float red, float green, float blue, float alpha) {
  auto ch = [](float v) {
    const float c = std::clamp(v, 0.0f, 255.0f);  // NaN stays NaN and fails below
    return static_cast<uint32_t>(c >= 0 ? c + 0.5f : 0.0f);
  };
  return ch(alpha) << 24 | ch(red) << 16 | ch(green) << 8 | ch(blue);
}

RasterCanvas::RasterCanvas(int32_t width, int32_t height, const Rect& source)
    : width_(width < 2 ? 1 : width),
      height_(height < 2 ? 1 : height),
      originX_(source.x),
      originY_(source.y),
      scaleX_(source.width > 0 ? static_cast<float>(width_) / source.width : 1.0f),
      scaleY_(source.height > 0 ? static_cast<float>(height_) / source.height : 1.0f),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xFF000000u),
      coverage_(static_cast<size_t>(width_), 0.0f) {}

void RasterCanvas::AddSpan(float a, float b, float w) {
  const int32_t last = width_ - 1;
  const int32_t i = std::clamp(static_cast<int32_t>(std::floor(a)), 0, last);
  const int32_t k = std::max(std::clamp(static_cast<int32_t>(std::floor(b)), 0, last), i);
  if (i == k) {
    coverage_[static_cast<size_t>(i)] += (b - a) * w;
    return;
  }
  coverage_[static_cast<size_t>(i)] += (static_cast<float>(i + 1) - a) * w;
  for (int32_t c = i + 1; c < k; ++c)
    coverage_[static_cast<size_t>(c)] += w;
  coverage_[static_cast<size_t>(k)] += std::min(b - static_cast<float>(k), 1.0f) * w;
}

void RasterCanvas::CompositeRow(int32_t row, int32_t c0, int32_t c1, const Color& color) {
  for (int32_t c = c0; c <= c1; ++c) {
    float& cell = coverage_[static_cast<size_t>(c)];
    const float v = std::min(cell, 1.0f);
    cell = 0;
    if (v <= 0.002f) continue;
    uint32_t& px =
        pixels_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(c)];
    if (color.a >= 0.998f && v >= 0.998f) {
      px = PackArgb(255 * color.r, 255 * color.g, 255 * color.b, 255);
      continue;
    }
    const float alpha = v * color.a;
    if (alpha <= 0.002f) continue;
    auto blend = [alpha](uint32_t old, float now) {
      return static_cast<float>(old) * (1 - alpha) + alpha * now;
    };
    px = PackArgb(blend((px >> 16) & 0xFF, 255 * color.r), blend((px >> 8) & 0xFF, 255 * color.g),
                  blend(px & 0xFF, 255 * color.b), blend(px >> 24, 255));
  }
}

template <typename SpanFn>
void RasterCanvas::Scan(float top, float bottom, const Color& color, SpanFn span) {
  if (color.a <= 0.002f || !(bottom > top)) return;
  const int32_t first = std::max(0, static_cast<int32_t>(std::floor(top)));
  const int32_t last = std::min(static_cast<int32_t>(std::ceil(bottom)), height_) - 1;
  for (int32_t row = first; row <= last; ++row) {
    int32_t c0 = width_, c1 = -1;
    for (int j = 0; j < 3; ++j) {
      const float y = static_cast<float>(row) + (static_cast<float>(j) + 0.5f) / 3;
      if (y < top || y >= bottom) continue;
      float a = 0, b = 0;
      if (!span(y, a, b)) continue;
      a = std::clamp(a, 0.0f, static_cast<float>(width_));
      b = std::clamp(b, 0.0f, static_cast<float>(width_));
      if (!(a < b)) continue;
      AddSpan(a, b, 1.0f / 3);
      c0 = std::min(c0, std::clamp(static_cast<int32_t>(std::floor(a)), 0, width_ - 1));
      c1 = std::max(c1, std::clamp(static_cast<int32_t>(std::floor(b)), 0, width_ - 1));
    }
    if (c1 >= c0) CompositeRow(row, c0, c1, color);
  }
}

void RasterCanvas::FillRect(const Rect& r, const Color& color) {
  if (!(r.width > 0) || !(r.height > 0)) return;
  const float x0 = MapX(r.x), x1 = MapX(r.x + r.width);
  const float y0 = MapY(r.y), y1 = MapY(r.y + r.height);
  Scan(y0, y1, color, [&](float, float& a, float& b) {
    a = x0;
    b = x1;
    return true;
  });
}

void RasterCanvas::FillCircle(Point centre, float radius, const Color& color) {
  const float rho = radius * (scaleX_ + scaleY_) / 2;
  if (!(rho > 0)) return;
  const float cx = MapX(centre.x), cy = MapY(centre.y);
  Scan(cy - rho, cy + rho, color, [&](float y, float& a, float& b) {
    const float m = rho * rho - (y - cy) * (y - cy);
    if (m <= 0) return false;
    a = cx - std::sqrt(m);
    b = cx + std::sqrt(m);
    return true;
  });
}

void RasterCanvas::FillRoundedRect(const Rect& r, float radius, const Color& color) {
  if (!(r.width > 0) || !(r.height > 0)) return;
  const float x0 = MapX(r.x), x1 = MapX(r.x + r.width);
  const float y0 = MapY(r.y), y1 = MapY(r.y + r.height);
  const float rad =
      std::clamp(radius * (scaleX_ + scaleY_) / 2, 0.0f, std::min((x1 - x0) / 2, (y1 - y0) / 2));
  Scan(y0, y1, color, [&](float y, float& a, float& b) {
    float inset = 0;
    if (y < y0 + rad || y > y1 - rad) {
      const float c = std::min(rad, std::max(y - (y1 - rad), (y0 + rad) - y));
      inset = rad - std::sqrt(std::max(rad * rad - c * c, 0.0f));
    }
    a = x0 + inset;
    b = x1 - inset;
    return true;
  });
}

void RasterCanvas::FillPolygon(const Point* points, size_t count, const Color& color) {
  if (!points || count < 3) return;
  std::vector<Point> p(count);
  float top = 1e30f, bottom = -1e30f;
  for (size_t i = 0; i < count; ++i) {
    p[i] = {MapX(points[i].x), MapY(points[i].y)};
    top = std::min(top, p[i].y);
    bottom = std::max(bottom, p[i].y);
  }
  Scan(top, bottom, color, [&](float y, float& a, float& b) {
    bool any = false;
    for (size_t k = 0; k < count; ++k) {
      const Point& s = p[k];
      const Point& e = p[(k + 1) % count];
      if ((s.y > y) == (e.y > y)) continue;
      const float x = s.x + (e.x - s.x) * (y - s.y) / (e.y - s.y);
      if (!any) {
        a = b = x;
        any = true;
      } else {
        a = std::min(a, x);
        b = std::max(b, x);
      }
    }
    return any;
  });
}

void BlurPixels(std::vector<uint32_t>& pixels, int32_t width, int32_t height, float radius) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) ||
      !(radius > 0.35f)) {
    return;
  }
  const int32_t h = std::max<int32_t>(
      1, static_cast<int32_t>(std::lround(std::sqrt(radius * radius + 0.25f) - 0.5f)));
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<std::array<float, 4>> ch(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    ch[i] = {static_cast<float>(p >> 24), static_cast<float>((p >> 16) & 0xFF),
             static_cast<float>((p >> 8) & 0xFF), static_cast<float>(p & 0xFF)};
  }
  // One pass along a line of `count` samples `stride` apart, starting at `start`.
  std::vector<std::array<float, 4>> line;
  auto pass = [&](size_t start, int32_t count, size_t stride) {
    line.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      line[static_cast<size_t>(i)] = ch[start + stride * static_cast<size_t>(i)];
    auto at = [&](int32_t i) -> const std::array<float, 4>& {
      return line[static_cast<size_t>(std::clamp(i, 0, count - 1))];
    };
    std::array<float, 4> sum{};
    for (int c = 0; c < 4; ++c) {
      sum[c] = static_cast<float>(h + 1) * at(0)[c];
      for (int32_t k = 1; k <= h; ++k)
        sum[c] += at(k)[c];
    }
    const float scale = 1.0f / static_cast<float>(2 * h + 1);
    for (int32_t i = 0; i < count; ++i) {
      auto& out = ch[start + stride * static_cast<size_t>(i)];
      for (int c = 0; c < 4; ++c) {
        out[c] = sum[c] * scale;
        sum[c] += at(i + h + 1)[c] - at(i - h)[c];
      }
    }
  };
  for (int round = 0; round < 3; ++round) {
    for (int32_t y = 0; y < height; ++y)
      pass(static_cast<size_t>(y) * static_cast<size_t>(width), width, 1);
    for (int32_t x = 0; x < width; ++x)
      pass(static_cast<size_t>(x), height, static_cast<size_t>(width));
  }
  for (size_t i = 0; i < n; ++i)
    pixels[i] = PackArgb(ch[i][1], ch[i][2], ch[i][3], ch[i][0]);
}

}  // namespace crl::ui
