#include "ui/icons/cursor_bitmap.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "ui/render/cursor_kind.h"
#include "ui/render/cursor_templates.h"

namespace crl::ui {
namespace {

// Parsed templates, one per template text for the life of the process (a few dozen at most).
// The stroke is set through a style sheet before every draw, so one parse serves every colour
// and width.
class CursorDocuments {
 public:
  RsvgHandle* Get(std::string_view svg) {
    auto it = handles_.find(svg.data());
    if (it != handles_.end()) return it->second;
    GError* error = nullptr;
    RsvgHandle* h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (error) g_error_free(error);
    if (!h) return nullptr;
    handles_.emplace(svg.data(), h);
    return h;
  }
  std::mutex& Lock() { return lock_; }

 private:
  std::mutex lock_;
  std::unordered_map<const char*, RsvgHandle*> handles_;
};

CursorDocuments& Documents() {
  // Lives until exit: cursors may be made while other static objects are torn down.
  static CursorDocuments* documents = new CursorDocuments;
  return *documents;
}

void DrawLayer(cairo_t* cr, const CursorLayer& layer, float s, uint32_t argb, float width) {
  RsvgHandle* h = Documents().Get(layer.svg);
  if (!h) return;
  char css[160];
  std::snprintf(css, sizeof css, "svg { stroke: rgba(%u, %u, %u, %.4f); stroke-width: %.2f; }",
                (argb >> 16) & 0xFFu, (argb >> 8) & 0xFFu, argb & 0xFFu,
                static_cast<double>(argb >> 24) / 255.0, static_cast<double>(width));
  if (!rsvg_handle_set_stylesheet(h, reinterpret_cast<const guint8*>(css), std::strlen(css),
                                  nullptr)) {
    return;
  }
  const double w = s * layer.box.width, hgt = s * layer.box.height;
  const double k = std::min(w, hgt) / 24.0;
  cairo_save(cr);
  cairo_translate(cr, (w - 24 * k) / 2 + s * layer.box.x, (hgt - 24 * k) / 2 + s * layer.box.y);
  cairo_scale(cr, k, k);
  RsvgRectangle viewport{0, 0, 24, 24};
  rsvg_handle_render_document(h, cr, &viewport, nullptr);
  cairo_restore(cr);
}

}  // namespace

CursorBitmap RenderCursorBitmap(int32_t kind, float scale) {
  CursorBitmap out;
  const CursorTemplate shape = CustomCursorTemplate(kind);
  if (shape.layerCount == 0 || shape.layers[0].svg.empty()) return out;
  if (!(scale >= 0.5f)) scale = 0.5f;  // NaN too
  scale = std::min(scale, 4.0f);
  const int32_t n = std::max(static_cast<int32_t>(std::lround(scale * 32)), 16);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
  if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(target);
    return out;
  }
  cairo_t* cr = cairo_create(target);
  const float s = static_cast<float>(n) / 32.0f;
  {
    std::lock_guard<std::mutex> hold(Documents().Lock());
    for (int i = 0; i < shape.layerCount; ++i) {
      // The halo first, so a second layer's halo covers the first layer's stroke where they meet.
      DrawLayer(cr, shape.layers[i], s, 0xFF101012u, 4);
      uint32_t color = shape.layers[i].color;
      if ((color >> 24) == 0) color |= 0xFF000000u;
      DrawLayer(cr, shape.layers[i], s, color, 2);
    }
  }
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(target);
  if (ok) {
    out.width = n;
    out.height = n;
    auto spot = [&](float v) {
      return std::clamp(static_cast<int32_t>(std::lround(scale * v)), 0, n - 1);
    };
    out.hotspotX = spot(shape.hotspot.x);
    out.hotspotY = spot(shape.hotspot.y);
    out.pixels.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
    const int stride = cairo_image_surface_get_stride(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    for (int32_t y = 0; y < n; ++y) {
      std::memcpy(&out.pixels[static_cast<size_t>(y) * static_cast<size_t>(n)],
                  data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                  static_cast<size_t>(n) * 4);
    }
  }
  cairo_surface_destroy(target);
  return out;
}

}  // namespace crl::ui
