#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rhv::media {

// One rasterised picture: premultiplied BGRA rows top to bottom without padding. Usable exactly
// when it has pixels and a positive size.
struct RasterFrame {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // empty on failure
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;  // always width × 4
  std::string error;
  std::vector<std::string> unsupportedFeatures;

  bool Usable() const { return pixels != nullptr && width > 0 && height > 0; }
};

}  // namespace rhv::media
