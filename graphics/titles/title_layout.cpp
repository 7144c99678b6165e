#include "graphics/titles/title_layout.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>

#include "graphics/titles/title_fonts.h"
#include "platform/language/system_locale.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"
#include "ui/text/font_registry.h"
#include "ui/text/utf_mapping.h"

namespace rhv::gfx {
namespace {

// Every field that decides a layout.
struct LayoutKey {
  std::u16string text;
  std::u16string family;
  std::u16string locale;
  float fontSize = 0, tracking = 0, lineHeight = 0, layoutWidth = 0, layoutHeight = 0;
  bool bold = false, italic = false, wordWrap = false, registered = false;
  std::int32_t align = 0, verticalAlign = 0;
  std::uint64_t registryGeneration = 0, systemGeneration = 0;
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

const std::u16string& InterfaceLanguage() {
  static const std::u16string language = crl::platform::UserLanguageCode();
  return language;
}

float ResolvedBoxWidth(const TitleRenderRequest& r) {
  return r.boxWidth > 0.0f ? r.boxWidth : 0.8f * static_cast<float>(r.width);
}

enum Collection : int { kCarried = 0, kSystem = 1, kRegistered = 2 };

}  // namespace

struct TitleLayouter::Impl {
  PangoFontMap* maps[3] = {nullptr, nullptr, nullptr};
  PangoContext* contexts[3] = {nullptr, nullptr, nullptr};
  std::shared_ptr<FcConfig> registered;
  std::uint64_t registeredGeneration = 0;
  LayoutKey key;
  std::unique_ptr<TitleLayoutResult> cached;

  ~Impl() {
    for (int i = 0; i < 3; ++i)
      Drop(i);
  }

  void Drop(int i) {
    if (contexts[i]) g_object_unref(contexts[i]);
    if (maps[i]) g_object_unref(maps[i]);
    contexts[i] = nullptr;
    maps[i] = nullptr;
  }

  PangoContext* ContextFor(int collection) {
    if (collection == kRegistered && registeredGeneration != crl::ui::FontRegistryGeneration()) {
      Drop(kRegistered);
      registered = crl::ui::RegisteredFontConfig();
      registeredGeneration = crl::ui::FontRegistryGeneration();
    }
    if (contexts[collection]) return contexts[collection];
    if (collection == kSystem) {
      maps[kSystem] = pango_cairo_font_map_new();
    } else {
      FcConfig* config = collection == kCarried ? crl::ui::UiFontConfig() : registered.get();
      if (!config) return nullptr;
      maps[collection] = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
      if (!maps[collection]) return nullptr;
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(maps[collection]), config);
    }
    if (!maps[collection]) return nullptr;
    PangoContext* context = pango_font_map_create_context(maps[collection]);
    // Positions and metrics must not snap: a title measures the same at any size.
    pango_context_set_round_glyph_positions(context, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 96);
    pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
    contexts[collection] = context;
    return context;
  }
};

TitleLayoutResult::~TitleLayoutResult() {
  if (layout) g_object_unref(layout);
}

TitleLayouter::TitleLayouter() : impl_(std::make_unique<Impl>()) {}
TitleLayouter::~TitleLayouter() = default;

void TitleLayouter::Clear() {
  impl_->cached.reset();
  impl_->key = LayoutKey{};
}

std::array<float, 2> TitleLayoutOrigin(const TitleRenderRequest& r) {
  return {r.boxX + r.paddingLeft, r.boxY + r.paddingTop};
}

const TitleLayoutResult* TitleLayouter::Layout(const TitleRenderRequest& r) {
  const TitleFontResolution font = ResolveTitleFont(r.fontFamily, r.fontMediaId);
  LayoutKey key;
  key.text = r.text;
  key.family = font.family;
  key.locale = r.locale.empty() ? InterfaceLanguage() : r.locale;
  key.fontSize = std::max(r.fontSize, 1.0f);
  key.tracking = r.tracking;
  key.lineHeight = r.lineHeight;
  key.layoutWidth = std::max(ResolvedBoxWidth(r) - r.paddingLeft - r.paddingRight, 1.0f);
  key.layoutHeight = std::max(
      (r.boxHeight > 0.0f ? r.boxHeight : static_cast<float>(r.height)) - r.paddingTop -
          r.paddingBottom,
      1.0f);
  key.bold = r.bold;
  key.italic = r.italic;
  key.wordWrap = r.wordWrap;
  key.align = r.align;
  key.verticalAlign = r.verticalAlign;
  key.registered = r.fontMediaId != 0;
  key.registryGeneration = crl::ui::FontRegistryGeneration();
  key.systemGeneration = crl::ui::SystemFontGeneration();
  if (impl_->cached && impl_->key == key) return impl_->cached.get();
  Clear();

  int collection = kSystem;
  if (key.registered && crl::ui::IsRegisteredFontFamily(font.family)) {
    collection = kRegistered;
  } else if (crl::ui::IsBuiltInFontFamily(font.family)) {
    collection = kCarried;
  }
  PangoContext* context = impl_->ContextFor(collection);
  if (!context) return nullptr;
  pango_context_set_language(
      context, pango_language_from_string(crl::platform::NarrowText(key.locale).c_str()));

  auto result = std::make_unique<TitleLayoutResult>();
  const crl::ui::Utf8Text utf8 = crl::ui::ToUtf8Mapped(r.text);
  result->byteOffsets = utf8.byteOffsets;
  result->layout = pango_layout_new(context);
  PangoLayout* layout = result->layout;
  pango_layout_set_auto_dir(layout, FALSE);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, crl::platform::NarrowText(font.family).c_str());
  pango_font_description_set_weight(description, r.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, r.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(description, key.fontSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  // Tab stops every four em, as the titles were designed with.
  PangoTabArray* tabs = pango_tab_array_new_with_positions(
      1, FALSE, PANGO_TAB_LEFT, static_cast<int>(4.0f * key.fontSize * PANGO_SCALE));
  pango_layout_set_tabs(layout, tabs);
  pango_tab_array_free(tabs);
  if (std::fabs(r.tracking) > 0.001f) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes,
                           pango_attr_letter_spacing_new(static_cast<int>(r.tracking * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    result->tracking = r.tracking;
  }
  if (r.wordWrap) {
    pango_layout_set_width(layout, static_cast<int>(key.layoutWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_justify(layout, r.align == 3);
  }
  pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
  pango_layout_set_text(layout, utf8.bytes.data(), static_cast<int>(utf8.bytes.size()));

  result->layoutWidth = key.layoutWidth;
  result->layoutHeight = key.layoutHeight;
  result->resolvedBoxWidth = ResolvedBoxWidth(r);
  result->lineHeight = std::max(r.lineHeight, 0.1f) * r.fontSize;
  const int count = pango_layout_get_line_count(layout);
  result->metricsHeight = static_cast<float>(count) * result->lineHeight;
  const float spare = key.layoutHeight - result->metricsHeight;
  result->metricsTop = r.verticalAlign == 0 ? 0.0f : r.verticalAlign == 2 ? spare : spare / 2.0f;
  for (int i = 0; i < count; ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
    TitleLayoutLine placed;
    placed.byteStart = static_cast<std::uint32_t>(line->start_index);
    const std::uint32_t lineEndByte = static_cast<std::uint32_t>(line->start_index + line->length);
    placed.begin = crl::ui::Utf16IndexOfByte(utf8, placed.byteStart);
    const std::uint32_t contentEnd = crl::ui::Utf16IndexOfByte(utf8, lineEndByte);
    // The line break belongs to the line's length but not to its text.
    std::uint32_t next = i + 1 < count
                             ? crl::ui::Utf16IndexOfByte(
                                   utf8, static_cast<std::uint32_t>(
                                             pango_layout_get_line_readonly(layout, i + 1)->start_index))
                             : static_cast<std::uint32_t>(r.text.size());
    placed.end = contentEnd;
    placed.length = next - placed.begin;
    // The visible width: up to the last character that is not white space.
    std::uint32_t visibleEnd = placed.end;
    while (visibleEnd > placed.begin && crl::platform::IsWhiteSpaceUnit(r.text[visibleEnd - 1]))
      --visibleEnd;
    float visibleWidth = 0.0f;
    if (visibleEnd > placed.begin) {
      int* ranges = nullptr;
      int n = 0;
      pango_layout_line_get_x_ranges(line, static_cast<int>(placed.byteStart),
                                     static_cast<int>(utf8.byteOffsets[visibleEnd]), &ranges, &n);
      for (int k = 0; k < n; ++k)
        visibleWidth = std::max(visibleWidth, static_cast<float>(ranges[2 * k + 1]) / PANGO_SCALE);
      g_free(ranges);
      visibleWidth += result->TrackingAfter(utf8.byteOffsets[visibleEnd], lineEndByte);
    }
    if (r.align == 2) {
      placed.x = key.layoutWidth - visibleWidth;
    } else if (r.align == 0 || r.align == 3) {
      placed.x = 0.0f;
    } else {
      placed.x = (key.layoutWidth - visibleWidth) / 2.0f;
    }
    placed.top = result->metricsTop + static_cast<float>(i) * result->lineHeight;
    placed.baseline = placed.top + 0.8f * r.fontSize;
    result->lines.push_back(placed);
  }
  impl_->key = std::move(key);
  impl_->cached = std::move(result);
  return impl_->cached.get();
}

std::optional<std::array<float, 4>> TitleLayoutResult::HitTest(float originX, float originY,
                                                               std::uint32_t begin,
                                                               std::uint32_t length) const {
  if (length == 0 || begin + length >= byteOffsets.size()) return std::nullopt;
  const std::uint32_t startByte = byteOffsets[begin];
  const std::uint32_t endByte = byteOffsets[begin + length];
  float left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, static_cast<int>(i));
    const std::uint32_t lineStart = static_cast<std::uint32_t>(line->start_index);
    const std::uint32_t lineEnd = lineStart + static_cast<std::uint32_t>(line->length);
    const std::uint32_t from = std::max(startByte, lineStart), to = std::min(endByte, lineEnd);
    if (from >= to) continue;
    int* ranges = nullptr;
    int n = 0;
    pango_layout_line_get_x_ranges(line, static_cast<int>(from), static_cast<int>(to), &ranges, &n);
    // Pango gives a cluster half of the letter spacing before it and half after; a title gives
    // it all after. The glyphs themselves already stand where a title puts them.
    const float before = from > lineStart ? tracking / 2.0f : 0.0f;
    const float after = TrackingAfter(to, lineEnd);
    for (int k = 0; k < n; ++k) {
      const float x0 = originX + lines[i].x + before + static_cast<float>(ranges[2 * k]) / PANGO_SCALE;
      const float x1 =
          originX + lines[i].x + after + static_cast<float>(ranges[2 * k + 1]) / PANGO_SCALE;
      const float y0 = originY + lines[i].top, y1 = y0 + lineHeight;
      if (!any) {
        left = x0, top = y0, right = x1, bottom = y1;
        any = true;
      } else {
        left = std::min(left, x0), top = std::min(top, y0);
        right = std::max(right, x1), bottom = std::max(bottom, y1);
      }
    }
    g_free(ranges);
  }
  if (!any || !(right > left) || !(bottom > top)) return std::nullopt;
  return std::array<float, 4>{left, top, right, bottom};
}

float TitleLayoutResult::TrackingAfter(std::uint32_t endByte, std::uint32_t lineEndByte) const {
  return endByte < lineEndByte ? tracking / 2.0f : tracking;
}

float ResolvedTitleBoxHeight(const TitleRenderRequest& r, const TitleLayoutResult& layout) {
  return r.boxHeight > 0.0f ? r.boxHeight : r.paddingTop + layout.metricsHeight + r.paddingBottom;
}

TitleLayoutInfo MeasureTitleLayout(const TitleRenderRequest& r, const TitleLayoutResult& layout,
                                   const std::vector<TitleTextRange>& ranges) {
  TitleLayoutInfo info;
  const auto [ox, oy] = TitleLayoutOrigin(r);
  info.layout.box = {ox, oy, ox + layout.layoutWidth, oy + layout.layoutHeight};
  info.boxWidth = layout.resolvedBoxWidth;
  info.boxHeight = ResolvedTitleBoxHeight(r, layout);
  const auto textLength = static_cast<std::uint32_t>(r.text.size());
  if (!r.text.empty()) {
    for (const TitleLayoutLine& line : layout.lines) {
      TitleLineBox box;
      box.textStart = line.begin;
      box.textEnd = line.end;
      std::uint32_t visible = line.end;
      while (visible > line.begin && crl::platform::IsWhiteSpaceUnit(r.text[visible - 1]))
        --visible;
      const auto hit = layout.HitTest(ox, oy, line.begin, visible - line.begin);
      if (hit) {
        box.left = (*hit)[0];
        box.right = (*hit)[2];
      } else {
        const float x = r.align == 2 ? ox + layout.layoutWidth
                        : r.align == 1 ? ox + layout.layoutWidth / 2.0f
                                       : ox;
        box.left = box.right = x;
      }
      box.top = oy + line.top;
      box.bottom = box.top + layout.lineHeight;
      box.baseline = oy + line.baseline;
      info.layout.lines.push_back(box);
    }
  }
  const auto& lines = info.layout.lines;
  for (const TitleTextRange& range : ranges) {
    TitleRangeBox box;
    box.begin = range.begin;
    box.end = range.end;
    if (range.begin < range.end && range.end <= textLength) {
      std::uint32_t end = range.end;
      while (end > range.begin && crl::platform::IsWhiteSpaceUnit(r.text[end - 1]))
        --end;
      if (const auto hit = layout.HitTest(ox, oy, range.begin, end - range.begin)) {
        box.valid = true;
        box.left = (*hit)[0];
        box.top = (*hit)[1];
        box.right = (*hit)[2];
        box.bottom = (*hit)[3];
        const auto lineIndex = [&](float edge) {
          for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].bottom - 0.01f > edge) return static_cast<std::int32_t>(i);
          }
          return lines.empty() ? 0 : static_cast<std::int32_t>(lines.size() - 1);
        };
        box.firstLine = lineIndex(box.top);
        box.lastLine = lineIndex(box.bottom - 0.02f);
      }
    }
    info.ranges.push_back(box);
  }
  info.layout.UpdateBounds();
  return info;
}

}  // namespace rhv::gfx
