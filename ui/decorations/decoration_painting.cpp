#include "ui/decorations/decoration_painting.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ui/raster/raster_canvas.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {
namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The id after the alias table: a registered decoration's own id, else the id as it is.
std::string_view Resolved(std::string_view id) {
  const DecorationInfo* row = FindDecoration(id);
  return row ? row->id : id;
}

template <typename Painter>
Painter FindPainter(std::string_view id, Painter (*own)(std::string_view),
                    Painter (*palette)(std::string_view)) {
  if (!IsPlainDecorationId(id)) return nullptr;
  id = Resolved(id);
  if (Painter p = own(id)) return p;
  const std::string_view suffix = DecorationVariantSuffix(id);
  if (suffix.empty()) return nullptr;
  const std::string_view base = id.substr(0, id.size() - suffix.size() - 1);
  if (!SetDecorationPalette(base)) return nullptr;
  return palette(suffix);
}

struct CanvasCache {
  std::string id;
  int32_t width = 0, height = 0;
  float aspect = 0;
  float appliedRadius = -1;
  std::vector<uint32_t> sharp;
  std::vector<uint32_t> blurred;
  uint64_t generation = 0;
  uint64_t paints = 0, blurs = 0;
};

CanvasCache& Cache() {
  thread_local CanvasCache cache;
  return cache;
}

Rect CoverFit(const Rect& rect, Size image) {
  const float ia = image.width / image.height;
  const float ra = rect.width / rect.height;
  if (ia > ra) {
    const float w = rect.height * ia;
    return {rect.x + 0.5f * (rect.width - w), rect.y, w, rect.height};
  }
  const float h = rect.width / ia;
  return {rect.x, rect.y + 0.5f * (rect.height - h), rect.width, h};
}

}  // namespace

std::string_view DecorationVariantSuffix(std::string_view id) {
  if (id.size() > 5 && EndsWith(id, "-mist")) return "mist";
  if (id.size() > 5 && EndsWith(id, "-glow")) return "glow";
  if (id.size() > 6 && EndsWith(id, "-field")) return "field";
  return {};
}

OrnamentPainter FindDecorationPainter(std::string_view id) {
  return FindPainter<OrnamentPainter>(id, OwnOrnamentPainter, PaletteOrnamentPainter);
}

RasterOrnamentPainter FindDecorationRasterPainter(std::string_view id) {
  return FindPainter<RasterOrnamentPainter>(id, OwnRasterOrnamentPainter,
                                            PaletteRasterOrnamentPainter);
}

bool DrawWallpaperImage(Renderer& renderer, const Rect& rect, const DecorationInfo& row,
                        float blur) {
  if (row.sharpImage == 0) return false;
  const Size sharp = renderer.ImageResourceSize(row.sharpImage);
  if (!(sharp.width > 0) || !(sharp.height > 0)) return false;
  renderer.DrawImageResource(row.sharpImage, CoverFit(rect, sharp), 1);
  const float t = std::clamp(blur / 14.0f, 0.0f, 1.0f);
  if (t > 0.001f && row.blurredImage != 0) {
    const Size soft = renderer.ImageResourceSize(row.blurredImage);
    if (soft.width > 0 && soft.height > 0) {
      renderer.DrawImageResource(row.blurredImage, CoverFit(rect, soft), t);
    }
  }
  const Color& bg = CurrentStyle().background;
  renderer.FillRect(rect, {bg.r, bg.g, bg.b, 0.14f});
  return true;
}

bool PaintBlurredDecoration(Renderer& renderer, const Rect& rect, std::string_view id, float blur) {
  const RasterOrnamentPainter painter = FindDecorationRasterPainter(id);
  if (!painter) return false;
  const float w = rect.width, h = rect.height;
  if (!(w >= 8) || !(h >= 8)) return false;
  const float aspect = w / h;
  const float longSide = std::max(w, h);
  const int32_t n = std::clamp<int32_t>(
      static_cast<int32_t>(std::lround(longSide / std::max(blur * 0.5f, 2.0f) / 128.0f)) * 128, 128,
      384);
  const int32_t shortSide = std::clamp<int32_t>(
      static_cast<int32_t>(
          std::lround(w >= h ? static_cast<float>(n) / aspect : static_cast<float>(n) * aspect)),
      8, 512);
  const int32_t cw = w >= h ? n : shortSide;
  const int32_t ch = w >= h ? shortSide : n;
  CanvasCache& cache = Cache();
  const bool reuse = cache.id == id && !cache.sharp.empty() && cache.aspect > 0 &&
                     std::max(cache.width, cache.height) == n &&
                     std::fabs(aspect / cache.aspect - 1.0f) <= 0.04f;
  if (!reuse) {
    RasterCanvas canvas(cw, ch, {0, 0, w, h});
    painter(canvas, {0, 0, w, h}, 0);
    cache.id = std::string(id);
    cache.width = canvas.Width();
    cache.height = canvas.Height();
    cache.aspect = aspect;
    cache.sharp = canvas.TakePixels();
    cache.appliedRadius = -1;
    ++cache.paints;
  }
  if (cache.sharp.empty()) return false;
  const float radius = static_cast<float>(cache.width) * blur / w;
  if (std::fabs(radius - cache.appliedRadius) > std::max(0.02f * radius, 0.02f)) {
    cache.blurred = cache.sharp;
    BlurPixels(cache.blurred, cache.width, cache.height, radius);
    cache.appliedRadius = radius;
    ++cache.generation;
    ++cache.blurs;
  }
  PixelBuffer buffer;
  buffer.pixels = cache.blurred.data();
  buffer.width = cache.width;
  buffer.height = cache.height;
  buffer.version = cache.generation;
  buffer.ownerKey = reinterpret_cast<uint64_t>(&cache);
  renderer.DrawPixelBuffer(buffer, rect);
  return true;
}

DecorationCanvasInfo CurrentDecorationCanvas() {
  const CanvasCache& c = Cache();
  return {c.width, c.height, c.paints, c.blurs, c.appliedRadius};
}

void PaintDecoration(Renderer& renderer, const Rect& rect, std::string_view id, float blur) {
  if (!(rect.width > 1) || !(rect.height > 1)) return;
  if (id.empty() || id == "none") {
    renderer.PushClip(rect);
    renderer.FillRect(rect, CurrentStyle().background);
    renderer.PopClip();
    return;
  }
  const DecorationInfo* row = FindDecoration(id);
  if (!row) return;
  renderer.PushClip(rect);
  if (DrawWallpaperImage(renderer, rect, *row, blur)) {
    renderer.PopClip();
    return;
  }
  const OrnamentPainter painter = FindDecorationPainter(row->id);
  if (painter && !(blur > 0.5f && PaintBlurredDecoration(renderer, rect, row->id, blur))) {
    painter(renderer, rect, std::clamp(blur / 40.0f, 0.0f, 1.0f));
  }
  renderer.PopClip();
}

bool PaintChromeGlass(Renderer& renderer, const Rect& wallpaperRect, const Rect& rect,
                      const Color& fill) {
  if (!ChromeGlassEnabled()) return false;
  const GlassTriple glass = EffectivePanelGlass();
  if (!(glass.transparency > 0.001f) || !(rect.width > 1) || !(rect.height > 1)) return false;
  const std::string decoration = ActiveDecorationId();
  renderer.PushClip(rect);
  if (!decoration.empty() && !HighContrastActive()) {
    PaintDecoration(renderer, wallpaperRect, decoration, glass.blur);
  }
  renderer.PopClip();
  renderer.FillRect(rect, {fill.r, fill.g, fill.b, fill.a * (1 - glass.transparency)});
  if (glass.frost > 0.001f && glass.transparency > 0.001f) {
    const float alpha = glass.frost * glass.transparency * 0.8f;
    renderer.FillRect(
        rect, RelativeLuminance(fill) > 0.25 ? Color{1, 1, 1, alpha} : Color{0, 0, 0, alpha});
  }
  return true;
}

}  // namespace crl::ui
