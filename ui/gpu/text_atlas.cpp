#include "ui/gpu/text_atlas.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/text/text_engine.h"
#include "ui/theme/style.h"

namespace crl::ui::render {
namespace {

constexpr int32_t kPieceWidth = TextAtlas::kSize - 2;

uint64_t Fnv(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// The coverage of an A8 surface, rows of `width` bytes.
std::vector<uint8_t> CoverageOf(cairo_surface_t* s, int32_t width, int32_t height) {
  cairo_surface_flush(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(width)],
                data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                static_cast<size_t>(width));
  }
  return out;
}

bool AnyInk(const std::vector<uint8_t>& coverage) {
  return std::any_of(coverage.begin(), coverage.end(), [](uint8_t v) { return v != 0; });
}

}  // namespace

size_t TextAtlas::KeyHash::operator()(const Key& k) const {
  uint64_t h = 0xcbf29ce484222325ull;
  h = Fnv(h, k.text.data(), k.text.size() * sizeof(char16_t));
  const float size = k.size == 0 ? 0.0f : k.size;  // +0 and -0 alike
  h = Fnv(h, &size, sizeof size);
  h = Fnv(h, &k.role, sizeof k.role);
  h = Fnv(h, &k.flags, sizeof k.flags);
  h = Fnv(h, &k.style, sizeof k.style);
  return static_cast<size_t>(h);
}

TextAtlas::TextAtlas()
    : pixels_(static_cast<size_t>(kSize) * kSize, 0),
      styleSeen_(StyleRevision()),
      text_(std::make_unique<TextEngine>()) {}

TextAtlas::~TextAtlas() = default;

void TextAtlas::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  sprites_.clear();
  cursorX_ = 1;
  shelfY_ = 1;
  shelfHeight_ = 0;
  full_ = false;
  ++generation_;
}

void TextAtlas::Reset() {
  Clear();
}

void TextAtlas::KeepLastFrame() {
  // Repack what the last frame drew, most recent first; the rest is dropped.
  const std::vector<uint8_t> old = pixels_;
  std::vector<std::pair<Key, Entry>> kept;
  for (auto& [key, entry] : sprites_) {
    if (entry.lastFrame + 1 >= frame_) kept.emplace_back(key, std::move(entry));
  }
  Clear();
  for (auto& [key, entry] : kept) {
    bool placed = true;
    for (AtlasPiece& piece : entry.sprite.pieces) {
      const int32_t x0 = static_cast<int32_t>(std::lround(piece.left * kSize));
      const int32_t y0 = static_cast<int32_t>(std::lround(piece.top * kSize));
      const int32_t w = static_cast<int32_t>(std::lround((piece.right - piece.left) * kSize));
      const int32_t h = static_cast<int32_t>(std::lround((piece.bottom - piece.top) * kSize));
      int32_t x = 0, y = 0;
      if (!Allocate(w, h, x, y)) {
        placed = false;
        break;
      }
      for (int32_t row = 0; row < h; ++row) {
        std::memcpy(&pixels_[static_cast<size_t>(y + row) * kSize + static_cast<size_t>(x)],
                    &old[static_cast<size_t>(y0 + row) * kSize + static_cast<size_t>(x0)],
                    static_cast<size_t>(w));
      }
      piece.left = static_cast<float>(x) / kSize;
      piece.top = static_cast<float>(y) / kSize;
      piece.right = static_cast<float>(x + w) / kSize;
      piece.bottom = static_cast<float>(y + h) / kSize;
    }
    if (!placed) break;
    sprites_.emplace(std::move(key), std::move(entry));
  }
  full_ = false;
}

void TextAtlas::BeginFrame() {
  ++frame_;
  const uint64_t style = StyleRevision();
  if (style != styleSeen_) {
    styleSeen_ = style;
    Clear();
  } else if (full_) {
    ++fullResets_;
    KeepLastFrame();
  }
}

bool TextAtlas::Allocate(int32_t w, int32_t h, int32_t& x, int32_t& y) {
  if (w <= 0 || h <= 0 || w + 2 > kSize || h + 2 > kSize) return false;
  if (cursorX_ + w + 1 > kSize) {
    cursorX_ = 1;
    shelfY_ += shelfHeight_ + 1;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + 1 > kSize) {
    full_ = true;
    return false;
  }
  x = cursorX_;
  y = shelfY_;
  cursorX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);
  ++generation_;
  return true;
}

bool TextAtlas::Place(const std::vector<uint8_t>& coverage, int32_t width, int32_t height,
                      float scale, AtlasSprite& sprite) {
  for (int32_t from = 0; from < width; from += kPieceWidth) {
    const int32_t w = std::min(kPieceWidth, width - from);
    int32_t x = 0, y = 0;
    if (!Allocate(w, height, x, y)) return false;
    for (int32_t row = 0; row < height; ++row) {
      std::memcpy(&pixels_[static_cast<size_t>(y + row) * kSize + static_cast<size_t>(x)],
                  &coverage[static_cast<size_t>(row) * static_cast<size_t>(width) +
                            static_cast<size_t>(from)],
                  static_cast<size_t>(w));
    }
    sprite.pieces.push_back({static_cast<float>(x) / kSize, static_cast<float>(y) / kSize,
                             static_cast<float>(x + w) / kSize,
                             static_cast<float>(y + height) / kSize,
                             static_cast<float>(from) / scale, static_cast<float>(w) / scale});
  }
  return true;
}

const AtlasSprite* TextAtlas::Lookup(const Key& key) {
  auto it = sprites_.find(key);
  if (it == sprites_.end()) {
    ++misses_;
    return nullptr;
  }
  ++hits_;
  it->second.lastFrame = frame_;
  return &it->second.sprite;
}

AtlasSprite TextAtlas::TextSprite(const DisplayList& list, const TextRun& run, float scale) {
  const std::u16string_view text = list.TextOf(run);
  if (text.empty() || !(run.fontSize > 0)) return {};
  if (!(scale > 0)) scale = 1;
  Key key{std::u16string(text), run.fontSize * scale, run.fontRole, run.flags, StyleRevision()};
  if (const AtlasSprite* hit = Lookup(key)) return *hit;
  if (full_) return {};
  const bool bold = (run.flags & kTextBold) != 0, italic = (run.flags & kTextItalic) != 0;
  const TextKind kind = static_cast<TextKind>(run.fontRole);
  const Size measured = text_->MeasureText(text, run.fontSize, bold, 1e6f, kind, italic, true);
  if (!(measured.width > 0) || !(measured.height > 0)) return {};
  // One pixel of room on every side for glyphs that overhang their advance.
  const int32_t w = static_cast<int32_t>(std::ceil(measured.width * scale)) + 2;
  const int32_t h = static_cast<int32_t>(std::ceil(measured.height * scale)) + 2;
  if (h + 2 > kSize) return {};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return {};
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  text_->DrawText(cr, text, {1 / scale, 1 / scale, measured.width, measured.height}, {1, 1, 1, 1},
                  run.fontSize, bold, 0, 0, false, kind, italic, true);
  cairo_destroy(cr);
  const std::vector<uint8_t> coverage = CoverageOf(surface, w, h);
  cairo_surface_destroy(surface);
  if (!AnyInk(coverage)) return {};  // only spaces: nothing to draw, nothing to keep
  AtlasSprite sprite;
  sprite.valid = true;
  sprite.width = static_cast<float>(w) / scale;
  sprite.height = static_cast<float>(h) / scale;
  sprite.offsetX = -1 / scale;
  sprite.offsetY = -1 / scale;
  sprite.advance = measured.width;
  sprite.lineHeight = measured.height;
  if (!Place(coverage, w, h, scale, sprite)) return {};
  sprites_[key] = {sprite, frame_};
  return sprite;
}

AtlasSprite TextAtlas::IconSprite(std::string_view markup, float size, float scale) {
  if (!(scale > 0)) scale = 1;
  const float pixels = size * scale + 0.5f;
  if (markup.empty() || !(size > 0) || !(pixels >= 1)) return {};
  if (pixels + 2 > kSize) return {};
  const int32_t n = static_cast<int32_t>(pixels);
  Key key{std::u16string(markup.begin(), markup.end()), static_cast<float>(n), 0xFFFF, 0, 0};
  for (size_t i = 0; i < markup.size(); ++i)
    key.text[i] = static_cast<char16_t>(static_cast<uint8_t>(markup[i]));
  if (const AtlasSprite* hit = Lookup(key)) return *hit;
  if (full_) return {};
  GError* error = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(markup.data()),
                                              markup.size(), &error);
  if (error) g_error_free(error);
  if (!svg) return {};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, n, n);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, static_cast<double>(n), static_cast<double>(n)};
  const bool ok = rsvg_handle_render_document(svg, cr, &viewport, nullptr);
  cairo_destroy(cr);
  g_object_unref(svg);
  const std::vector<uint8_t> coverage = CoverageOf(surface, n, n);
  cairo_surface_destroy(surface);
  if (!ok) return {};
  AtlasSprite sprite;
  sprite.valid = true;
  sprite.width = sprite.height = static_cast<float>(n) / scale;
  if (!Place(coverage, n, n, scale, sprite)) return {};
  sprites_[key] = {sprite, frame_};
  return sprite;
}

AtlasSprite TextAtlas::CoverageSprite(std::u16string_view key, int32_t width, int32_t height,
                                      float scale,
                                      const std::function<void(std::vector<uint8_t>&)>& fill) {
  if (!(scale > 0)) scale = 1;
  if (key.empty() || width <= 0 || height <= 0 || height + 2 > kSize) return {};
  // A shape larger than the whole atlas can never be placed: refused before its coverage is
  // allocated.
  if (int64_t{width} * (height + 2) > int64_t{kSize} * kSize) return {};
  // Role 0xFFFE keeps shapes apart from text runs and icons that might share the characters.
  Key k{std::u16string(key), static_cast<float>(width), 0xFFFE, static_cast<uint16_t>(height), 0};
  if (const AtlasSprite* hit = Lookup(k)) return *hit;
  if (full_) return {};
  std::vector<uint8_t> coverage(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  fill(coverage);
  if (coverage.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return {};
  AtlasSprite sprite;
  sprite.valid = true;
  sprite.width = static_cast<float>(width) / scale;
  sprite.height = static_cast<float>(height) / scale;
  if (!Place(coverage, width, height, scale, sprite)) return {};
  sprites_[k] = {sprite, frame_};
  return sprite;
}

}  // namespace crl::ui::render
