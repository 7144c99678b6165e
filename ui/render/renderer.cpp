#include "ui/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/colors/label_color.h"
#include "ui/render/cursor_kind.h"
#include "ui/render/cursor_templates.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int kLabelRed = 1;
constexpr int kLabelMagenta = 8;

bool EmptyRect(const Rect& r) {
  return !(r.width > 0) || !(r.height > 0);
}

}  // namespace

void Renderer::DrawAnimatedFocusRing(const Rect& rect, float radius, const Color& first,
                                     const Color& second, float time, float width) {
  (void)second;
  (void)time;
  if (EmptyRect(rect) || !(width > 0)) return;
  DrawRoundedRect(rect, radius, first, width);
}

void Renderer::DrawFocusPolygon(const Point* points, size_t count, float radius, float time,
                                float width) {
  if (!points || count < 3 || !(width > 0)) return;
  if (const std::optional<Rect> rect = QuadAsRect(points, count)) {
    DrawFocusRing(*rect, radius, time, width);
    return;
  }
  const std::vector<Point> outline = OutsetPolygon(points, count, 2.75f * width / 2);
  if (outline.size() < 3) return;
  const Color accent = CurrentStyle().accent;
  for (size_t i = 0; i < outline.size(); ++i)
    DrawLine(outline[i], outline[(i + 1) % outline.size()], accent, width);
}

void Renderer::DrawRainbowRing(const Rect& rect, float radius, float time, float width) {
  (void)time;
  if (EmptyRect(rect) || !(width > 0)) return;
  DrawRoundedRect(rect, radius,
                  HighContrastActive() ? CurrentStyle().accent : LabelColorValue(kLabelMagenta),
                  width);
}

void Renderer::DrawRainbowPolygon(const Point* points, size_t count, float radius, float time,
                                  float width) {
  if (!points || count < 3 || !(width > 0)) return;
  if (const std::optional<Rect> rect = QuadAsRect(points, count)) {
    DrawRainbowRing(*rect, radius, time, width);
    return;
  }
  const Color color = HighContrastActive() ? CurrentStyle().accent : LabelColorValue(kLabelMagenta);
  for (size_t i = 0; i < count; ++i)
    DrawLine(points[i], points[(i + 1) % count], color, width);
}

void Renderer::DrawScanningRing(const Rect& rect, float radius, float time, float width) {
  (void)time;
  if (EmptyRect(rect) || !(width > 0)) return;
  DrawRoundedRect(rect, radius,
                  HighContrastActive() ? CurrentStyle().accent : LabelColorValue(kLabelRed), width);
}

void Renderer::DrawScanningLine(Point from, Point to, float time, float width) {
  (void)time;
  if (!(std::hypot(to.x - from.x, to.y - from.y) > 0) || !(width > 0)) return;
  DrawLine(from, to, HighContrastActive() ? CurrentStyle().accent : LabelColorValue(kLabelRed),
           width);
}

void Renderer::DrawShimmerLine(Point from, Point to, const Color& first, const Color& second,
                               float time, float width) {
  (void)second;
  (void)time;
  if (!(std::hypot(to.x - from.x, to.y - from.y) > 0) || !(width > 0)) return;
  DrawLine(from, to, first, width);
}

void Renderer::DrawWaveformBars(const Rect& area, const WaveformColumn* columns, size_t count,
                                const Color& color) {
  if (!columns || count == 0 || !(area.height > 0)) return;
  const Color peak = WithAlpha(color, 0.4f), rms = WithAlpha(color, 0.9f);
  for (size_t i = 0; i < count; ++i) {
    const WaveformBars bars = WaveformBarRects(area, columns[i], PixelScale(), true);
    if (bars.hasPeak) FillRect(bars.peak, peak);
    if (bars.hasRms) FillRect(bars.rms, rms);
  }
}

void Renderer::DrawHeatmap(const Rect& rect, const float* values, int32_t columns, int32_t rows,
                           uint64_t version, const void* owner) {
  if (EmptyRect(rect)) return;
  const Style& style = CurrentStyle();
  FillRoundedRect(rect, 4, style.waveformBackground);
  if (!values || columns <= 0 || rows <= 0 || !owner) return;
  Heatmap& entry = heatmaps_[owner];
  if (entry.pixels.empty() || entry.version != version || entry.columns != columns ||
      entry.rows != rows) {
    entry.pixels.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (size_t i = 0; i < entry.pixels.size(); ++i)
      entry.pixels[i] = HeatmapPixel(values[i]);
    entry.version = version;
    entry.columns = columns;
    entry.rows = rows;
    ++heatmapBuilds_;
  }
  PixelBuffer buffer;
  buffer.pixels = entry.pixels.data();
  buffer.width = columns;
  buffer.height = rows;
  buffer.version = version;
  buffer.ownerKey = reinterpret_cast<uint64_t>(&entry);
  DrawPixelBuffer(buffer, rect);
  DrawRoundedRect(rect, 4, WithAlpha(style.separator, 0.55f), 1);
}

void Renderer::DrawFocusRing(const Rect& rect, float radius, float time, float width) {
  const Style& style = CurrentStyle();
  if (HighContrastActive() || !MotionEnabled()) {
    DrawRoundedRect(rect, radius, style.accent, width);
    return;
  }
  DrawAnimatedFocusRing(rect, radius, style.accent, style.warning, time, width);
}

void Renderer::DrawCursorShape(int32_t kind, Point position, float size) {
  if (kind == kCursorNone || kind == kCursorHidden || kind == 30) return;
  CursorTemplate shape = DrawnCursorTemplate(kind);
  if (shape.layerCount == 0 || shape.layers[0].svg.empty())
    shape = DrawnCursorTemplate(kCursorArrow);
  const float s = std::max(size, 16.0f) / 32.0f;
  const float g = std::max(2 * s, 2.0f);
  const Point origin{position.x - s * shape.hotspot.x, position.y - s * shape.hotspot.y};
  auto place = [&](const CursorLayer& layer, Point offset) {
    return Rect{origin.x + s * layer.box.x + offset.x, origin.y + s * layer.box.y + offset.y,
                s * layer.box.width, s * layer.box.height};
  };
  const Point offsets[8] = {{-g, 0}, {g, 0}, {0, -g}, {0, g}, {-g, -g}, {g, -g}, {-g, g}, {g, g}};
  const Color halo{16 / 255.0f, 16 / 255.0f, 18 / 255.0f, 1};
  for (const Point& offset : offsets) {
    for (int i = 0; i < shape.layerCount; ++i)
      DrawIcon(shape.layers[i].svg, place(shape.layers[i], offset), halo);
  }
  for (int i = 0; i < shape.layerCount; ++i) {
    uint32_t argb = shape.layers[i].color;
    if ((argb >> 24) == 0) argb |= 0xFF000000u;
    const Color color{((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                      (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f};
    DrawIcon(shape.layers[i].svg, place(shape.layers[i], {0, 0}), color);
  }
}

void Renderer::DrawPixels(const uint32_t* pixels, int32_t width, int32_t height, uint64_t version,
                          uint64_t ownerKey, const Rect& rect, float opacity) {
  PixelBuffer buffer;
  buffer.pixels = pixels;
  buffer.width = width;
  buffer.height = height;
  buffer.version = version;
  buffer.ownerKey = ownerKey;
  buffer.opacity = opacity;
  DrawPixelBuffer(buffer, rect);
}

void Renderer::DrawPixelsTiled(const PixelBuffer& buffer, const Rect& rect) {
  if (!buffer.pixels || buffer.ownerKey == 0 || buffer.width < 1 || buffer.height < 1 ||
      EmptyRect(rect)) {
    return;
  }
  const float s = PixelScale();
  const float tw = static_cast<float>(buffer.width) / s, th = static_cast<float>(buffer.height) / s;
  const float x0 = TileGridStart(buffer.tileOriginX, rect.x, tw);
  const float y0 = TileGridStart(buffer.tileOriginY, rect.y, th);
  PixelBuffer tile = buffer;
  tile.source = {};
  tile.tiled = false;
  PushClip(rect);
  for (float y = y0; y < rect.Bottom(); y += th) {
    for (float x = x0; x < rect.Right(); x += tw) {
      if (x + tw > rect.x && y + th > rect.y) DrawPixelBuffer(tile, {x, y, tw, th});
    }
  }
  PopClip();
}

void Renderer::DrawWaveformColumn(const Rect& rect, float minimum, float maximum, float rms,
                                  const Color& color) {
  const WaveformBars bars = WaveformBarRects(
      {rect.x, rect.y, rect.width, rect.height},
      WaveformColumn{rect.x, rect.width, minimum, maximum, rms}, PixelScale(), true);
  if (bars.hasPeak) FillRect(bars.peak, WithAlpha(color, 0.4f));
  if (bars.hasRms) FillRect(bars.rms, WithAlpha(color, 0.9f));
}

void Renderer::DrawWaveform(const Rect& rect, const float* samples, size_t count,
                            const Color& color, const Color& background, float playhead) {
  if (EmptyRect(rect)) return;
  FillRoundedRect(rect, 4, background);
  if (!samples || count == 0) return;
  const std::vector<float> peaks = WaveformStripPeaks(rect, samples, count);
  const float step = rect.width / static_cast<float>(peaks.size());
  for (size_t i = 0; i < peaks.size(); ++i) {
    const float x = rect.x + static_cast<float>(i) * step;
    const float end = i + 1 == peaks.size() ? rect.Right() : x + step;
    DrawWaveformColumn({x, rect.y, end - x, rect.height}, -peaks[i], peaks[i], peaks[i], color);
  }
  if (playhead >= 0 && playhead <= 1) {
    const float x = rect.x + playhead * rect.width;
    DrawLine({x, rect.y}, {x, rect.Bottom()}, CurrentStyle().playhead, 1.5f);
  }
}

void Renderer::DrawWaveformColumns(const Rect& rect, const WaveformSample* samples, size_t count,
                                   const Color& color) {
  const std::vector<WaveformColumn> columns = ReduceWaveformSamples(rect, samples, count);
  if (!columns.empty()) DrawWaveformBars(rect, columns.data(), columns.size(), color);
}

void Renderer::DrawPixelBuffer(const PixelBuffer& buffer, const Rect& rect) {
  if (buffer.tiled) DrawPixelsTiled(buffer, rect);
}

}  // namespace crl::ui
