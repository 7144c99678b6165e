#include "graphics/shape_raster/shape_rasterizer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace rhv::gfx {
namespace {

using CairoPattern = std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)>;

double ClampAlpha(float alpha) {
  return std::clamp(static_cast<double>(alpha), 0.0, 1.0);
}

// The paint as a Cairo source; null when it shows nothing (none, or its own colour without
// alpha, gradients included).
CairoPattern MakeBrush(const ShapePaint& paint, double halfWidth, double halfHeight) {
  CairoPattern none(nullptr, cairo_pattern_destroy);
  if (paint.kind == 0 || !(paint.color[3] > 0.0f)) return none;
  const auto& c = paint.color;
  if (paint.kind == 1) {
    return CairoPattern(cairo_pattern_create_rgba(c[0], c[1], c[2], ClampAlpha(c[3])),
                        cairo_pattern_destroy);
  }
  const double w = std::max(2.0 * halfWidth, 1.0), h = std::max(2.0 * halfHeight, 1.0);
  const auto point = [&](const ShapePoint& p) {
    return ShapePoint{p.first * w - halfWidth, p.second * h - halfHeight};
  };
  const ShapePoint start = point(paint.start), end = point(paint.end);
  cairo_pattern_t* pattern = nullptr;
  if (paint.kind == 3) {
    const double radius =
        std::max(std::hypot(end.first - start.first, end.second - start.second), 0.001);
    pattern = cairo_pattern_create_radial(start.first, start.second, 0.0, start.first,
                                          start.second, radius);
  } else {
    pattern = cairo_pattern_create_linear(start.first, start.second, end.first, end.second);
  }
  if (paint.stopOffsets.empty()) {
    cairo_pattern_add_color_stop_rgba(pattern, 0.0, c[0], c[1], c[2], ClampAlpha(c[3]));
    cairo_pattern_add_color_stop_rgba(pattern, 1.0, c[0], c[1], c[2], ClampAlpha(c[3]));
  }
  for (std::size_t i = 0; i < paint.stopOffsets.size(); ++i) {
    // Fewer colours than offsets take the paint's own colour.
    const ShapeColor& stop = i < paint.stopColors.size() ? paint.stopColors[i] : paint.color;
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(paint.stopOffsets[i], 0.0, 1.0),
                                      stop[0], stop[1], stop[2], ClampAlpha(stop[3]));
  }
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pattern);
    return none;
  }
  return CairoPattern(pattern, cairo_pattern_destroy);
}

cairo_line_cap_t Cap(std::int32_t cap) {
  return cap == 1 ? CAIRO_LINE_CAP_ROUND : cap == 2 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t Join(std::int32_t join) {
  return join == 1 ? CAIRO_LINE_JOIN_ROUND : join == 2 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
}

void RoundedRectanglePath(cairo_t* cr, double w, double h, double radius) {
  const double r = std::clamp(radius, 0.0, std::min(w, h));
  if (r <= 0.0) {
    cairo_rectangle(cr, -w, -h, 2 * w, 2 * h);
    return;
  }
  const double quarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, -h + r, r, -quarter, 0);
  cairo_arc(cr, w - r, h - r, r, 0, quarter);
  cairo_arc(cr, -w + r, h - r, r, quarter, 2 * quarter);
  cairo_arc(cr, -w + r, -h + r, r, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, double w, double h) {
  cairo_save(cr);
  cairo_scale(cr, std::max(w, 1e-12), std::max(h, 1e-12));
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// The outline of the record's own kind; false when there is nothing to draw.
bool OutlinePath(cairo_t* cr, const ShapeRasterRecord& record) {
  cairo_new_path(cr);
  if (record.kind == 2) {
    RoundedRectanglePath(cr, record.halfWidth, record.halfHeight, record.cornerRadius);
  } else if (record.kind == 3) {
    EllipsePath(cr, record.halfWidth, record.halfHeight);
  } else if (record.kind == 4 && record.points.size() >= 2) {
    cairo_move_to(cr, record.points[0].first, record.points[0].second);
    for (std::size_t i = 1; i < record.points.size(); ++i)
      cairo_line_to(cr, record.points[i].first, record.points[i].second);
    if (record.closed) cairo_close_path(cr);
  } else {
    return false;
  }
  return true;
}

void SetStrokeStyle(cairo_t* cr, const ShapeRasterRecord& record, bool styled) {
  cairo_set_line_width(cr, record.strokeWidth);
  // A rectangle or an ellipse keeps the default style: flat caps, miter joins.
  cairo_set_line_cap(cr, styled ? Cap(record.cap) : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, styled ? Join(record.join) : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, styled ? std::max(record.miterLimit, 1.0) : 10.0);
}

void DashPath(cairo_t* cr, const ShapeRasterRecord& record) {
  cairo_new_path(cr);
  for (const DashPiece& piece : record.dashPieces) {
    if (piece.points.size() < 2) continue;
    cairo_move_to(cr, piece.points[0].first, piece.points[0].second);
    ShapePoint last = piece.points[0];
    bool lined = false;
    for (std::size_t i = 1; i < piece.points.size(); ++i) {
      const ShapePoint& p = piece.points[i];
      if (static_cast<float>(p.first) == static_cast<float>(last.first) &&
          static_cast<float>(p.second) == static_cast<float>(last.second)) {
        continue;
      }
      cairo_line_to(cr, p.first, p.second);
      last = p;
      lined = true;
    }
    // A dash of no length still marks a dot with round and square caps. Cairo caps a segment
    // of no length only when round, so the dot gets a step along the piece's own direction a
    // hundredth of a pixel long: enough for square caps, too short to see.
    if (!lined && record.cap != 2) {
      cairo_line_to(cr, piece.points[0].first, piece.points[0].second);
    } else if (!lined) {
      ShapePoint direction = piece.direction;
      if (direction.first == 0.0 && direction.second == 0.0) direction = {1.0, 0.0};
      const double scale = std::hypot(record.transform[0], record.transform[1]);
      const double step = 0.01 / std::max(scale, 1e-9);
      cairo_line_to(cr, piece.points[0].first + direction.first * step,
                    piece.points[0].second + direction.second * step);
    }
    if (piece.closed) cairo_close_path(cr);
  }
}

}  // namespace

ShapeRasterRecord ToShapeRasterRecord(const GraphicShapeKey& key) {
  ShapeRasterRecord record;
  record.kind = key.kind;
  record.transform = key.transform;
  record.transform[4] -= key.rasterX;
  record.transform[5] -= key.rasterY;
  record.width = key.rasterWidth;
  record.height = key.rasterHeight;
  record.halfWidth = key.halfWidth;
  record.halfHeight = key.halfHeight;
  record.cornerRadius = key.cornerRadius;
  record.strokeWidth = key.strokeWidth;
  record.miterLimit = key.miterLimit;
  record.join = key.join;
  record.cap = key.cap;
  record.closed = key.closed;
  record.nonzeroFill = key.nonzeroFill;
  record.points = key.points;
  record.dashed = key.dashed;
  record.dashPieces = key.dashPieces;
  record.fill = key.fill;
  record.stroke = key.stroke;
  return record;
}

std::unique_ptr<ShapeRasterizer> CreateShapeRasterizer() {
  return std::make_unique<ShapeRasterizer>();
}

void SetShapeRasterizerDevice(ShapeRasterizer& rasterizer,
                              std::shared_ptr<crl::ui::GraphicsDevice> device) {
  if (rasterizer.device == device) return;
  rasterizer.device = std::move(device);
}

std::vector<std::uint8_t> DrawShapePixels(const ShapeRasterRecord& record) {
  if (record.width < 1 || record.height < 1) return {};
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, record.width, record.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return {};
  }
  cairo_t* cr = cairo_create(surface);
  const auto& m = record.transform;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], m[4], m[5]);
  cairo_set_matrix(cr, &matrix);
  const CairoPattern fill = MakeBrush(record.fill, record.halfWidth, record.halfHeight);
  CairoPattern stroke(nullptr, cairo_pattern_destroy);
  if (record.strokeWidth > 0.0) stroke = MakeBrush(record.stroke, record.halfWidth, record.halfHeight);
  if (OutlinePath(cr, record)) {
    cairo_set_fill_rule(cr, record.kind == 4 && record.nonzeroFill ? CAIRO_FILL_RULE_WINDING
                                                                    : CAIRO_FILL_RULE_EVEN_ODD);
    if (fill) {
      cairo_set_source(cr, fill.get());
      cairo_fill_preserve(cr);
    }
    if (stroke && !record.dashed) {
      SetStrokeStyle(cr, record, record.kind == 4);
      cairo_set_source(cr, stroke.get());
      cairo_stroke_preserve(cr);
    }
  }
  if (stroke && record.dashed && !record.dashPieces.empty()) {
    DashPath(cr, record);
    SetStrokeStyle(cr, record, true);
    cairo_set_source(cr, stroke.get());
    cairo_stroke(cr);
  }
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<std::uint8_t> pixels;
  if (drawn) {
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const std::size_t row = static_cast<std::size_t>(record.width) * 4;
    pixels.resize(row * static_cast<std::size_t>(record.height));
    for (std::int32_t y = 0; y < record.height; ++y)
      std::memcpy(pixels.data() + row * y, data + static_cast<std::size_t>(stride) * y, row);
  }
  cairo_surface_destroy(surface);
  return pixels;
}

ShapeSurface RasterizeShape(ShapeRasterizer& rasterizer, const ShapeRasterRecord& record) {
  ShapeSurface surface;
  if (record.width < 1 || record.height < 1 || !rasterizer.device) return surface;
  const std::vector<std::uint8_t> pixels = DrawShapePixels(record);
  if (pixels.empty()) return surface;
  std::shared_ptr<crl::ui::GraphicsTexture> texture;
  {
    crl::ui::GraphicsDeviceLock lock(*rasterizer.device);
    texture = rasterizer.device->UploadBgraTexture(pixels.data(), record.width, record.height);
  }
  if (!texture) return surface;
  surface.texture = texture->texture.get();
  surface.lifetime = texture;
  surface.width = record.width;
  surface.height = record.height;
  surface.ok = true;
  return surface;
}

}  // namespace rhv::gfx
