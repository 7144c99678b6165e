#pragma once

#include <cstdint>
#include <vector>

namespace crl::automation {

// Four bytes per pixel, rows packed top to bottom. An empty result has no pixels and both sizes 0.
struct ScaledImage {
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Reduces a picture to at most `maxWidth` pixels wide, keeping its aspect ratio: 2 x 2 box
// halving while it is at least twice too wide, then one bilinear resample to the exact size. The
// four bytes of a pixel are independent channels (BGRA or RGBA alike), with no premultiplication
// or gamma handling. An unusable source (no pixels, a size below 1, a stride below width x 4,
// more than 2^30 pixels) or a maximum width below 1 gives the empty result.
ScaledImage ScaleImageToWidth(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              std::int64_t stride, std::int32_t maxWidth);

}  // namespace crl::automation
