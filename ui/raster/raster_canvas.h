#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

// Packs four channels given as 0..255 floats into 0xAARRGGBB: each channel is clamped to 0..255
// (a channel that is not a number counts as 0) and rounded half up.
uint32_t PackArgb(float red, float green, float blue, float alpha);

// A small software rasteriser for shapes that must be blurred before they are shown. It covers a
// source rectangle with width x height pixels (0xAARRGGBB, row-major from the top, opaque black
// at first) and fills shapes given in source coordinates with anti-aliased edges: three sample
// lines per pixel row and exact fractional coverage along each line. There is no clip, transform
// or path: only the four fills the ornaments use.
class RasterCanvas {
 public:
  // Widths and heights below 2 become 1. A source extent of 0 or less maps one source unit to one
  // pixel on that axis.
  RasterCanvas(int32_t width, int32_t height, const Rect& source);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  // Moves the pixels out; the canvas is left without pixels and draws nothing afterwards.
  std::vector<uint32_t> TakePixels();

  void FillRect(const Rect& rect, const Color& color);
  void FillRoundedRect(const Rect& rect, float radius, const Color& color);
  void FillCircle(Point centre, float radius, const Color& color);
  // Fills the horizontal hull of the polygon on every sample line, which is exact for convex
  // polygons; fewer than 3 points draw nothing.
  void FillPolygon(const Point* points, size_t count, const Color& color);

 private:
  float MapX(float x) const { return (x - originX_) * scaleX_; }
  float MapY(float y) const { return (y - originY_) * scaleY_; }

  // Walks the rows that [top, bottom) touches; `span` answers false or the span [a, b) of the
  // shape on a sample line.
  template <typename SpanOf>
  void Scan(float top, float bottom, const Color& color, SpanOf span);
  void AddSpan(float a, float b, float weight);
  void CompositeRow(int32_t row, int32_t first, int32_t last, const Color& color);

  int32_t width_ = 1;
  int32_t height_ = 1;
  float originX_ = 0;
  float originY_ = 0;
  float scaleX_ = 1;
  float scaleY_ = 1;
  std::vector<uint32_t> pixels_;
  // Coverage accumulated for the row being filled; every cell is back at 0 after the row is
  // composited.
  std::vector<float> coverage_;
};

// Blurs 0xAARRGGBB pixels in place with three rounds of horizontal and vertical box filtering,
// close to a Gaussian of the given radius in pixels. Positions outside the buffer repeat the
// nearest edge pixel, so a buffer of one colour stays unchanged. Nothing happens for a radius of
// 0.35 or less, a non-positive size or a vector shorter than width x height.
void BlurPixels(std::vector<uint32_t>& pixels, int32_t width, int32_t height, float radius);

}  // namespace crl::ui
