// The gradient strokes, waveform paths and pictures of the Cairo renderer.

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "gpu/device/shared_texture_registry.h"
#include "gpu/software/executor.h"
#include "gpu/software/handles.h"
#include "gpu/software/resource.h"
#include "platform/colors/label_color.h"
#include "ui/cairo/cairo_geometry.h"
#include "ui/cairo/cairo_renderer.h"
#include "ui/images/image_resources.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr size_t kPixelCacheHigh = 512;
constexpr size_t kPixelCacheLow = 384;
constexpr size_t kTextureCacheEntries = 16;
constexpr uint64_t kTextureCacheBytes = 0x8000000;  // 128 MiB
// How long a frame waits for a texture's last write (or its producer's fence) before it draws
// without the texture: the interface thread must not stall behind a slow video pipeline.
constexpr std::chrono::milliseconds kTextureWait{8};

enum Label { kRed = 1, kOrange, kYellow, kGreen, kTeal, kBlue, kPurple, kMagenta };

// Every channel, alpha included, moved toward 1 by `amount`.
Color Lighten(const Color& c, float amount) {
  return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount,
          c.a + (1 - c.a) * amount};
}

Color ScaleAlpha(const Color& c, float factor) {
  return {c.r, c.g, c.b, c.a * factor};
}

const std::vector<GradientStop>& RainbowStops() {
  static const std::vector<GradientStop> stops = [] {
    const int labels[] = {kMagenta, kPurple, kRed, kOrange, kYellow, kMagenta};
    std::vector<GradientStop> out;
    for (int i = 0; i < 6; ++i)
      out.push_back({i / 5.0, LabelColorValue(labels[i])});
    return out;
  }();
  return stops;
}

const std::vector<GradientStop>& SpectrumStops() {
  static const std::vector<GradientStop> stops = [] {
    const int labels[] = {kRed, kOrange, kYellow, kGreen, kTeal, kBlue, kPurple, kMagenta, kRed};
    std::vector<GradientStop> out;
    for (int i = 0; i < 9; ++i)
      out.push_back({i * 0.125, LabelColorValue(labels[i])});
    return out;
  }();
  return stops;
}

// A closed path through the points with each clockwise corner rounded by up to `radius`.
void AddRoundedPolygon(cairo_t* cr, const std::vector<Point>& p, float radius) {
  const size_t n = p.size();
  std::vector<float> radii(n, 0);
  std::vector<Point> in(n), out(n);
  for (size_t i = 0; i < n; ++i) {
    const Point prev = p[(i + n - 1) % n], next = p[(i + 1) % n];
    const float la = std::hypot(p[i].x - prev.x, p[i].y - prev.y);
    const float lb = std::hypot(next.x - p[i].x, next.y - p[i].y);
    if (!(la > 0) || !(lb > 0)) continue;
    in[i] = {(p[i].x - prev.x) / la, (p[i].y - prev.y) / la};
    out[i] = {(next.x - p[i].x) / lb, (next.y - p[i].y) / lb};
    const float cross = in[i].x * out[i].y - in[i].y * out[i].x;
    if (cross > 0.01f && la > 1 && lb > 1) radii[i] = std::min(0.49f * std::min(la, lb), radius);
  }
  cairo_new_sub_path(cr);
  cairo_move_to(cr, p[0].x - in[0].x * radii[0], p[0].y - in[0].y * radii[0]);
  for (size_t i = 0; i < n; ++i) {
    const float r = radii[i];
    if (!(r > 0)) {
      if (i != 0) cairo_line_to(cr, p[i].x, p[i].y);
      continue;
    }
    const Point a{p[i].x - in[i].x * r, p[i].y - in[i].y * r};
    const Point b{p[i].x + out[i].x * r, p[i].y + out[i].y * r};
    if (i != 0) cairo_line_to(cr, a.x, a.y);
    // A corner curve tangent to both edges (a circular arc for right angles).
    constexpr float k = 0.5523f;
    cairo_curve_to(cr, a.x + (p[i].x - a.x) * k, a.y + (p[i].y - a.y) * k, b.x + (p[i].x - b.x) * k,
                   b.y + (p[i].y - b.y) * k, b.x, b.y);
  }
  cairo_close_path(cr);
}

uint64_t Fnv(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

uint64_t WaveformKey(const Rect& area, float scale, uint64_t count, const WaveformColumn* columns) {
  uint64_t h = 0x14650fb0739d0383ull;
  const float box[4] = {area.x, area.y, area.width, area.height};
  h = Fnv(h, box, sizeof box);
  h = Fnv(h, &scale, sizeof scale);
  h = Fnv(h, &count, sizeof count);
  for (uint64_t i = 0; i < count; ++i) {
    const float c[5] = {columns[i].x, columns[i].width, columns[i].minimum, columns[i].maximum,
                        columns[i].rms};
    h = Fnv(h, c, sizeof c);
  }
  return h;
}

// Copies `height` rows of width x 4 bytes into the image surface, row y from row(y).
template <typename RowAt>
void CopyRowsInto(cairo_surface_t* s, int32_t width, int32_t height, RowAt row) {
  cairo_surface_flush(s);
  const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(s));
  unsigned char* data = cairo_image_surface_get_data(s);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride, row(y), static_cast<size_t>(width) * 4);
  cairo_surface_mark_dirty(s);
}

void CopyPixels(cairo_surface_t* s, const uint32_t* pixels, int32_t width, int32_t height) {
  CopyRowsInto(s, width, height, [&](int32_t y) {
    return pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
  });
}

// A surface holding a copy of the pixels: premultiplied alpha kept, anything else opaque.
cairo_surface_t* SurfaceFromPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                   int32_t alphaMode) {
  const cairo_format_t format = alphaMode == 1 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
  cairo_surface_t* s = cairo_image_surface_create(format, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  CopyPixels(s, pixels, width, height);
  return s;
}

cairo_filter_t FilterOf(int32_t sampling) {
  if (sampling == 1) return CAIRO_FILTER_NEAREST;
  // Cairo's best filter convolves with a wide kernel: a 1920 x 1080 picture costs it close to
  // 200 ms, where the good filter (box-filtered when shrinking) takes a few. Pictures are drawn
  // every frame, so the smooth sampling of shrunk pictures is the good filter.
  if (sampling == kSampleCubic) return CAIRO_FILTER_GOOD;
  return CAIRO_FILTER_BILINEAR;
}

}  // namespace

// ---- Gradient strokes ---------------------------------------------------------------------

void CairoRenderer::StrokeGradient(const std::vector<GradientStop>& stops, bool repeat, Point start,
                                   Point end, float alpha, float width, const Dash* dash) {
  cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  const float opacity = CurrentOpacity() * alpha;
  for (const GradientStop& s : stops) {
    cairo_pattern_add_color_stop_rgba(p, s.position, s.color.r, s.color.g, s.color.b,
                                      s.color.a * opacity);
  }
  cairo_pattern_set_extend(p, repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_set_source(cr_, p);
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  if (dash) {
    const double lengths[2] = {dash->on * width, dash->off * width};
    cairo_set_dash(cr_, lengths, 2, dash->offset * width);
  } else {
    cairo_set_dash(cr_, nullptr, 0, 0);
  }
  cairo_stroke_preserve(cr_);
  cairo_set_dash(cr_, nullptr, 0, 0);
  cairo_pattern_destroy(p);
}

void CairoRenderer::StrokeRing(const Rect& rect, float radius, float width,
                               const std::vector<GradientStop>& stops, const GradientAxis& axis) {
  // Stroked inside the rectangle: the box shrinks by half the stroke.
  const RoundedBox box = DeflateForStroke(rect, radius, width);
  if (box.Empty()) return;
  AddRoundedRectPath(cr_, box.rect, box.radius);
  StrokeGradient(stops, true, axis.start, axis.end, 1, width, nullptr);
  cairo_new_path(cr_);
}

const std::vector<GradientStop>& CairoRenderer::FocusStops(const Color& first,
                                                           const Color& second) {
  if (focusStops_.empty() || !(focusFirst_ == first) || !(focusSecond_ == second)) {
    focusStops_ = {{0, ScaleAlpha(first, 0.38f)},
                   {0.22, second},
                   {0.5, Lighten(first, 0.34f)},
                   {0.78, second},
                   {1, ScaleAlpha(first, 0.38f)}};
    focusFirst_ = first;
    focusSecond_ = second;
    ++focusBuilds_;
  }
  return focusStops_;
}

void CairoRenderer::DrawAnimatedFocusRing(const Rect& rect, float radius, const Color& first,
                                          const Color& second, float time, float width) {
  if (EmptyRect(rect) || !AllFinite(rect, radius, time, width) || !(width > 0)) return;
  if (!CanDraw()) {
    Renderer::DrawAnimatedFocusRing(rect, radius, first, second, time, width);
    return;
  }
  Count(&RendererStats::rounded);
  const std::vector<GradientStop>& stops = FocusStops(first, second);
  const GradientAxis axis = OrientedAxis(rect, static_cast<float>(std::fmod(time * 0.42, kTwoPi)));
  const float glow = 2.75f * width;
  const RoundedBox box = DeflateForStroke(rect, radius, glow);
  if (box.Empty()) return;
  const float u = UiScale();
  AddRoundedRectPath(cr_, box.rect, box.radius);
  StrokeGradient(stops, false, axis.start, axis.end, 0.24f, glow, nullptr);
  // Marching dashes 7u long moving at 30u DIPs per second.
  StrokeGradient(stops, false, axis.start, axis.end, 1, width,
                 DashStyle(7 * u, width, -30 * u * time, false));
  cairo_new_path(cr_);
}

void CairoRenderer::DrawFocusPolygon(const Point* points, size_t count, float radius, float time,
                                     float width) {
  if (!points || count < 3 || !(width > 0)) return;
  if (!FinitePoints(points, count) || !AllFinite(radius, time, width)) return;
  if (const std::optional<Rect> rect = QuadAsRect(points, count)) {
    DrawFocusRing(*rect, radius, time, width);
    return;
  }
  const float glow = 2.75f * width;
  const std::vector<Point> outline = OutsetPolygon(points, count, glow / 2);
  if (outline.size() < 3) return;
  const Style& style = CurrentStyle();
  if (!MotionEnabled() || HighContrastActive() || !CanDraw()) {
    for (size_t i = 0; i < outline.size(); ++i)
      DrawLine(outline[i], outline[(i + 1) % outline.size()], style.accent, width);
    return;
  }
  Count(&RendererStats::lines);
  const std::vector<GradientStop>& stops = FocusStops(style.accent, style.warning);
  const Rect bounds = BoundsOfPoints(outline.data(), outline.size());
  const GradientAxis axis =
      OrientedAxis(bounds, static_cast<float>(std::fmod(time * 0.42, kTwoPi)));
  const float u = UiScale();
  AddRoundedPolygon(cr_, outline, radius);
  StrokeGradient(stops, false, axis.start, axis.end, 0.24f, glow, nullptr);
  StrokeGradient(stops, false, axis.start, axis.end, 1, width,
                 DashStyle(7 * u, width, -30 * u * time, false));
  cairo_new_path(cr_);
}

void CairoRenderer::DrawRainbowRing(const Rect& rect, float radius, float time, float width) {
  if (EmptyRect(rect) || !AllFinite(rect, radius, time, width) || !(width > 0)) return;
  if (HighContrastActive() || !CanDraw()) {
    Renderer::DrawRainbowRing(rect, radius, time, width);
    return;
  }
  Count(&RendererStats::rounded);
  if (suppress_ & kSuppressShape) return;
  const float theta = MotionEnabled() ? static_cast<float>(std::fmod(time * 0.55, kTwoPi)) : 0.0f;
  StrokeRing(rect, radius, width, RainbowStops(), OrientedAxis(rect, theta));
}

void CairoRenderer::DrawRainbowPolygon(const Point* points, size_t count, float radius, float time,
                                       float width) {
  if (!points || count < 3 || !(width > 0)) return;
  if (!FinitePoints(points, count) || !AllFinite(radius, time, width)) return;
  if (const std::optional<Rect> rect = QuadAsRect(points, count)) {
    DrawRainbowRing(*rect, radius, time, width);
    return;
  }
  if (HighContrastActive() || !CanDraw()) {
    Renderer::DrawRainbowPolygon(points, count, radius, time, width);
    return;
  }
  Count(&RendererStats::lines);
  if (suppress_ & kSuppressShape) return;
  const float theta = MotionEnabled() ? static_cast<float>(std::fmod(time * 0.55, kTwoPi)) : 0.0f;
  const GradientAxis axis = OrientedAxis(BoundsOfPoints(points, count), theta);
  cairo_new_sub_path(cr_);
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (size_t i = 1; i < count; ++i)
    cairo_line_to(cr_, points[i].x, points[i].y);
  cairo_close_path(cr_);
  StrokeGradient(RainbowStops(), true, axis.start, axis.end, 1, width, nullptr);
  cairo_new_path(cr_);
}

void CairoRenderer::DrawScanningRing(const Rect& rect, float radius, float time, float width) {
  if (EmptyRect(rect) || !AllFinite(rect, radius, time, width) || !(width > 0)) return;
  if (HighContrastActive() || !CanDraw()) {
    Renderer::DrawScanningRing(rect, radius, time, width);
    return;
  }
  Count(&RendererStats::rounded);
  if (suppress_ & kSuppressShape) return;
  const float u = UiScale();
  const float band = ScanningBandLength(rect.width, u, false);
  const float phase = MotionEnabled() ? 78 * u * time : 0.0f;
  StrokeRing(rect, radius, width, SpectrumStops(),
             TravellingBand({rect.x, rect.y + rect.height / 2}, {1, 0}, phase, band));
}

void CairoRenderer::DrawScanningLine(Point from, Point to, float time, float width) {
  if (!AllFinite(from, to, time, width)) return;
  const float length = std::hypot(to.x - from.x, to.y - from.y);
  if (!(length > 0) || !(width > 0)) return;
  if (HighContrastActive() || !CanDraw()) {
    Renderer::DrawScanningLine(from, to, time, width);
    return;
  }
  Count(&RendererStats::lines);
  if (suppress_ & kSuppressLine) return;
  const float u = UiScale();
  const float band = ScanningBandLength(length, u, true);
  const float phase = MotionEnabled() ? 78 * u * time : 0.0f;
  const GradientAxis axis =
      TravellingBand(from, {(to.x - from.x) / length, (to.y - from.y) / length}, phase, band);
  cairo_move_to(cr_, from.x, from.y);
  cairo_line_to(cr_, to.x, to.y);
  StrokeGradient(SpectrumStops(), true, axis.start, axis.end, 1, width, nullptr);
  cairo_new_path(cr_);
}

void CairoRenderer::DrawShimmerLine(Point from, Point to, const Color& first, const Color& second,
                                    float time, float width) {
  if (!AllFinite(from, to, time, width)) return;
  const float length = std::hypot(to.x - from.x, to.y - from.y);
  if (!(length > 0) || !(width > 0)) return;
  if (!MotionEnabled() || HighContrastActive() || !CanDraw()) {
    DrawLine(from, to, first, width);
    return;
  }
  Count(&RendererStats::lines);
  if (suppress_ & kSuppressLine) return;
  if (shimmerStops_.empty() || !(shimmerFirst_ == first) || !(shimmerSecond_ == second)) {
    const Color mean{(first.r + second.r) / 2, (first.g + second.g) / 2, (first.b + second.b) / 2,
                     (first.a + second.a) / 2};
    shimmerStops_ = {
        {0, first}, {0.24, second}, {0.5, Lighten(mean, 0.18f)}, {0.76, second}, {1, first}};
    shimmerFirst_ = first;
    shimmerSecond_ = second;
  }
  const float u = UiScale();
  const float band = std::max(std::min(0.55f * length, 160 * u), 72 * u);
  const GradientAxis axis = TravellingBand(
      from, {(to.x - from.x) / length, (to.y - from.y) / length}, 54 * u * time, band);
  cairo_move_to(cr_, from.x, from.y);
  cairo_line_to(cr_, to.x, to.y);
  StrokeGradient(shimmerStops_, true, axis.start, axis.end, 1, width, nullptr);
  cairo_new_path(cr_);
}

// ---- Waveform bars ------------------------------------------------------------------------

void CairoRenderer::DrawWaveformBars(const Rect& area, const WaveformColumn* columns, size_t count,
                                     const Color& color) {
  if (!columns || count == 0 || !(area.height > 0) || !Finite(area)) return;
  if (!CanDraw()) {
    Renderer::DrawWaveformBars(area, columns, count, color);
    return;
  }
  const float scale = PixelScale();
  const uint64_t hash = WaveformKey(area, scale, count, columns);
  WaveformSlot* slot = nullptr;
  for (WaveformSlot& s : waveformSlots_) {
    if (s.valid && s.hash == hash && s.count == count) slot = &s;
  }
  if (!slot) {
    slot = &waveformSlots_[0];
    for (WaveformSlot& s : waveformSlots_) {
      if (!s.valid) {
        slot = &s;
        break;
      }
      if (s.tick < slot->tick) slot = &s;
    }
    if (slot->peak) cairo_path_destroy(slot->peak);
    if (slot->rms) cairo_path_destroy(slot->rms);
    *slot = {};
    // Paths are kept in DIPs, so they replay under whatever transform is in force.
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    for (size_t i = 0; i < count; ++i) {
      const WaveformBars bars = WaveformBarRects(area, columns[i], scale, false);
      if (!bars.hasPeak) continue;
      cairo_rectangle(cr_, bars.peak.x, bars.peak.y, bars.peak.width, bars.peak.height);
      slot->hasPeak = true;
    }
    slot->peak = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    for (size_t i = 0; i < count; ++i) {
      const WaveformBars bars = WaveformBarRects(area, columns[i], scale, false);
      if (!bars.hasRms) continue;
      cairo_rectangle(cr_, bars.rms.x, bars.rms.y, bars.rms.width, bars.rms.height);
      slot->hasRms = true;
    }
    slot->rms = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    cairo_restore(cr_);
    if (slot->peak->status != CAIRO_STATUS_SUCCESS || slot->rms->status != CAIRO_STATUS_SUCCESS) {
      cairo_path_destroy(slot->peak);
      cairo_path_destroy(slot->rms);
      *slot = {};
      Renderer::DrawWaveformBars(area, columns, count, color);
      return;
    }
    slot->hash = hash;
    slot->count = count;
    slot->valid = true;
    ++waveformBuilds_;
  }
  slot->tick = ++waveformTick_;
  if (slot->hasPeak) Count(&RendererStats::rects);
  if (slot->hasRms) Count(&RendererStats::rects);
  if (suppress_ & kSuppressShape) return;
  const std::pair<bool, cairo_path_t*> layers[2] = {{slot->hasPeak, slot->peak},
                                                    {slot->hasRms, slot->rms}};
  const float alphas[2] = {0.4f, 0.9f};
  for (int i = 0; i < 2; ++i) {
    if (!layers[i].first || !SetColor({color.r, color.g, color.b, alphas[i]})) continue;
    cairo_new_path(cr_);
    cairo_append_path(cr_, layers[i].second);
    cairo_fill(cr_);
  }
}

// ---- Pictures -----------------------------------------------------------------------------

void CairoRenderer::DrawPixelBuffer(const PixelBuffer& b, const Rect& rect) {
  if (!b.pixels || b.ownerKey == 0 || b.width < 1 || b.height < 1 || EmptyRect(rect)) return;
  if (!AllFinite(rect, b.source, b.tileOriginX, b.tileOriginY)) return;
  if (b.tiled) {
    DrawPixelsTiled(b, rect);
    return;
  }
  Count(&RendererStats::images);
  if ((suppress_ & kSuppressImage) || !CanDraw()) return;
  CachedPicture& entry = pixelBuffers_[b.ownerKey];
  const int32_t alphaMode = b.alphaMode == 1 ? 1 : 0;
  if (entry.surface && entry.width == b.width && entry.height == b.height &&
      entry.alphaMode == alphaMode) {
    if (entry.version != b.version) {
      CopyPixels(entry.surface, b.pixels, b.width, b.height);
      entry.version = b.version;
      ++pixelUploads_;
    }
  } else {
    if (entry.surface) cairo_surface_destroy(entry.surface);
    entry.surface = SurfaceFromPixels(b.pixels, b.width, b.height, alphaMode);
    if (!entry.surface) {
      pixelBuffers_.erase(b.ownerKey);
      return;
    }
    entry.version = b.version;
    entry.width = b.width;
    entry.height = b.height;
    entry.alphaMode = alphaMode;
    ++pixelUploads_;
  }
  entry.tick = ++pictureTick_;
  const Rect source = b.source.width > 0 && b.source.height > 0
                          ? b.source
                          : Rect{0, 0, static_cast<float>(b.width), static_cast<float>(b.height)};
  PaintSurface(entry.surface, source, rect, b.opacity, b.sampling == 1 ? 1 : 0);
  if (pixelBuffers_.size() > kPixelCacheHigh) {
    std::vector<std::pair<uint64_t, uint64_t>> byAge;  // (tick, key)
    for (const auto& [key, e] : pixelBuffers_)
      byAge.emplace_back(e.tick, key);
    std::sort(byAge.begin(), byAge.end());
    for (size_t i = 0; i + kPixelCacheLow < byAge.size(); ++i) {
      auto it = pixelBuffers_.find(byAge[i].second);
      cairo_surface_destroy(it->second.surface);
      pixelBuffers_.erase(it);
    }
  }
}

void CairoRenderer::PaintSurface(cairo_surface_t* surface, const Rect& source, const Rect& rect,
                                 float opacity, int32_t sampling) {
  if (!CanDraw()) return;
  // Pattern space is the picture's pixels: map the rect onto the source rectangle. A mapping
  // Cairo cannot invert would fail the pattern and, through it, the context.
  const double sx = source.width / rect.width, sy = source.height / rect.height;
  const double tx = source.x - rect.x * sx, ty = source.y - rect.y * sy;
  if (!(sx != 0 && sy != 0 && std::isfinite(1 / sx) && std::isfinite(1 / sy) &&
        std::isfinite(tx / sx) && std::isfinite(ty / sy))) {
    return;
  }
  cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  cairo_matrix_init(&m, sx, 0, 0, sy, tx, ty);
  cairo_pattern_set_matrix(p, &m);
  cairo_pattern_set_filter(p, FilterOf(sampling));
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_save(cr_);
  cairo_set_source(cr_, p);
  cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr_);
  cairo_paint_with_alpha(cr_, std::clamp(CurrentOpacity() * opacity, 0.0f, 1.0f));
  cairo_restore(cr_);
  cairo_pattern_destroy(p);
}

uint32_t CairoRenderer::RegisterImage(const uint32_t* pixels, int32_t width, int32_t height,
                                      int32_t alphaMode) {
  if (!pixels || width < 1 || height < 1) return 0;
  cairo_surface_t* s = SurfaceFromPixels(pixels, width, height, alphaMode == 1 ? 1 : 0);
  if (!s) return 0;
  const uint32_t id = nextImageId_++;
  images_[id] = {s, 1, 0, width, height, alphaMode == 1 ? 1 : 0};
  return id;
}

void CairoRenderer::DrawRegisteredImage(uint32_t id, const Rect& rect,
                                        const std::optional<Rect>& source, float opacity,
                                        int32_t sampling) {
  Count(&RendererStats::images);
  if (EmptyRect(rect) || !Finite(rect) || (source && !Finite(*source))) return;
  const auto it = images_.find(id);
  if (it == images_.end() || !CanDraw() || (suppress_ & kSuppressImage)) return;
  const CachedPicture& image = it->second;
  const Rect whole{0, 0, static_cast<float>(image.width), static_cast<float>(image.height)};
  const Rect from = source && source->width > 0 && source->height > 0 ? *source : whole;
  PaintSurface(image.surface, from, rect, opacity,
               ResolveSampling(sampling, rect, {from.width, from.height}));
}

Size CairoRenderer::ImageSize(uint32_t id) const {
  const auto it = images_.find(id);
  if (it == images_.end()) return {};
  return {static_cast<float>(it->second.width), static_cast<float>(it->second.height)};
}

void CairoRenderer::ReleaseImage(uint32_t id) {
  const auto it = images_.find(id);
  if (it == images_.end()) return;
  cairo_surface_destroy(it->second.surface);
  images_.erase(it);
}

// ---- Pictures carried inside the program --------------------------------------------------

const DecodedImage* CairoRenderer::DecodeImageResource(uint32_t id) {
  if (const auto it = decodedResources_.find(id); it != decodedResources_.end()) return &it->second;
  const auto bytes = FindImageResource(id);
  if (!bytes || bytes->empty()) return nullptr;
  DecodedImage image = DecodeImageData(bytes->data(), bytes->size());
  ++resourceDecodes_;
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != size_t{image.width} * image.height * 4) {
    return nullptr;
  }
  return &decodedResources_.emplace(id, std::move(image)).first->second;
}

cairo_surface_t* CairoRenderer::ImageResourceSurface(uint32_t id) {
  if (const auto it = resourceSurfaces_.find(id); it != resourceSurfaces_.end()) return it->second;
  const DecodedImage* image = DecodeImageResource(id);
  if (!image) return nullptr;
  cairo_surface_t* s =
      SurfaceFromPixels(reinterpret_cast<const uint32_t*>(image->pixels.data()),
                        static_cast<int32_t>(image->width), static_cast<int32_t>(image->height), 1);
  if (!s) return nullptr;
  resourceSurfaces_.emplace(id, s);
  return s;
}

Size CairoRenderer::ImageResourceSize(uint32_t id) {
  cairo_surface_t* s = ImageResourceSurface(id);
  if (!s) return {};
  return {static_cast<float>(cairo_image_surface_get_width(s)),
          static_cast<float>(cairo_image_surface_get_height(s))};
}

void CairoRenderer::DrawImageResource(uint32_t id, const Rect& rect, float opacity) {
  if (!CanDraw() || EmptyRect(rect) || !Finite(rect)) return;
  cairo_surface_t* s = ImageResourceSurface(id);
  if (!s) return;
  Count(&RendererStats::images);
  if (suppress_ & kSuppressImage) return;
  const Rect whole{0, 0, static_cast<float>(cairo_image_surface_get_width(s)),
                   static_cast<float>(cairo_image_surface_get_height(s))};
  PaintSurface(s, whole, rect, opacity, kSampleCubic);
}

// ---- Textures of the media work -----------------------------------------------------------

namespace {

// What a texture with its whole mip chain, every slice and sample holds, in bytes.
uint64_t TextureByteSize(const gpu::soft::TextureDesc& d) {
  uint64_t texels = 0;
  for (uint32_t i = 0; i < d.mipLevels && i < 32; ++i)
    texels += uint64_t{std::max(d.width >> i, 1u)} * std::max(d.height >> i, 1u);
  return texels * std::max(d.arraySize, 1u) * std::max(d.sampleCount, 1u) * 4;
}

}  // namespace

void CairoRenderer::DropTexture(const gpu::soft::Resource* texture) {
  const auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  if (it->second.surface) cairo_surface_destroy(it->second.surface);
  textureBytes_ -= it->second.bytes;
  textures_.erase(it);
}

cairo_surface_t* CairoRenderer::TextureSurface(const gpu::soft::Resource* texture, int32_t width,
                                               int32_t height) {
  if (!cr_ || !texture) return nullptr;
  const SharedTextureInfo shared = SharedTextureRegistry::Instance().Lookup(texture);
  // A texture shared for other devices is read through its handle, which also keeps it alive
  // while it is copied.
  std::shared_ptr<gpu::soft::Resource> opened;
  const gpu::soft::Resource* source = texture;
  if (shared.handle) {
    if (!shared.bgra || shared.width != width || shared.height != height) return nullptr;
    opened = gpu::soft::OpenSharedResource(shared.Handle());
    if (!opened) return nullptr;
    source = opened.get();
  }
  const gpu::soft::TextureDesc& desc = source->Desc();
  if (desc.dimension != gpu::soft::Dimension::Texture2D ||
      desc.format != gpu::soft::Format::B8G8R8A8Unorm || desc.sampleCount != 1 ||
      desc.width < static_cast<uint32_t>(width) || desc.height < static_cast<uint32_t>(height)) {
    return nullptr;
  }

  auto it = textures_.find(texture);
  if (it != textures_.end()) {
    TextureEntry& e = it->second;
    if (e.resourceId != source->Id()) {
      DropTexture(texture);
      it = textures_.end();
    } else if (e.width != width || e.height != height) {
      // The picture changed size under the same texture: this frame goes without it, and the
      // next call starts afresh.
      DropTexture(texture);
      return nullptr;
    } else if (e.generation != shared.generation) {
      e.copied = false;
      e.generation = shared.generation;
    }
  }

  // The producer's fence, when it named one, marks the end of the picture's writes; the last
  // queued write covers textures drawn without sharing.
  if (shared.fence != 0) {
    if (const auto fence = gpu::soft::OpenSharedFence(shared.fence);
        fence && !fence->WaitFor(shared.fenceValue, kTextureWait)) {
      return nullptr;
    }
  }
  const gpu::soft::PendingWrite write = source->LastWrite();
  if (!source->WaitForPendingWrite(kTextureWait)) return nullptr;

  const bool cpuWritable = desc.usage == gpu::soft::Usage::Staging;
  if (it != textures_.end()) {
    TextureEntry& e = it->second;
    e.tick = ++textureTick_;
    // Only queued work writes a texture, so the same last write means the same pixels; a
    // staging texture's memory is written by the CPU and is always read again.
    const bool unchanged = e.copied && !cpuWritable && e.writeExecutor == write.executorId &&
                           e.writeSequence == write.sequence;
    if (unchanged) return cairo_surface_reference(e.surface);
  }

  cairo_surface_t* surface = it != textures_.end()
                                 ? it->second.surface
                                 : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  CopyRowsInto(surface, width, height,
               [&](int32_t y) { return source->RowPointer(0, static_cast<uint32_t>(y)); });
  ++textureCopies_;

  if (it != textures_.end()) {
    it->second.writeExecutor = write.executorId;
    it->second.writeSequence = write.sequence;
    it->second.copied = true;
    return cairo_surface_reference(surface);
  }
  const uint64_t bytes = TextureByteSize(desc);
  if (bytes > kTextureCacheBytes) return surface;  // drawn once, never kept
  while (!textures_.empty() &&
         (textures_.size() >= kTextureCacheEntries || textureBytes_ + bytes > kTextureCacheBytes)) {
    const auto oldest = std::min_element(
        textures_.begin(), textures_.end(),
        [](const auto& a, const auto& b) { return a.second.tick < b.second.tick; });
    DropTexture(oldest->first);
  }
  TextureEntry& e = textures_[texture];
  e.surface = cairo_surface_reference(surface);
  e.resourceId = source->Id();
  e.generation = shared.generation;
  e.writeExecutor = write.executorId;
  e.writeSequence = write.sequence;
  e.copied = true;
  e.bytes = bytes;
  e.tick = ++textureTick_;
  e.width = width;
  e.height = height;
  textureBytes_ += bytes;
  return surface;
}

bool CairoRenderer::DrawImage(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                              const Rect& rect, float opacity, int32_t turns) {
  if (!texture || width < 1 || height < 1 || EmptyRect(rect) || !Finite(rect)) return false;
  cairo_surface_t* surface = TextureSurface(texture, width, height);
  if (!surface) return false;
  const QuarterTurn placement = QuarterTurnPlacement(rect, turns);
  if (placement.transform) {
    transforms_.push_back(Multiply(*placement.transform, transforms_.back()));
    ApplyTransform();
  }
  PaintSurface(surface, {0, 0, static_cast<float>(width), static_cast<float>(height)},
               placement.rect, opacity, kSampleCubic);
  if (placement.transform) {
    transforms_.pop_back();
    ApplyTransform();
  }
  cairo_surface_destroy(surface);
  return true;
}

bool CairoRenderer::DrawImageRegion(const gpu::soft::Resource* texture, int32_t width,
                                    int32_t height, const Rect& source, const Rect& destination,
                                    const Matrix3x2& transform, const Rect& clip, float opacity) {
  if (!texture || width < 1 || height < 1 || EmptyRect(source) || EmptyRect(destination) ||
      EmptyRect(clip) || !AllFinite(source, destination, clip)) {
    return false;
  }
  PushClip(clip);
  PushTransform(transform);
  cairo_surface_t* surface = TextureSurface(texture, width, height);
  if (surface) {
    PaintSurface(surface, source, destination, opacity, kSampleCubic);
    cairo_surface_destroy(surface);
  }
  PopTransform();
  PopClip();
  return surface != nullptr;
}

void CairoRenderer::ReleasePictures() {
  for (auto& [key, e] : pixelBuffers_)
    cairo_surface_destroy(e.surface);
  pixelBuffers_.clear();
  for (auto& [id, s] : resourceSurfaces_)
    cairo_surface_destroy(s);
  resourceSurfaces_.clear();
  for (auto& [texture, e] : textures_)
    cairo_surface_destroy(e.surface);
  textures_.clear();
  textureBytes_ = 0;
  for (auto& [id, e] : images_)
    cairo_surface_destroy(e.surface);
  images_.clear();
  for (WaveformSlot& s : waveformSlots_) {
    if (s.peak) cairo_path_destroy(s.peak);
    if (s.rms) cairo_path_destroy(s.rms);
    s = {};
  }
  ClearHeatmaps();
}

}  // namespace crl::ui
