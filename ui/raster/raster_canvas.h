#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

// 0xAARRGGBB from channels 0..255 (clamped, rounded half up).
uint32_t PackArgb(float red, float green, float blue, float alpha);

// A small software rasteriser: anti-aliased fills (three sample lines per pixel row, exact
// coverage along each line) into 0xAARRGGBB pixels that start opaque black. Shapes are given in
// the coordinates of the source rectangle the canvas covers.
class RasterCanvas {
 public:
  RasterCanvas(int32_t width, int32_t height, const Rect& source);

  void FillRect(const Rect& rect, const Color& color);
  void FillRoundedRect(const Rect& rect, float radius, const Color& color);
  void FillCircle(Point centre, float radius, const Color& color);
  // Convex polygons only: each sample line is filled across its outermost crossings.
  void FillPolygon(const Point* points, size_t count, const Color& color);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  std::vector<uint32_t> TakePixels() { return std::move(pixels_); }

 private:
  // The shape's span [a, b) on the canvas line y, or false.
  template <typename SpanFn>
  void Scan(float top, float bottom, const Color& color, SpanFn span);
  void AddSpan(float a, float b, float weight);
  void CompositeRow(int32_t row, int32_t c0, int32_t c1, const Color& color);
  float MapX(float x) const { return (x - originX_) * scaleX_; }
  float MapY(float y) const { return (y - originY_) * scaleY_; }

  int32_t width_, height_;
  float originX_, originY_, scaleX_, scaleY_;
  std::vector<uint32_t> pixels_;
  std::vector<float> coverage_;
};

// Three rounds of box filtering (an approximate Gaussian of `radius` pixels) over 0xAARRGGBB
// pixels, in place; edges repeat their end samples.
void BlurPixels(std::vector<uint32_t>& pixels, int32_t width, int32_t height, float radius);

}  // namespace crl::ui
