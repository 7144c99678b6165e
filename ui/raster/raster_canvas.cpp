#include "ui/raster/raster_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace crl::ui {
namespace {

constexpr float kSampleWeight = 1.0f / 3.0f;

float ClampByte(float v) {
  if (!(v >= 0.0f)) return 0.0f;  // NaN too
  return std::min(v, 255.0f);
}

// The first row at or below `top` and one past the last row above `bottom`, inside 0..height;
// computed in floats first so that huge or infinite extents never reach an integer conversion.
int32_t RowAtOrAbove(float v, int32_t height) {
  if (v <= 0.0f) return 0;
  if (v >= static_cast<float>(height)) return height;
  return static_cast<int32_t>(std::floor(v));
}

int32_t RowEnd(float v, int32_t height) {
  if (v <= 0.0f) return 0;
  if (v >= static_cast<float>(height)) return height;
  return static_cast<int32_t>(std::ceil(v));
}

struct Span {
  bool any = false;
  float a = 0;
  float b = 0;
};

}  // namespace

uint32_t PackArgb(float red, float green, float blue, float alpha) {
  const auto byte = [](float v) { return static_cast<uint32_t>(ClampByte(v) + 0.5f); };
  return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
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

std::vector<uint32_t> RasterCanvas::TakePixels() {
  std::vector<uint32_t> out = std::move(pixels_);
  pixels_.clear();
  return out;
}

template <typename SpanOf>
void RasterCanvas::Scan(float top, float bottom, const Color& color, SpanOf span) {
  if (!(color.a > 0.002f) || !(top < bottom)) return;
  if (pixels_.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) return;
  const float width = static_cast<float>(width_);
  const int32_t endRow = RowEnd(bottom, height_);
  for (int32_t row = RowAtOrAbove(top, height_); row < endRow; ++row) {
    int32_t first = width_;
    int32_t last = -1;
    for (int j = 0; j < 3; ++j) {
      const float y = static_cast<float>(row) + (static_cast<float>(j) + 0.5f) / 3.0f;
      if (y < top || y >= bottom) continue;
      const Span s = span(y);
      if (!s.any) continue;
      const float a = std::max(s.a, 0.0f);
      const float b = std::min(s.b, width);
      if (!(a < b)) continue;
      AddSpan(a, b, kSampleWeight);
      first = std::min(first, std::clamp(static_cast<int32_t>(std::floor(a)), 0, width_ - 1));
      last = std::max(last, std::clamp(static_cast<int32_t>(std::floor(b)), 0, width_ - 1));
    }
    if (last >= first) CompositeRow(row, first, last, color);
  }
}

void RasterCanvas::AddSpan(float a, float b, float weight) {
  const int32_t i = std::clamp(static_cast<int32_t>(std::floor(a)), 0, width_ - 1);
  const int32_t k = std::max(i, std::clamp(static_cast<int32_t>(std::floor(b)), 0, width_ - 1));
  if (i == k) {
    coverage_[i] += (b - a) * weight;
    return;
  }
  coverage_[i] += (static_cast<float>(i) + 1.0f - a) * weight;
  for (int32_t c = i + 1; c < k; ++c)
    coverage_[c] += weight;
  coverage_[k] += std::min(b - static_cast<float>(k), 1.0f) * weight;
}

void RasterCanvas::CompositeRow(int32_t row, int32_t first, int32_t last, const Color& color) {
  uint32_t* line = pixels_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_);
  const float r = 255.0f * color.r;
  const float g = 255.0f * color.g;
  const float b = 255.0f * color.b;
  const bool opaque = color.a >= 0.998f;
  for (int32_t c = first; c <= last; ++c) {
    const float v = std::min(coverage_[c], 1.0f);
    coverage_[c] = 0.0f;
    if (v <= 0.002f) continue;
    if (opaque && v >= 0.998f) {
      // Fully covered by an opaque colour: nothing of the old pixel shows through.
      line[c] = PackArgb(r, g, b, 255.0f);
      continue;
    }
    const float alpha = v * color.a;
    if (alpha <= 0.002f) continue;
    const uint32_t old = line[c];
    const float keep = 1.0f - alpha;
    line[c] = PackArgb(static_cast<float>((old >> 16) & 0xFF) * keep + alpha * r,
                       static_cast<float>((old >> 8) & 0xFF) * keep + alpha * g,
                       static_cast<float>(old & 0xFF) * keep + alpha * b,
                       static_cast<float>(old >> 24) * keep + alpha * 255.0f);
  }
}

void RasterCanvas::FillRect(const Rect& rect, const Color& color) {
  const float x0 = MapX(rect.x);
  const float x1 = MapX(rect.x + rect.width);
  const float y0 = MapY(rect.y);
  const float y1 = MapY(rect.y + rect.height);
  if (!(x1 - x0 > 0.0f) || !(y1 - y0 > 0.0f)) return;
  Scan(y0, y1, color, [&](float) { return Span{true, x0, x1}; });
}

void RasterCanvas::FillRoundedRect(const Rect& rect, float radius, const Color& color) {
  const float x0 = MapX(rect.x);
  const float x1 = MapX(rect.x + rect.width);
  const float y0 = MapY(rect.y);
  const float y1 = MapY(rect.y + rect.height);
  if (!(x1 - x0 > 0.0f) || !(y1 - y0 > 0.0f)) return;
  float rad = radius * (scaleX_ + scaleY_) / 2.0f;
  rad =
      std::clamp(std::isnan(rad) ? 0.0f : rad, 0.0f, std::min((x1 - x0) / 2.0f, (y1 - y0) / 2.0f));
  Scan(y0, y1, color, [&](float y) {
    float inset = 0.0f;
    if (y < y0 + rad || y > y1 - rad) {
      const float c = std::min(rad, std::max(y - (y1 - rad), (y0 + rad) - y));
      inset = rad - std::sqrt(std::max(rad * rad - c * c, 0.0f));
    }
    return Span{true, x0 + inset, x1 - inset};
  });
}

void RasterCanvas::FillCircle(Point centre, float radius, const Color& color) {
  const float cx = MapX(centre.x);
  const float cy = MapY(centre.y);
  const float rho = radius * (scaleX_ + scaleY_) / 2.0f;
  if (!(rho > 0.0f)) return;
  Scan(cy - rho, cy + rho, color, [&](float y) {
    const float m = rho * rho - (y - cy) * (y - cy);
    if (!(m > 0.0f)) return Span{};
    const float half = std::sqrt(m);
    return Span{true, cx - half, cx + half};
  });
}

void RasterCanvas::FillPolygon(const Point* points, size_t count, const Color& color) {
  if (points == nullptr || count < 3) return;
  std::vector<Point> mapped(count);
  float top = 0.0f;
  float bottom = 0.0f;
  for (size_t k = 0; k < count; ++k) {
    mapped[k] = {MapX(points[k].x), MapY(points[k].y)};
    top = k == 0 ? mapped[k].y : std::min(top, mapped[k].y);
    bottom = k == 0 ? mapped[k].y : std::max(bottom, mapped[k].y);
  }
  Scan(top, bottom, color, [&](float y) {
    Span s;
    for (size_t k = 0; k < count; ++k) {
      const Point& p = mapped[k];
      const Point& q = mapped[(k + 1) % count];
      if ((p.y > y) == (q.y > y)) continue;
      const float x = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
      s.a = s.any ? std::min(s.a, x) : x;
      s.b = s.any ? std::max(s.b, x) : x;
      s.any = true;
    }
    return s;
  });
}

namespace {

// One box pass over `count` samples `stride` apart: each becomes the mean of the 2h + 1 samples
// centred on it, positions outside repeating the end samples. Running sums keep the cost per
// sample constant whatever h is; `scratch` holds the inputs while the outputs are written.
void BoxPass(float* data, size_t count, size_t stride, int64_t h, std::vector<float>& scratch) {
  scratch.resize(count);
  for (size_t i = 0; i < count; ++i)
    scratch[i] = data[i * stride];
  const int64_t n = static_cast<int64_t>(count);
  const auto at = [&](int64_t i) {
    return scratch[static_cast<size_t>(std::clamp<int64_t>(i, 0, n - 1))];
  };
  // Initial window around sample 0: h + 1 copies of the first sample and the next h samples;
  // those past the end repeat the last sample, counted at once instead of one by one.
  const int64_t inside = std::min<int64_t>(h, n - 1);
  float sum = static_cast<float>(h + 1) * scratch[0];
  for (int64_t i = 1; i <= inside; ++i)
    sum += scratch[static_cast<size_t>(i)];
  sum += static_cast<float>(h - inside) * scratch[static_cast<size_t>(n - 1)];
  const float size = static_cast<float>(2 * h + 1);
  for (int64_t i = 0; i < n; ++i) {
    data[static_cast<size_t>(i) * stride] = sum / size;
    sum += at(i + h + 1) - at(i - h);
  }
}

}  // namespace

void BlurPixels(std::vector<uint32_t>& pixels, int32_t width, int32_t height, float radius) {
  if (width <= 0 || height <= 0 || !(radius > 0.35f)) return;
  const size_t w = static_cast<size_t>(width);
  const size_t hgt = static_cast<size_t>(height);
  if (pixels.size() / w < hgt) return;
  // Radii far beyond any buffer give the same result as a large one; the cap keeps the half-width
  // an ordinary integer.
  const double sigma = std::min(static_cast<double>(radius), 1e7);
  const int64_t half = std::max<int64_t>(1, std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5));

  const size_t count = w * hgt;
  std::vector<float> channels(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    channels[i] = static_cast<float>(p >> 24);
    channels[count + i] = static_cast<float>((p >> 16) & 0xFF);
    channels[2 * count + i] = static_cast<float>((p >> 8) & 0xFF);
    channels[3 * count + i] = static_cast<float>(p & 0xFF);
  }
  std::vector<float> scratch;
  for (int round = 0; round < 3; ++round) {
    for (int ch = 0; ch < 4; ++ch) {
      float* plane = channels.data() + static_cast<size_t>(ch) * count;
      for (size_t y = 0; y < hgt; ++y)
        BoxPass(plane + y * w, w, 1, half, scratch);
      for (size_t x = 0; x < w; ++x)
        BoxPass(plane + x, hgt, w, half, scratch);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    pixels[i] = PackArgb(channels[count + i], channels[2 * count + i], channels[3 * count + i],
                         channels[i]);
  }
}

}  // namespace crl::ui
