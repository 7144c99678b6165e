#include "graphics/titles/title_rasterizer.h"

#include <cairo.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <numbers>
#include <vector>

#include "graphics/titles/title_layout.h"
#include "platform/text/char_class.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;

constexpr std::uint64_t kPoolBudget = 67108864;
constexpr double kTitlePi = std::numbers::pi;

// Textures of one size kept for the next title of that size; only those made on the current
// device are taken back.
struct TexturePool {
  std::mutex mutex;
  struct Entry {
    std::shared_ptr<soft::Resource> texture;
    std::int32_t width = 0;
    std::int32_t height = 0;
  };
  std::deque<Entry> entries;  // oldest first
  std::uint64_t bytes = 0;
  const soft::Device* device = nullptr;
};

void ReturnToTexturePool(TexturePool& pool, TexturePool::Entry entry) {
  const std::uint64_t size = static_cast<std::uint64_t>(entry.width) * entry.height * 4;
  {
    const std::lock_guard lock(pool.mutex);
    if (size > kPoolBudget) return;  // released by the caller, never pooled
    pool.entries.push_back(std::move(entry));
    pool.bytes += size;
    while (pool.bytes > kPoolBudget && !pool.entries.empty()) {
      const TexturePool::Entry& oldest = pool.entries.front();
      pool.bytes -= static_cast<std::uint64_t>(oldest.width) * oldest.height * 4;
      pool.entries.pop_front();
    }
  }
}

// The owner of one surface's texture: back to the pool when the last holder lets go.
struct SurfaceLifetime {
  std::weak_ptr<TexturePool> pool;
  std::shared_ptr<soft::Resource> texture;
  const soft::Device* device = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;

  ~SurfaceLifetime() {
    std::shared_ptr<TexturePool> owner = pool.lock();
    if (!owner || !texture) return;
    bool current = false;
    {
      const std::lock_guard lock(owner->mutex);
      current = owner->device == device;
    }
    if (current) ReturnToTexturePool(*owner, {std::move(texture), width, height});
  }
};

void SetSource(cairo_t* cr, const TitleColor& color, double alpha) {
  cairo_set_source_rgba(cr, color[0], color[1], color[2], std::clamp(alpha, 0.0, 1.0));
}

bool IsColourFont(PangoFont* font) {
  hb_font_t* hb = font != nullptr ? pango_font_get_hb_font(font) : nullptr;
  if (hb == nullptr) return false;
  hb_face_t* face = hb_font_get_face(hb);
  return hb_ot_color_has_layers(face) || hb_ot_color_has_png(face) || hb_ot_color_has_svg(face);
}

// Every glyph run of the layout at the origin, a run's glyphs outside [begin, end) left empty.
// Colour glyphs are left out of monochrome copies (outlines, shadows).
template <typename DrawRun>
void ForEachRun(const TitleLayoutResult& layout, float originX, float originY, DrawRun&& draw) {
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.layout, static_cast<int>(i));
    double x = originX + layout.lines[i].x;
    const double baseline = originY + layout.lines[i].baseline;
    for (GSList* item = line->runs; item != nullptr; item = item->next) {
      auto* run = static_cast<PangoGlyphItem*>(item->data);
      draw(run, x, baseline);
      x += static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
    }
  }
}

void ShowRun(cairo_t* cr, PangoGlyphItem* run, double x, double y, std::uint32_t beginByte,
             std::uint32_t endByte) {
  PangoGlyphString* glyphs = run->glyphs;
  PangoGlyphString* copy = nullptr;
  const int offset = run->item->offset;
  bool all = true;
  for (int g = 0; g < glyphs->num_glyphs; ++g) {
    const std::uint32_t at = static_cast<std::uint32_t>(offset + glyphs->log_clusters[g]);
    if (at < beginByte || at >= endByte) all = false;
  }
  if (!all) {
    copy = pango_glyph_string_copy(glyphs);
    for (int g = 0; g < copy->num_glyphs; ++g) {
      const std::uint32_t at = static_cast<std::uint32_t>(offset + copy->log_clusters[g]);
      if (at < beginByte || at >= endByte) copy->glyphs[g].glyph = PANGO_GLYPH_EMPTY;
    }
  }
  cairo_move_to(cr, x, y);
  pango_cairo_show_glyph_string(cr, run->item->analysis.font, copy != nullptr ? copy : glyphs);
  if (copy != nullptr) pango_glyph_string_free(copy);
}

double Quantise(double value) {
  return std::round(value * 256.0) / 256.0;
}

struct TextSlice {
  std::uint32_t beginByte = 0;
  std::uint32_t endByte = 0xFFFFFFFF;
};

// Copies of the text's monochrome glyphs displaced by (dx, dy).
void DrawMonochrome(cairo_t* cr, const TitleLayoutResult& layout, float ox, float oy, double dx,
                    double dy, TextSlice slice, bool quantised) {
  ForEachRun(layout, ox, oy, [&](PangoGlyphItem* run, double x, double y) {
    if (IsColourFont(run->item->analysis.font)) return;
    const double px = quantised ? Quantise(x + dx) : x + dx;
    const double py = quantised ? Quantise(y + dy) : y + dy;
    ShowRun(cr, run, px, py, slice.beginByte, slice.endByte);
  });
}

// Cairo draws colour bitmap glyphs itself but not the layered colour glyphs of a COLR table:
// those are drawn layer by layer in the colours of the font's first palette, a layer of the
// text's own colour in the current source.
bool DrawLayeredColourRun(cairo_t* cr, PangoGlyphItem* run, double x, double y, TextSlice slice) {
  PangoFont* font = run->item->analysis.font;
  hb_font_t* hb = font != nullptr ? pango_font_get_hb_font(font) : nullptr;
  if (hb == nullptr) return false;
  hb_face_t* face = hb_font_get_face(hb);
  if (!hb_ot_color_has_layers(face) || hb_ot_color_has_png(face)) return false;
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  if (scaled == nullptr) return false;
  unsigned int count = hb_ot_color_palette_get_colors(face, 0, 0, nullptr, nullptr);
  std::vector<hb_color_t> palette(count);
  hb_ot_color_palette_get_colors(face, 0, 0, &count, palette.data());
  cairo_pattern_t* text = cairo_pattern_reference(cairo_get_source(cr));
  cairo_save(cr);
  cairo_set_scaled_font(cr, scaled);
  const PangoGlyphString* glyphs = run->glyphs;
  double pen = x;
  for (int g = 0; g < glyphs->num_glyphs; ++g) {
    const PangoGlyphInfo& info = glyphs->glyphs[g];
    const std::uint32_t at = static_cast<std::uint32_t>(run->item->offset + glyphs->log_clusters[g]);
    const double gx = pen + static_cast<double>(info.geometry.x_offset) / PANGO_SCALE;
    const double gy = y + static_cast<double>(info.geometry.y_offset) / PANGO_SCALE;
    pen += static_cast<double>(info.geometry.width) / PANGO_SCALE;
    if (at < slice.beginByte || at >= slice.endByte || info.glyph == PANGO_GLYPH_EMPTY) continue;
    unsigned int layers = hb_ot_color_glyph_get_layers(face, info.glyph, 0, nullptr, nullptr);
    std::vector<hb_ot_color_layer_t> parts(layers);
    hb_ot_color_glyph_get_layers(face, info.glyph, 0, &layers, parts.data());
    if (layers == 0) parts.push_back({info.glyph, 0xFFFF});
    for (const hb_ot_color_layer_t& part : parts) {
      if (part.color_index == 0xFFFF || part.color_index >= palette.size()) {
        cairo_set_source(cr, text);
      } else {
        const hb_color_t c = palette[part.color_index];
        cairo_set_source_rgba(cr, hb_color_get_red(c) / 255.0, hb_color_get_green(c) / 255.0,
                              hb_color_get_blue(c) / 255.0, hb_color_get_alpha(c) / 255.0);
      }
      cairo_glyph_t glyph{part.glyph, gx, gy};
      cairo_show_glyphs(cr, &glyph, 1);
    }
  }
  cairo_restore(cr);
  cairo_pattern_destroy(text);
  return true;
}

void DrawFill(cairo_t* cr, const TitleLayoutResult& layout, float ox, float oy, TextSlice slice,
              bool quantised) {
  ForEachRun(layout, ox, oy, [&](PangoGlyphItem* run, double x, double y) {
    const double px = quantised ? Quantise(x) : x, py = quantised ? Quantise(y) : y;
    if (DrawLayeredColourRun(cr, run, px, py, slice)) return;
    ShowRun(cr, run, px, py, slice.beginByte, slice.endByte);
  });
}

void RoundedRectangle(cairo_t* cr, const std::array<float, 4>& r, double radius) {
  const double w = r[2] - r[0], h = r[3] - r[1];
  const double rr = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
  if (rr <= 0.0) {
    cairo_rectangle(cr, r[0], r[1], w, h);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, r[2] - rr, r[1] + rr, rr, -kTitlePi / 2, 0);
  cairo_arc(cr, r[2] - rr, r[3] - rr, rr, 0, kTitlePi / 2);
  cairo_arc(cr, r[0] + rr, r[3] - rr, rr, kTitlePi / 2, kTitlePi);
  cairo_arc(cr, r[0] + rr, r[1] + rr, rr, kTitlePi, 1.5 * kTitlePi);
  cairo_close_path(cr);
}

void DrawTitleShadow(cairo_t* cr, const TitleLayoutResult& layout, float ox, float oy,
                     const TitleRenderRequest& r, double opacity, TextSlice slice, bool quantised) {
  const double s = std::clamp(r.shadowOpacity / 100.0, 0.0, 1.0);
  const double blur = std::clamp(static_cast<double>(r.shadowBlur), 0.0, 24.0);
  const bool ring = blur > 0.01;
  SetSource(cr, r.shadowColor, (ring ? s / 9.0 : s) * opacity * r.shadowColor[3]);
  if (ring) {
    for (int k = 0; k < 8; ++k) {
      const double a = k * kTitlePi / 4.0;
      DrawMonochrome(cr, layout, ox, oy, r.shadowOffsetX + std::cos(a) * blur * 0.5,
                     r.shadowOffsetY + std::sin(a) * blur * 0.5, slice, quantised);
    }
  }
  DrawMonochrome(cr, layout, ox, oy, r.shadowOffsetX, r.shadowOffsetY, slice, quantised);
}

void DrawOutline(cairo_t* cr, const TitleLayoutResult& layout, float ox, float oy,
                 const TitleRenderRequest& r, double alpha, TextSlice slice, bool quantised) {
  SetSource(cr, r.strokeColor, alpha);
  for (int k = 0; k < 16; ++k) {
    const double a = k * 2.0 * kTitlePi / 16.0;
    DrawMonochrome(cr, layout, ox, oy, std::cos(a) * r.strokeWidth, std::sin(a) * r.strokeWidth,
                   slice, quantised);
  }
}

// Each unit drawn with its own transform about its visible glyphs, its own shadow, outline and
// tinted fill.
void DrawTreatmentRuns(cairo_t* cr, const TitleLayoutResult& layout, const TitleRenderRequest& r) {
  const auto [ox, oy] = TitleLayoutOrigin(r);
  const double fx = std::floor(ox), fy = std::floor(oy);
  const float fracX = static_cast<float>(ox - fx), fracY = static_cast<float>(oy - fy);
  const auto length = static_cast<std::uint32_t>(r.text.size());
  for (const TitleTreatmentRun& run : r.runs) {
    if (!(run.begin < run.end && run.end <= length) || !(run.opacity > 0.001f)) continue;
    std::uint32_t end = run.end;
    while (end > run.begin && crl::platform::IsWhiteSpaceUnit(r.text[end - 1]))
      --end;
    if (end == run.begin) continue;
    const auto rect = layout.HitTest(fracX, fracY, run.begin, end - run.begin);
    if (!rect) continue;
    const double cx = ((*rect)[0] + (*rect)[2]) / 2.0, cy = ((*rect)[1] + (*rect)[3]) / 2.0;
    cairo_matrix_t unit;
    cairo_matrix_init_translate(&unit, fx + cx + run.offsetX, fy + cy + run.offsetY);
    cairo_matrix_rotate(&unit, run.rotation * kTitlePi / 180.0);
    cairo_matrix_t skew;
    cairo_matrix_init(&skew, 1.0, std::tan(run.skewY * 0.017453292), std::tan(run.skewX * 0.017453292),
                      1.0, 0.0, 0.0);
    cairo_matrix_multiply(&unit, &skew, &unit);
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, run.scaleX, run.scaleY);
    cairo_matrix_multiply(&unit, &scale, &unit);
    cairo_matrix_t centre;
    cairo_matrix_init_translate(&centre, -cx, -cy);
    cairo_matrix_multiply(&unit, &centre, &unit);
    cairo_set_matrix(cr, &unit);
    const TextSlice slice{layout.byteOffsets[run.begin], layout.byteOffsets[end]};
    const double opacity = std::clamp(static_cast<double>(run.opacity), 0.0, 1.0);
    if (r.shadowEnabled && r.shadowOpacity > 0.0f) {
      DrawTitleShadow(cr, layout, fracX, fracY, r, opacity, slice, true);
    }
    if (r.strokeEnabled && r.strokeWidth > 0.0f) {
      DrawOutline(cr, layout, fracX, fracY, r,
                  (1.0 - std::pow(1.0 - opacity, 0.0625)) * r.strokeColor[3], slice, true);
    }
    const double t = std::clamp(static_cast<double>(run.tint), 0.0, 1.0);
    TitleColor colour;
    for (int i = 0; i < 4; ++i) {
      colour[static_cast<std::size_t>(i)] = static_cast<float>(
          r.fill[static_cast<std::size_t>(i)] +
          (run.colour[static_cast<std::size_t>(i)] - r.fill[static_cast<std::size_t>(i)]) * t);
    }
    // The unit fades as one layer, its colour glyphs with it.
    cairo_push_group(cr);
    SetSource(cr, colour, colour[3]);
    DrawFill(cr, layout, fracX, fracY, slice, true);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
  }
  cairo_identity_matrix(cr);
}

}  // namespace

std::vector<std::array<float, 4>> BuildBackgroundPlates(const TitleRenderRequest& r,
                                                        const TitleLayoutInfo& info) {
  std::vector<std::array<float, 4>> plates;
  const float pl = std::max(r.paddingLeft, 0.0f), pt = std::max(r.paddingTop, 0.0f);
  const float pr = std::max(r.paddingRight, 0.0f), pb = std::max(r.paddingBottom, 0.0f);
  std::vector<const TitleLineBox*> shown;
  for (const TitleLineBox& line : info.layout.lines) {
    if (line.left < line.right && line.top < line.bottom) shown.push_back(&line);
  }
  if (shown.empty()) return plates;
  if (r.backgroundFit == 1) {
    std::array<float, 4> u{shown[0]->left, shown[0]->top, shown[0]->right, shown[0]->bottom};
    for (const TitleLineBox* line : shown) {
      u = {std::min(u[0], line->left), std::min(u[1], line->top), std::max(u[2], line->right),
           std::max(u[3], line->bottom)};
    }
    plates.push_back({u[0] - pl, u[1] - pt, u[2] + pr, u[3] + pb});
    return plates;
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const TitleLineBox& line = *shown[i];
    plates.push_back({line.left - pl, line.top - (i == 0 ? pt : 0.0f), line.right + pr,
                      line.bottom + (i + 1 == shown.size() ? pb : 0.0f)});
  }
  return plates;
}

struct TitleRasterizer::Impl {
  std::shared_ptr<crl::ui::GraphicsDevice> device;
  std::string lastError;
  TitleLayouter layouter;
  std::shared_ptr<TexturePool> pool = std::make_shared<TexturePool>();
  std::uint64_t created = 0;

  const TitleLayoutResult* LayoutOrFail(const TitleRenderRequest& request) {
    const TitleLayoutResult* layout = layouter.Layout(request);
    if (layout == nullptr && lastError.empty()) lastError = "Pango could not lay out the title text.";
    return layout;
  }

  bool ValidSize(const TitleRenderRequest& request) {
    // Sides above 16384 are refused as well: a crafted request would allocate gigabytes.
    if (request.width >= 1 && request.height >= 1 && request.width <= 16384 &&
        request.height <= 16384) {
      return true;
    }
    lastError = "The title raster request is empty or invalid.";
    return false;
  }

  std::optional<std::vector<std::uint8_t>> Draw(const TitleRenderRequest& r) {
    const TitleLayoutResult* layout = LayoutOrFail(r);
    if (layout == nullptr) return std::nullopt;
    const auto [ox, oy] = TitleLayoutOrigin(r);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width, r.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      lastError = "The shared GPU could not render the title texture.";
      return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    if (r.backgroundEnabled) {
      std::vector<std::array<float, 4>> plates;
      if (r.backgroundFit != 0) plates = BuildBackgroundPlates(r, MeasureTitleLayout(r, *layout, {}));
      if (plates.empty()) {
        plates.push_back({r.boxX, r.boxY, r.boxX + layout->resolvedBoxWidth,
                          r.boxY + ResolvedTitleBoxHeight(r, *layout)});
      }
      SetSource(cr, r.backgroundColor, r.backgroundColor[3]);
      for (const auto& plate : plates)
        RoundedRectangle(cr, plate, std::max(r.backgroundRadius, 0.0f));
      cairo_fill(cr);
    }
    if (!r.runs.empty()) {
      DrawTreatmentRuns(cr, *layout, r);
    } else {
      if (r.shadowEnabled) DrawTitleShadow(cr, *layout, ox, oy, r, 1.0, {}, false);
      if (r.strokeEnabled && r.strokeWidth > 0.0f) {
        DrawOutline(cr, *layout, ox, oy, r, r.strokeColor[3], {}, false);
      }
      SetSource(cr, r.fill, r.fill[3]);
      DrawFill(cr, *layout, ox, oy, {}, false);
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::optional<std::vector<std::uint8_t>> pixels;
    if (drawn) {
      const std::size_t row = static_cast<std::size_t>(r.width) * 4;
      const int stride = cairo_image_surface_get_stride(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      pixels.emplace(row * static_cast<std::size_t>(r.height));
      for (std::int32_t y = 0; y < r.height; ++y)
        std::memcpy(pixels->data() + row * y, data + static_cast<std::size_t>(stride) * y, row);
    } else {
      lastError = "The shared GPU could not render the title texture.";
    }
    cairo_surface_destroy(surface);
    return pixels;
  }

  // A pooled texture of the size (the newest first), else a new one.
  std::shared_ptr<soft::Resource> TakeTexture(std::int32_t width, std::int32_t height,
                                              const std::vector<std::uint8_t>& pixels) {
    std::shared_ptr<soft::Resource> texture;
    {
      const std::lock_guard lock(pool->mutex);
      for (auto it = pool->entries.rbegin(); it != pool->entries.rend(); ++it) {
        if (it->width != width || it->height != height) continue;
        texture = std::move(it->texture);
        pool->bytes -= static_cast<std::uint64_t>(width) * height * 4;
        pool->entries.erase(std::next(it).base());
        break;
      }
    }
    const std::size_t rowPitch = static_cast<std::size_t>(width) * 4;
    crl::ui::GraphicsDeviceLock lock(*device);
    if (texture) {
      device->Context()->UpdateSubresource(texture, 0, pixels.data(), rowPitch, 0);
      return texture;
    }
    soft::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = static_cast<std::uint32_t>(height);
    desc.format = soft::Format::B8G8R8A8Unorm;
    desc.usage = soft::Usage::Default;
    desc.bindFlags = soft::kBindShaderResource | soft::kBindRenderTarget;
    const soft::SubresourceData data{pixels.data(), rowPitch, 0};
    if (soft::Failed(device->Device()->CreateTexture(desc, &data, &texture))) return nullptr;
    ++created;
    return texture;
  }
};

TitleRasterizer::TitleRasterizer() : impl_(std::make_unique<Impl>()) {}
TitleRasterizer::~TitleRasterizer() = default;

void TitleRasterizer::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
  if (device == impl_->device) return;
  {
    const std::lock_guard lock(impl_->pool->mutex);
    impl_->pool->entries.clear();
    impl_->pool->bytes = 0;
    impl_->pool->device = device ? device->Device() : nullptr;
  }
  impl_->layouter.Clear();
  impl_->device = std::move(device);
}

const std::string& TitleRasterizer::LastError() const {
  return impl_->lastError;
}

std::optional<TitleLayoutInfo> TitleRasterizer::Measure(const TitleRenderRequest& request,
                                                        const std::vector<TitleTextRange>& ranges) {
  impl_->lastError.clear();
  if (!impl_->ValidSize(request)) return std::nullopt;
  const TitleLayoutResult* layout = impl_->LayoutOrFail(request);
  if (layout == nullptr) return std::nullopt;
  return MeasureTitleLayout(request, *layout, ranges);
}

std::optional<std::vector<std::uint8_t>> TitleRasterizer::DrawPixels(
    const TitleRenderRequest& request) {
  impl_->lastError.clear();
  if (!impl_->ValidSize(request)) return std::nullopt;
  return impl_->Draw(request);
}

std::optional<TitleSurface> TitleRasterizer::Rasterize(const TitleRenderRequest& request) {
  impl_->lastError.clear();
  if (!impl_->ValidSize(request)) return std::nullopt;
  if (!impl_->device) {
    impl_->lastError = "No shared GPU device is configured for titles.";
    return std::nullopt;
  }
  if (impl_->device->Device() == nullptr) {
    impl_->lastError = "The shared GPU does not expose a title device.";
    return std::nullopt;
  }
  const auto pixels = impl_->Draw(request);
  if (!pixels) return std::nullopt;
  auto lifetime = std::make_shared<SurfaceLifetime>();
  lifetime->pool = impl_->pool;
  lifetime->device = impl_->device->Device();
  lifetime->width = request.width;
  lifetime->height = request.height;
  lifetime->texture = impl_->TakeTexture(request.width, request.height, *pixels);
  if (!lifetime->texture) {
    impl_->lastError = "Pango could not lay out the title text.";
    return std::nullopt;
  }
  TitleSurface surface;
  surface.texture = lifetime->texture.get();
  surface.lifetime = lifetime;
  surface.width = request.width;
  surface.height = request.height;
  return surface;
}

std::size_t TitleRasterizer::PooledTextures() const {
  const std::lock_guard lock(impl_->pool->mutex);
  return impl_->pool->entries.size();
}

std::uint64_t TitleRasterizer::PooledBytes() const {
  const std::lock_guard lock(impl_->pool->mutex);
  return impl_->pool->bytes;
}

std::uint64_t TitleRasterizer::TexturesCreated() const {
  return impl_->created;
}

}  // namespace rhv::gfx
