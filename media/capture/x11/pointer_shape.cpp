#include "media/capture/x11/pointer_shape.h"

#include <algorithm>

namespace rhv::media::capture {

bool PointerShape::Usable() const {
  if (width <= 0 || height <= 0 || bytes.empty() || pitch <= 0) return false;
  const std::int64_t rows = kind == Monochrome ? std::int64_t{height} * 2 : height;
  if (static_cast<std::int64_t>(bytes.size()) < std::int64_t{pitch} * rows) return false;
  return kind == Monochrome ? pitch >= (width + 7) / 8 : pitch >= width * 4;
}

PointerShape PointerFromPremultipliedArgb(const std::uint32_t* pixels, std::int32_t width,
                                          std::int32_t height, std::int32_t hotX,
                                          std::int32_t hotY) {
  PointerShape shape;
  if (pixels == nullptr || width <= 0 || height <= 0) return shape;
  shape.kind = PointerShape::Color;
  shape.width = width;
  shape.height = height;
  shape.pitch = width * 4;
  shape.hotX = hotX;
  shape.hotY = hotY;
  shape.bytes.resize(static_cast<std::size_t>(shape.pitch) * height);
  for (std::int32_t i = 0; i < width * height; ++i) {
    const std::uint32_t argb = pixels[i];
    const std::uint32_t alpha = argb >> 24;
    std::uint8_t* out = shape.bytes.data() + static_cast<std::size_t>(i) * 4;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t value = (argb >> (8 * c)) & 0xFF;
      out[c] = static_cast<std::uint8_t>(alpha == 0 ? 0 : std::min(255u, (value * 255 + alpha / 2) / alpha));
    }
    out[3] = static_cast<std::uint8_t>(alpha);
  }
  return shape;
}

void DrawPointer(CaptureFrame& frame, const PointerShape& shape, std::int32_t x, std::int32_t y) {
  if (frame.bytes.empty() || frame.width <= 0 || frame.height <= 0 ||
      frame.stride < frame.width * 4 || !shape.Usable()) {
    return;
  }
  const std::int32_t left = x - shape.hotX;
  const std::int32_t top = y - shape.hotY;
  for (std::int32_t row = 0; row < shape.height; ++row) {
    const std::int32_t fy = top + row;
    if (fy < 0 || fy >= frame.height) continue;
    for (std::int32_t column = 0; column < shape.width; ++column) {
      const std::int32_t fx = left + column;
      if (fx < 0 || fx >= frame.width) continue;
      std::uint8_t* pixel = frame.bytes.data() + static_cast<std::size_t>(fy) * frame.stride +
                            static_cast<std::size_t>(fx) * 4;
      if (shape.kind == PointerShape::Monochrome) {
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (column % 8));
        const bool andBit =
            (shape.bytes[static_cast<std::size_t>(row) * shape.pitch + column / 8] & bit) != 0;
        const bool xorBit = (shape.bytes[static_cast<std::size_t>(row + shape.height) * shape.pitch +
                                         column / 8] &
                             bit) != 0;
        for (int c = 0; c < 3; ++c) {
          if (andBit) {
            if (xorBit) pixel[c] = static_cast<std::uint8_t>(~pixel[c]);
          } else {
            pixel[c] = xorBit ? 255 : 0;
          }
        }
        continue;
      }
      const std::uint8_t* source =
          shape.bytes.data() + static_cast<std::size_t>(row) * shape.pitch + column * 4;
      if (shape.kind == PointerShape::MaskedColor) {
        for (int c = 0; c < 3; ++c) {
          pixel[c] = source[3] != 0 ? static_cast<std::uint8_t>(pixel[c] ^ source[c]) : source[c];
        }
        continue;
      }
      const std::uint32_t alpha = source[3];
      if (alpha == 0) continue;
      for (int c = 0; c < 3; ++c) {
        pixel[c] = alpha == 255 ? source[c]
                                : static_cast<std::uint8_t>((source[c] * alpha +
                                                             pixel[c] * (255 - alpha) + 127) /
                                                            255);
      }
    }
  }
}

}  // namespace rhv::media::capture
