#pragma once

#include <cstdint>
#include <vector>

#include "media/capture/frames/capture_frame.h"

namespace rhv::media::capture {

// The mouse pointer's picture as the recording draws it.
struct PointerShape {
  enum Kind : std::int32_t {
    Color = 0,        // BGRA, un-premultiplied alpha
    Monochrome = 1,   // an AND mask then an XOR mask, one bit a pixel, `height` rows each
    MaskedColor = 2,  // BGRX whose fourth byte, when not zero, XORs instead of replacing
  };
  Kind kind = Color;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pitch = 0;  // bytes a row
  std::int32_t hotX = 0;
  std::int32_t hotY = 0;
  std::vector<std::uint8_t> bytes;

  bool Usable() const;
};

// XFixes hands the pointer as premultiplied ARGB words.
PointerShape PointerFromPremultipliedArgb(const std::uint32_t* pixels, std::int32_t width,
                                          std::int32_t height, std::int32_t hotX,
                                          std::int32_t hotY);

// Draws the pointer, its hot spot at (x, y) of the frame, into a BGRA frame: only blue, green
// and red change, pixels outside the frame are skipped.
void DrawPointer(CaptureFrame& frame, const PointerShape& shape, std::int32_t x, std::int32_t y);

}  // namespace rhv::media::capture
