#include "ui/font_picker/font_preview_cache.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/text/text_conversion.h"
#include "ui/render/renderer.h"
#include "ui/text/font_registry.h"

namespace crl::platform {
namespace {

constexpr int32_t kPreviewMaxWidth = 2048;
constexpr size_t kPreviewFaceNameUnits = 31;

// The font maps of one worker thread: Pango's maps are not shared between threads. 0 the carried
// fonts, 1 the installed ones, 2 the registered ones (rebuilt when the registry changes).
struct PreviewThreadMaps {
  PangoFontMap* maps[3] = {nullptr, nullptr, nullptr};
  std::shared_ptr<FcConfig> registered;
  uint64_t registeredGeneration = 0;

  ~PreviewThreadMaps() {
    for (PangoFontMap*& m : maps) Release(m);
  }
  static void Release(PangoFontMap*& m) {
    if (m) g_object_unref(m);
    m = nullptr;
  }
  PangoFontMap* Get(int which) {
    if (which == 2 && registeredGeneration != ui::FontRegistryGeneration()) {
      Release(maps[2]);
      registered = ui::RegisteredFontConfig();
      registeredGeneration = ui::FontRegistryGeneration();
    }
    if (maps[which]) return maps[which];
    if (which == 1) return maps[1] = pango_cairo_font_map_new();
    FcConfig* config = which == 0 ? ui::UiFontConfig() : registered.get();
    if (!config) return nullptr;
    maps[which] = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (maps[which]) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(maps[which]), config);
    return maps[which];
  }
};

// Fontconfig substitutes a face for any name, so only a family our own lookups list is drawn.
int PreviewCollectionOf(std::u16string_view face) {
  if (ui::IsBuiltInFontFamily(face)) return 0;
  if (ui::IsFontFamilyAvailable(face)) return 1;
  if (ui::IsRegisteredFontFamily(face)) return 2;
  return -1;
}

int32_t RoundHalfAway(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

std::optional<FontPreviewBitmap> RasterizeFontPreview(const std::u16string& family, float size,
                                                      uint32_t colour) {
  if (family.empty() || !(size >= 4) || !(size < 100000)) return std::nullopt;
  const int32_t height = RoundHalfAway(size);
  const int32_t em = std::max(RoundHalfAway(size * 0.72f), 4);
  const std::u16string face = family.substr(0, kPreviewFaceNameUnits);
  const int collection = PreviewCollectionOf(face);
  if (collection < 0) return std::nullopt;
  thread_local PreviewThreadMaps maps;
  PangoFontMap* map = maps.Get(collection);
  if (!map) return std::nullopt;

  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 96);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_new();
  const std::string faceUtf8 = NarrowText(face);
  pango_font_description_set_family(font, faceUtf8.c_str());
  pango_font_description_set_weight(font, PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, static_cast<double>(em) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  const std::string text = NarrowText(family);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  int textWidth = 0, textHeight = 0;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);

  std::optional<FontPreviewBitmap> result;
  if (textWidth > 0) {
    const int32_t width = std::min(textWidth + 2, kPreviewMaxWidth);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      cairo_t* cr = cairo_create(surface);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      const int32_t top = std::max(0, (height - std::max(0, textHeight - em) - em) / 2);
      cairo_move_to(cr, 1, top);
      pango_cairo_show_layout(cr, layout);
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      const uint32_t a = colour >> 24, r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF,
                     b = colour & 0xFF;
      FontPreviewBitmap bitmap;
      bitmap.width = width;
      bitmap.height = height;
      bitmap.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
      const unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < width; ++x) {
          const uint32_t coverage = (row[x] >> 8) & 0xFF;
          const uint32_t alpha = a * coverage / 255;
          bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
              (alpha << 24) | ((r * alpha / 255) << 16) | ((g * alpha / 255) << 8) | (b * alpha / 255);
        }
      }
      result = std::move(bitmap);
    }
    cairo_surface_destroy(surface);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  return result;
}

}  // namespace crl::platform

namespace crl::ui {

FontPreviewCache::FontPreviewCache(Rasterizer rasterizer) {
  if (!rasterizer) rasterizer = platform::RasterizeFontPreview;
  platform::WorkerPool<Request, Finished>::Options options;
  options.workerCount = 2;
  options.queueCapacity = 256;
  options.replacePending = false;
  options.threadName = "font-preview";
  pool_ = std::make_unique<platform::WorkerPool<Request, Finished>>(
      options, [rasterizer](Request request, uint64_t) -> std::optional<Finished> {
        Finished done;
        done.key = std::move(request.key);
        if (auto bitmap = rasterizer(request.family, request.size, request.colour)) {
          done.width = bitmap->width;
          done.height = bitmap->height;
          done.pixels = std::move(bitmap->pixels);
        }
        return done;
      });
}

FontPreviewCache::~FontPreviewCache() { pool_.reset(); }

std::u16string FontPreviewCache::MakeKey(const std::u16string& family, float size, uint32_t colour) {
  const double rounded = std::round(static_cast<double>(size));
  const std::string sizeText = std::isfinite(rounded) ? std::to_string(static_cast<long long>(
                                                            std::clamp(rounded, -9e18, 9e18)))
                                                      : std::string("0");
  std::u16string key = family;
  key.push_back(u'\x1F');
  for (const char c : sizeText) key.push_back(static_cast<char16_t>(c));
  key.push_back(u'\x1F');
  for (const char c : std::to_string(colour)) key.push_back(static_cast<char16_t>(c));
  return key;
}

int32_t FontPreviewCache::Failures(const std::u16string& key) const {
  const auto it = failures_.find(key);
  return it == failures_.end() ? 0 : it->second;
}

uint32_t FontPreviewCache::Sample(const std::u16string& family, float size, uint32_t colour) {
  if (family.empty() || !(size >= 4)) return 0;
  std::u16string key = MakeKey(family, size, colour);
  const auto hit = samples_.find(key);
  if (hit != samples_.end()) {
    hit->second.lastUse = ++useCounter_;
    return hit->second.image;
  }
  if (pending_.count(key) || Failures(key) >= kMaxFailures) return 0;
  if (pool_->Submit(Request{key, family, size, colour}, 0)) pending_.insert(std::move(key));
  return 0;
}

bool FontPreviewCache::Pump(Renderer& renderer) {
  std::vector<Finished> finished = pool_->Drain();
  bool available = false;
  for (Finished& done : finished) {
    pending_.erase(done.key);
    uint32_t image = 0;
    if (done.width > 0 && done.height > 0 &&
        done.pixels.size() == static_cast<size_t>(done.width) * static_cast<size_t>(done.height)) {
      image = renderer.RegisterImage(done.pixels.data(), done.width, done.height, 1);
    }
    if (image == 0) {
      ++failures_[done.key];
      continue;
    }
    failures_.erase(done.key);
    Entry& entry = samples_[done.key];
    if (entry.image != 0) renderer.ReleaseImage(entry.image);
    entry.image = image;
    entry.lastUse = ++useCounter_;
    available = true;
  }
  if (!finished.empty()) Trim(renderer);
  return available;
}

void FontPreviewCache::Trim(Renderer& renderer) {
  if (samples_.size() <= kCapacity) return;
  std::vector<std::pair<uint64_t, std::u16string>> order;
  order.reserve(samples_.size());
  for (const auto& [key, entry] : samples_) order.emplace_back(entry.lastUse, key);
  std::sort(order.begin(), order.end());
  const size_t excess = samples_.size() - kCapacity;
  for (size_t i = 0; i < excess; ++i) {
    const auto it = samples_.find(order[i].second);
    renderer.ReleaseImage(it->second.image);
    samples_.erase(it);
  }
}

}  // namespace crl::ui
