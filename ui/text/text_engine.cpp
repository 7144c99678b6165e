#include "ui/text/text_engine.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/language/translate.h"
#include "ui/text/font_registry.h"
#include "ui/text/utf_mapping.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr size_t kCacheCapacity = 2048;
constexpr float kUnbounded = 1e6f;

int32_t Tenths(float v) {
  return static_cast<int32_t>(std::trunc(v * 10.0f + 0.5f));
}

uint64_t Fnv(const void* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

void Combine(uint64_t& h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

uint64_t HashFloat(float v) {
  if (v == 0.0f) v = 0.0f;  // -0 hashes like 0
  return Fnv(&v, sizeof v);
}

uint64_t HashInt(int32_t v) {
  return Fnv(&v, sizeof v);
}

struct RuntimeFamilies {
  std::mutex lock;
  std::vector<std::u16string> families;
};

RuntimeFamilies& Runtime() {
  static RuntimeFamilies r;
  return r;
}

std::u16string FamilyOfKind(TextKind kind) {
  const Style& style = CurrentStyle();
  if (kind == kTextMono) return std::u16string(style.monoFontFamily);
  if (kind >= 2) {
    RuntimeFamilies& r = Runtime();
    std::lock_guard guard(r.lock);
    const size_t index = static_cast<size_t>(kind - 2);
    if (index < r.families.size()) return r.families[index];
  }
  return std::u16string(style.uiFontFamily);
}

// Fonts of this thread: one Pango font map per font configuration and one context per map and
// smoothing mode. Pango's font maps are not shared between threads.
struct ThreadFonts {
  PangoFontMap* maps[3] = {nullptr, nullptr, nullptr};
  PangoContext* contexts[3][2] = {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
  uint64_t registeredGeneration = 0;
  std::shared_ptr<FcConfig> registered;

  ~ThreadFonts() {
    for (int i = 0; i < 3; ++i)
      Drop(i);
  }
  void Drop(int i) {
    for (auto*& c : contexts[i]) {
      if (c) g_object_unref(c);
      c = nullptr;
    }
    if (maps[i]) g_object_unref(maps[i]);
    maps[i] = nullptr;
  }
};

ThreadFonts& Fonts() {
  thread_local ThreadFonts fonts;
  return fonts;
}

PangoFontMap* MapFor(int collection) {
  ThreadFonts& f = Fonts();
  if (collection == 2 && f.registeredGeneration != FontRegistryGeneration()) {
    f.Drop(2);
    f.registered = RegisteredFontConfig();
    f.registeredGeneration = FontRegistryGeneration();
  }
  if (!f.maps[collection]) {
    if (collection == 1) {
      f.maps[1] = pango_cairo_font_map_new();
    } else {
      FcConfig* config = collection == 0 ? UiFontConfig() : f.registered.get();
      if (!config) return nullptr;
      f.maps[collection] = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
      if (!f.maps[collection]) return nullptr;
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(f.maps[collection]), config);
    }
  }
  return f.maps[collection];
}

// Measures in device-independent pixels must not depend on the DPI: glyph positions are not
// rounded and metrics are not hinted.
PangoContext* ContextFor(int collection, bool snapped) {
  PangoFontMap* map = MapFor(collection);
  if (!map) return nullptr;
  PangoContext*& ctx = Fonts().contexts[collection][snapped ? 1 : 0];
  if (!ctx) {
    ctx = pango_font_map_create_context(map);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options,
                                     snapped ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(ctx, 96);
  }
  return ctx;
}

struct FontChoice {
  std::string family;  // UTF-8
  int collection = 0;
};

FontChoice ChooseFont(TextKind kind) {
  const std::u16string resolved = ResolveFontFamilyAlias(FamilyOfKind(kind));
  auto narrow = [](std::u16string_view s) { return ToUtf8Mapped(s).bytes; };
  if (IsBuiltInFontFamily(resolved)) return {narrow(resolved), 0};
  if (kind >= 2 && IsRegisteredFontFamily(resolved)) return {narrow(resolved), 2};
  if (!resolved.empty() && IsFontFamilyAvailable(resolved)) return {narrow(resolved), 1};
  // A family that neither the carried fonts nor the system has: the nearest carried face.
  if (UiFontConfig()) return {kind == kTextMono ? "unscii" : "Urbanist", 0};
  return {kind == kTextMono ? "monospace" : "sans-serif", 1};
}

PangoFontDescription* MakeFont(const FontChoice& choice, float size, bool bold, bool italic) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, choice.family.c_str());
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(font, PANGO_STRETCH_NORMAL);
  pango_font_description_set_absolute_size(font, static_cast<double>(size) * PANGO_SCALE);
  return font;
}

PangoLayout* NewLayout(const FontChoice& choice, PangoFontDescription* font, bool snapped,
                       std::string_view utf8) {
  PangoContext* ctx = ContextFor(choice.collection, snapped);
  if (!ctx) return nullptr;
  PangoLayout* layout = pango_layout_new(ctx);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

PangoLayout* NewLayout(int collection, PangoFontDescription* font, bool snapped,
                       std::string_view utf8) {
  return NewLayout(FontChoice{{}, collection}, font, snapped, utf8);
}

Size LogicalSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<float>(logical.width) / PANGO_SCALE,
          static_cast<float>(logical.height) / PANGO_SCALE};
}

// A layout width in Pango units; a box wider than kUnbounded (or no number at all) sets none,
// since Pango's fixed-point widths would overflow long before.
int LayoutWidth(float width) {
  return width < kUnbounded ? static_cast<int>(width * PANGO_SCALE) : -1;
}

void SetWrapWidth(PangoLayout* layout, float width) {
  pango_layout_set_width(layout, LayoutWidth(width));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
}

PangoAlignment AlignmentOf(int32_t h) {
  return h == 1 ? PANGO_ALIGN_CENTER : h == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
}

// The box a text is clipped to: the rect, or grown by the overflow when the text is at most one
// line taller than the rect, so a label in a tight box is not cut.
Rect OverflowBox(PangoLayout* layout, const Rect& rect, int32_t v) {
  const float height = LogicalSize(layout).height;
  const int lines = pango_layout_get_line_count(layout);
  const float overflow = height - rect.height;
  const float perLine = lines > 0 ? height / static_cast<float>(lines) : height;
  if (overflow > 0 && overflow <= perLine) {
    const float shift = v == 0 ? 0 : v == 2 ? overflow : overflow / 2;
    return {rect.x, rect.y - shift - 1, rect.width, rect.height + overflow + 2};
  }
  return rect;
}

void ShowLayout(cairo_t* cr, PangoLayout* layout, const Rect& rect, const Rect& clip,
                const Color& color, float dx, float dy) {
  // Most labels fit their box: they are drawn without the cost of a clip.
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  const double x0 = rect.x + dx + static_cast<double>(ink.x) / PANGO_SCALE;
  const double y0 = rect.y + dy + static_cast<double>(ink.y) / PANGO_SCALE;
  const double x1 = x0 + static_cast<double>(ink.width) / PANGO_SCALE;
  const double y1 = y0 + static_cast<double>(ink.height) / PANGO_SCALE;
  const bool inside =
      x0 >= clip.x && y0 >= clip.y && x1 <= clip.x + clip.width && y1 <= clip.y + clip.height;
  if (!inside) {
    cairo_save(cr);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
  }
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_move_to(cr, rect.x + dx, rect.y + dy);
  pango_cairo_show_layout(cr, layout);
  if (!inside) cairo_restore(cr);
}

}  // namespace

uint64_t TextLayoutKeyHash(const TextLayoutKey& k) {
  uint64_t h = Fnv(k.text.data(), k.text.size() * sizeof(char16_t));
  Combine(h, HashFloat(k.width));
  Combine(h, HashFloat(k.height));
  for (int32_t v : {k.sizeTenths, k.bold, k.italic, k.kind, k.horizontal, k.vertical, k.ellipsis,
                    k.paragraph}) {
    Combine(h, HashInt(v));
  }
  Combine(h, Fnv(&k.revision, sizeof k.revision));
  return h;
}

void SetRuntimeTextFamilies(std::vector<std::u16string> families) {
  RuntimeFamilies& r = Runtime();
  std::lock_guard guard(r.lock);
  r.families = std::move(families);
}

namespace {

// Far larger than any screen. FreeType refuses faces a few times this size, and Pango's fixed-point
// sizes overflow into negative ones beyond about two million pixels.
constexpr float kLargestTextSize = 10000.0f;

float SizeOfKind(const Style& style, TextKind kind) {
  return kind == kTextMono ? style.monoFontSize : style.fontSize;
}

bool UsableSize(float size) {
  return std::isfinite(size) && size > 0;
}

}  // namespace

float DefaultTextSize(TextKind kind) {
  const float size = SizeOfKind(CurrentStyle(), kind);
  if (UsableSize(size)) return std::min(size, kLargestTextSize);
  // A live style without a usable size falls back to the built-in record's.
  return SizeOfKind(Style{}, kind);
}

float UsableTextSize(float size, TextKind kind) {
  return UsableSize(size) ? std::min(size, kLargestTextSize) : DefaultTextSize(kind);
}

bool SnapsTextToPixels(float dpiScale) {
  if (CurrentStyle().textRendering != 1) return false;
  const float s = UiScale() * dpiScale;
  return std::fabs(s - std::round(s)) < 0.001f;
}

size_t TextEngine::FormatKeyHasher::operator()(const FormatKey& k) const {
  uint64_t h = HashInt(k.sizeTenths);
  for (int32_t v : {k.bold, k.italic, k.kind})
    Combine(h, HashInt(v));
  Combine(h, k.revision);
  return h;
}

TextEngine::TextEngine() = default;

TextEngine::~TextEngine() {
  ClearCaches();
}

void TextEngine::ClearCaches() {
  for (auto& [key, entry] : layouts_)
    g_object_unref(entry.layout);
  layouts_.clear();
  layoutQueue_.clear();
  measures_.clear();
  measureQueue_.clear();
  for (auto& [key, format] : formats_)
    pango_font_description_free(format.font);
  formats_.clear();
}

const TextEngine::Format* TextEngine::TextFormat(float size, bool bold, TextKind kind,
                                                 bool italic) {
  size = UsableTextSize(size, kind);
  const FormatKey key{Tenths(size), bold ? 1 : 0, italic ? 1 : 0, kind, StyleRevision()};
  if (auto it = formats_.find(key); it != formats_.end()) return &it->second;
  const FontChoice choice = ChooseFont(kind);
  Format format;
  format.font = MakeFont(choice, size, bold, italic);
  format.collection = choice.collection;
  PangoLayout* probe = NewLayout(choice, format.font, false, "Mg");
  if (!probe) {
    pango_font_description_free(format.font);
    return nullptr;
  }
  format.lineHeight = LogicalSize(probe).height;
  if (kind == kTextMono) {
    pango_layout_set_text(probe, "0123456789", -1);
    format.digitWidth = LogicalSize(probe).width / 10.0f;
  }
  g_object_unref(probe);
  return &formats_.emplace(key, format).first->second;
}

std::u16string TextEngine::DrawnText(std::u16string_view text, bool literal) const {
  if (literal || !translate_) return std::u16string(text);
  return platform::Translate(text);
}

void TextEngine::Evict(std::deque<TextLayoutKey>& queue, size_t size) {
  if (size < kCacheCapacity || queue.empty()) return;
  const TextLayoutKey oldest = std::move(queue.front());
  queue.pop_front();
  if (&queue == &layoutQueue_) {
    auto it = layouts_.find(oldest);
    if (it != layouts_.end()) {
      g_object_unref(it->second.layout);
      layouts_.erase(it);
    }
  } else {
    measures_.erase(oldest);
  }
}

PangoLayout* TextEngine::CachedLayout(const TextLayoutKey& key, const Format& format,
                                      bool paragraph) {
  if (auto it = layouts_.find(key); it != layouts_.end()) {
    ++counters_.layoutHits;
    return it->second.layout;
  }
  ++counters_.layoutMisses;
  const Utf8Text utf8 = ToUtf8Mapped(key.text);
  PangoLayout* layout = NewLayout(format.collection, format.font, key.snapped != 0, utf8.bytes);
  if (!layout) return nullptr;
  pango_layout_set_alignment(layout, AlignmentOf(key.horizontal));
  if (paragraph) {
    SetWrapWidth(layout, key.width);
  } else if (key.ellipsis) {
    pango_layout_set_width(layout, LayoutWidth(key.width));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  Evict(layoutQueue_, layouts_.size());
  layouts_.emplace(key, LayoutEntry{layout, format.lineHeight});
  layoutQueue_.push_back(key);
  return layout;
}

void TextEngine::DrawText(cairo_t* cr, std::u16string_view text, const Rect& rect,
                          const Color& color, float size, bool bold, int32_t h, int32_t v,
                          bool ellipsis, TextKind kind, bool italic, bool literal) {
  if (text.empty() || !(rect.width > 0) || !(rect.height > 0)) return;
  ++counters_.draws;
  counters_.chars += text.size();
  const std::u16string drawn = DrawnText(text, literal);
  size = UsableTextSize(size, kind);
  const Format* format = TextFormat(size, bold, kind, italic);
  if (!format) return;
  const bool tight =
      rect.height < 1.15f * format->lineHeight || drawn.find(u'\n') != std::u16string::npos;
  TextLayoutKey key{drawn,
                    rect.width,
                    rect.height,
                    Tenths(size),
                    bold,
                    italic,
                    kind,
                    h,
                    v,
                    ellipsis,
                    0,
                    StyleRevision(),
                    SnapsTextToPixels(dpiScale_) ? 1 : 0};
  PangoLayout* layout = CachedLayout(key, *format, false);
  if (!layout || !cr || color.a <= 0) return;
  const Size measured = LogicalSize(layout);
  // Pango aligns inside the width only when one is set (the ellipsis case); otherwise the
  // whole layout is placed here.
  const float dx = ellipsis ? 0 : (rect.width - measured.width) * (h == 1 ? 0.5f : h == 2 ? 1 : 0);
  const float dy = (rect.height - measured.height) * (v == 0 ? 0 : v == 2 ? 1 : 0.5f);
  const Rect clip = tight ? OverflowBox(layout, rect, v) : rect;
  ShowLayout(cr, layout, rect, clip, color, dx, dy);
}

void TextEngine::DrawParagraph(cairo_t* cr, std::u16string_view text, const Rect& rect,
                               const Color& color, float size, bool bold, int32_t h, TextKind kind,
                               bool literal) {
  if (text.empty() || !(rect.width > 0) || !(rect.height > 0)) return;
  ++counters_.paragraphs;
  const std::u16string drawn = DrawnText(text, literal);
  size = UsableTextSize(size, kind);
  const Format* format = TextFormat(size, bold, kind, false);
  if (!format) return;
  TextLayoutKey key{drawn,
                    rect.width,
                    rect.height,
                    Tenths(size),
                    bold,
                    0,
                    kind,
                    h,
                    0,
                    0,
                    1,
                    StyleRevision(),
                    SnapsTextToPixels(dpiScale_) ? 1 : 0};
  PangoLayout* layout = CachedLayout(key, *format, true);
  if (!layout || !cr || color.a <= 0) return;
  ShowLayout(cr, layout, rect, OverflowBox(layout, rect, 0), color, 0, 0);
}

Size TextEngine::MeasureText(std::u16string_view text, float size, bool bold, float maxWidth,
                             TextKind kind, bool italic, bool literal) {
  if (text.empty()) return {0, 0};
  ++counters_.measures;
  const std::u16string drawn = DrawnText(text, literal);
  size = UsableTextSize(size, kind);
  TextLayoutKey key{drawn, maxWidth, 0, Tenths(size),    bold, italic, kind, 0,
                    0,     0,        0, StyleRevision(), 0};
  if (auto it = measures_.find(key); it != measures_.end()) {
    ++counters_.measureHits;
    return it->second;
  }
  const Format* format = TextFormat(size, bold, kind, italic);
  if (!format) return {0, 0};
  const Utf8Text utf8 = ToUtf8Mapped(drawn);
  PangoLayout* layout = NewLayout(format->collection, format->font, false, utf8.bytes);
  if (!layout) return {0, 0};
  if (maxWidth < 100000) SetWrapWidth(layout, std::max(maxWidth, 1.0f));
  const Size measured = LogicalSize(layout);
  g_object_unref(layout);
  Evict(measureQueue_, measures_.size());
  measures_.emplace(key, measured);
  measureQueue_.push_back(std::move(key));
  return measured;
}

bool TextEngine::MeasureClusters(std::u16string_view text, float size, bool bold, TextKind kind,
                                 bool italic, ClusterAdvances& out) {
  out = {};
  if (text.empty()) return false;
  const Format* format = TextFormat(size, bold, kind, italic);
  if (!format) return false;
  const Utf8Text utf8 = ToUtf8Mapped(text);
  PangoLayout* layout = NewLayout(format->collection, format->font, false, utf8.bytes);
  if (!layout) return false;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  std::vector<std::pair<int, float>> clusters;  // byte index, width
  do {
    PangoRectangle logical;
    pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
    const int index = pango_layout_iter_get_index(iter);
    if (index < static_cast<int>(utf8.bytes.size())) {
      clusters.emplace_back(index, static_cast<float>(logical.width) / PANGO_SCALE);
    }
  } while (pango_layout_iter_next_cluster(iter));
  pango_layout_iter_free(iter);
  float advance = 0;
  for (size_t i = 0; i < clusters.size(); ++i) {
    advance += clusters[i].second;
    const uint32_t end = i + 1 < clusters.size() ? static_cast<uint32_t>(clusters[i + 1].first)
                                                 : static_cast<uint32_t>(utf8.bytes.size());
    out.clusters.emplace_back(advance, Utf16IndexOfByte(utf8, end));
  }
  out.totalWidth = LogicalSize(layout).width;
  pango_layout_set_text(layout, "\xE2\x80\xA6", -1);
  out.ellipsisWidth = LogicalSize(layout).width;
  g_object_unref(layout);
  return true;
}

float TextEngine::LineHeightOf(float size) {
  const Format* format = TextFormat(size, false, kTextMono, false);
  return format ? format->lineHeight : 0;
}

namespace {

struct MeasureKey {
  std::u16string text;
  int32_t sizeTenths, bold, kind, italic, widthTenths;
  friend bool operator==(const MeasureKey&, const MeasureKey&) = default;
};
struct MeasureKeyHasher {
  size_t operator()(const MeasureKey& k) const {
    uint64_t h = Fnv(k.text.data(), k.text.size() * sizeof(char16_t));
    for (int32_t v : {k.sizeTenths, k.bold, k.kind, k.italic, k.widthTenths})
      Combine(h, HashInt(v));
    return h;
  }
};

// The process-wide measurer of layout code: sizes only, so any thread may use it.
struct TextMeasurer {
  std::mutex lock;
  uint64_t revision = 0;
  std::unordered_map<MeasureKey, Size, MeasureKeyHasher> sizes;
  std::deque<MeasureKey> queue;
};

TextMeasurer& Measurer() {
  static TextMeasurer* measurer = new TextMeasurer;  // used until exit, never torn down early
  return *measurer;
}

}  // namespace

Size MeasureTextCached(std::u16string_view text, float size, bool bold, float maxWidth,
                       TextKind kind, bool translate, bool italic) {
  if (text.empty()) return {0, 0};
  TextMeasurer& m = Measurer();
  size = UsableTextSize(size, kind);
  if (!(maxWidth >= 1)) maxWidth = 1;
  if (maxWidth > kUnbounded) maxWidth = kUnbounded;
  std::u16string drawn = translate ? platform::Translate(text) : std::u16string(text);
  MeasureKey key{std::move(drawn), Tenths(size), bold, kind, italic, Tenths(maxWidth)};
  const uint64_t revision = StyleRevision();
  {
    std::lock_guard guard(m.lock);
    if (m.revision != revision) {
      m.sizes.clear();
      m.queue.clear();
      m.revision = revision;
    }
    if (auto it = m.sizes.find(key); it != m.sizes.end()) return it->second;
  }
  const FontChoice choice = ChooseFont(kind);
  PangoFontDescription* font = MakeFont(choice, size, bold, italic);
  const Utf8Text utf8 = ToUtf8Mapped(key.text);
  PangoLayout* layout = NewLayout(choice, font, false, utf8.bytes);
  pango_font_description_free(font);
  if (!layout) return {0, 0};
  if (maxWidth < 100000) SetWrapWidth(layout, maxWidth);
  const Size measured = LogicalSize(layout);
  g_object_unref(layout);
  std::lock_guard guard(m.lock);
  if (m.revision != revision) return measured;
  if (m.sizes.size() >= kCacheCapacity && !m.queue.empty()) {
    m.sizes.erase(m.queue.front());
    m.queue.pop_front();
  }
  if (m.sizes.emplace(key, measured).second) m.queue.push_back(std::move(key));
  return measured;
}

float MeasureLineHeight(float size, bool bold, TextKind kind, bool italic) {
  return MeasureTextCached(u"Mg", size, bold, kUnbounded, kind, true, italic).height;
}

}  // namespace crl::ui
