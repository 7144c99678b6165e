#include "ui/icons/icon_cache.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace crl::ui {
namespace {

constexpr size_t kMaxDocuments = 512;

std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

bool IsColourPaint(std::string value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    value.pop_back();
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.erase(0, 1);
  if (value.empty() || value == "none" || value == "inherit" || value == "currentColor" ||
      value.starts_with("url(")) {
    return false;
  }
  return true;
}

// The opening tag of the root element: from "<svg" to its closing ">".
std::pair<size_t, size_t> RootTag(const std::string& svg) {
  const size_t start = svg.find("<svg");
  if (start == std::string::npos) return {std::string::npos, std::string::npos};
  const size_t end = svg.find('>', start);
  return {start, end};
}

}  // namespace

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t SkipSpaces(std::string_view s, size_t i) {
  while (i < s.size() && IsSpace(s[i]))
    ++i;
  return i;
}

// An attribute `name="value"` starting at `at` (just after the name): the value's range, or
// nothing when no quoted value follows.
std::optional<std::pair<size_t, size_t>> QuotedValue(std::string_view s, size_t at) {
  size_t i = SkipSpaces(s, at);
  if (i >= s.size() || s[i] != '=') return std::nullopt;
  i = SkipSpaces(s, i + 1);
  if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return std::nullopt;
  const size_t close = s.find(s[i], i + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::pair{i + 1, close};
}

// Where an attribute of this name starts inside a tag (after white space), or npos.
size_t FindAttribute(std::string_view tag, std::string_view name) {
  for (size_t i = tag.find(name); i != std::string_view::npos; i = tag.find(name, i + 1)) {
    if (i > 0 && IsSpace(tag[i - 1]) && QuotedValue(tag, i + name.size())) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<Size> ReadSvgViewBoxSize(std::string_view svg) {
  const size_t at = FindAttribute(svg, "viewBox");
  if (at == std::string_view::npos) return std::nullopt;
  const auto range = QuotedValue(svg, at + 7);
  std::string value(svg.substr(range->first, range->second - range->first));
  for (char& c : value) {
    if (c == ',') c = ' ';
  }
  float v[4];
  const char* p = value.c_str();
  for (float& f : v) {
    char* end = nullptr;
    f = std::strtof(p, &end);
    if (end == p) return std::nullopt;
    p = end;
  }
  if (!(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
  return Size{v[2], v[3]};
}

std::string PrepareIconSvg(std::string_view source, Size viewBox) {
  // Colours of fills and strokes become the current colour, as attributes and in styles.
  std::string svg;
  svg.reserve(source.size() + 64);
  size_t i = 0;
  while (i < source.size()) {
    size_t nameLength = 0;
    if (source.compare(i, 4, "fill") == 0) nameLength = 4;
    if (source.compare(i, 6, "stroke") == 0) nameLength = 6;
    const bool boundary = i > 0 && (IsSpace(source[i - 1]) || source[i - 1] == ';' ||
                                    source[i - 1] == '"' || source[i - 1] == '\'');
    if (!nameLength || !boundary) {
      svg.push_back(source[i++]);
      continue;
    }
    size_t j = SkipSpaces(source, i + nameLength);
    size_t valueStart = 0, valueEnd = 0;
    if (auto quoted = QuotedValue(source, i + nameLength)) {
      valueStart = quoted->first;
      valueEnd = quoted->second;
    } else if (j < source.size() && source[j] == ':') {
      valueStart = SkipSpaces(source, j + 1);
      valueEnd = source.find_first_of(";\"'", valueStart);
      if (valueEnd == std::string_view::npos) valueEnd = source.size();
    } else {
      svg.push_back(source[i++]);
      continue;
    }
    svg.append(source.substr(i, valueStart - i));
    const std::string value(source.substr(valueStart, valueEnd - valueStart));
    svg += IsColourPaint(value) ? "currentColor" : value;
    i = valueEnd;
  }

  auto [start, end] = RootTag(svg);
  if (start == std::string::npos || end == std::string::npos) return svg;
  if (viewBox.width > 0 && viewBox.height > 0) {
    std::string tag = svg.substr(start, end - start);
    if (!tag.empty() && tag.back() == '/') tag.pop_back();
    for (std::string_view name : {"width", "height"}) {
      const size_t at = FindAttribute(tag, name);
      if (at == std::string::npos) continue;
      const auto range = QuotedValue(tag, at + name.size());
      tag.erase(at - 1, range->second + 1 - (at - 1));
    }
    if (FindAttribute(tag, "fill") == std::string::npos) tag += " fill=\"currentColor\"";
    tag += " width=\"" + Number(viewBox.width) + "\" height=\"" + Number(viewBox.height) + "\"";
    if (svg[end - 1] == '/') tag += '/';
    svg.replace(start, end - start, tag);
  }
  return svg;
}

IconCache::~IconCache() {
  Clear();
}

void IconCache::Release(Document& d) {
  for (Slot& s : d.slots) {
    if (s.recording) cairo_surface_destroy(s.recording);
    if (s.raster) cairo_surface_destroy(s.raster);
    s = Slot{};
  }
  if (d.handle) g_object_unref(d.handle);
  d.handle = nullptr;
}

void IconCache::Clear() {
  for (auto& [key, d] : documents_)
    Release(d);
  documents_.clear();
}

bool IconCache::Draw(cairo_t* cr, std::string_view svgTemplate, const Rect& rect,
                     const Color& color, float opacity) {
  if (!cr || svgTemplate.empty() || !(rect.width > 0) || !(rect.height > 0)) return false;
  auto it = documents_.find(svgTemplate.data());
  if (it == documents_.end()) {
    const Size viewBox = ReadSvgViewBoxSize(svgTemplate).value_or(Size{24, 24});
    const std::string prepared = PrepareIconSvg(svgTemplate, viewBox);
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(prepared.data()),
                                                   prepared.size(), &error);
    if (error) g_error_free(error);
    if (!handle) return false;
    ++parsed_;
    if (documents_.size() >= kMaxDocuments) {
      auto oldest = documents_.begin();
      for (auto d = documents_.begin(); d != documents_.end(); ++d) {
        if (d->second.tick < oldest->second.tick) oldest = d;
      }
      Release(oldest->second);
      documents_.erase(oldest);
    }
    Document d;
    d.handle = handle;
    d.viewBox = viewBox;
    it = documents_.emplace(svgTemplate.data(), d).first;
  }
  Document& d = it->second;
  d.tick = ++tick_;
  const float m = opacity * color.a;
  Slot* slot = nullptr;
  for (Slot& s : d.slots) {
    if (s.recording && s.r == color.r && s.g == color.g && s.b == color.b && s.opacity == m) {
      slot = &s;
    }
  }
  if (!slot) {
    char css[160];
    std::snprintf(css, sizeof css, "svg { color: rgb(%.4f%%, %.4f%%, %.4f%%); }",
                  static_cast<double>(color.r) * 100, static_cast<double>(color.g) * 100,
                  static_cast<double>(color.b) * 100);
    rsvg_handle_set_stylesheet(d.handle, reinterpret_cast<const guint8*>(css), strlen(css),
                               nullptr);
    cairo_rectangle_t extents{0, 0, d.viewBox.width, d.viewBox.height};
    cairo_surface_t* recording =
        cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t* rc = cairo_create(recording);
    RsvgRectangle viewport{0, 0, d.viewBox.width, d.viewBox.height};
    const gboolean ok = rsvg_handle_render_document(d.handle, rc, &viewport, nullptr);
    cairo_destroy(rc);
    if (!ok) {
      cairo_surface_destroy(recording);
      return false;
    }
    ++recordings_;
    slot = &d.slots[0];
    for (Slot& s : d.slots) {
      if (s.tick < slot->tick) slot = &s;
    }
    if (slot->recording) cairo_surface_destroy(slot->recording);
    if (slot->raster) cairo_surface_destroy(slot->raster);
    *slot = Slot{color.r, color.g, color.b, m, 0, recording, nullptr, 0, 0};
  }
  slot->tick = tick_;
  const float s = std::min(rect.height / d.viewBox.height, rect.width / d.viewBox.width);
  const double ux = (rect.width - s * d.viewBox.width) / 2 + rect.x;
  const double uy = (rect.height - s * d.viewBox.height) / 2 + rect.y;
  cairo_matrix_t m0;
  cairo_get_matrix(cr, &m0);
  if (m0.xy == 0 && m0.yx == 0 && m0.xx > 0 && m0.yy > 0) {
    // Axis-aligned: blit a picture rasterised once at this device size, on whole pixels.
    const double w = s * d.viewBox.width * m0.xx, h = s * d.viewBox.height * m0.yy;
    if (w >= 1 && h >= 1 && w <= 4096 && h <= 4096) {
      if (!slot->raster || slot->rasterWidth != w || slot->rasterHeight != h) {
        if (slot->raster) cairo_surface_destroy(slot->raster);
        slot->raster = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
        cairo_t* rc = cairo_create(slot->raster);
        cairo_scale(rc, w / d.viewBox.width, h / d.viewBox.height);
        cairo_set_source_surface(rc, slot->recording, 0, 0);
        cairo_paint(rc);
        cairo_destroy(rc);
        slot->rasterWidth = w;
        slot->rasterHeight = h;
      }
      double dx = ux, dy = uy;
      cairo_user_to_device(cr, &dx, &dy);
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, slot->raster, std::round(dx), std::round(dy));
      if (m >= 1) {
        cairo_paint(cr);
      } else {
        cairo_paint_with_alpha(cr, m);
      }
      cairo_restore(cr);
      return true;
    }
  }
  cairo_save(cr);
  cairo_translate(cr, ux, uy);
  cairo_scale(cr, s, s);
  cairo_set_source_surface(cr, slot->recording, 0, 0);
  cairo_paint_with_alpha(cr, m);
  cairo_restore(cr);
  return true;
}

}  // namespace crl::ui
