// Any bytes parse into a picture whose paths hold a start point and whole cubics, and that
// picture draws, whole and in two bands, without fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/svg/svg_parser.h"
#include "graphics/svg/svg_rasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const auto picture = rhv::media::ParseSvgPicture(text.data(), "px", 96.0f);
  if (picture == nullptr) std::abort();
  for (const rhv::media::SvgShape& shape : picture->shapes) {
    for (const rhv::media::SvgPath& path : shape.paths) {
      if (path.PointCount() % 3 != 1) std::abort();
    }
  }

  constexpr std::int32_t kSide = 40;
  const float scale = picture->width > 0.0f && std::isfinite(kSide / picture->width)
                          ? kSide / picture->width
                          : 1.0f;
  std::vector<std::uint8_t> pixels(kSide * kSide * 4);
  const rhv::media::SvgRasterizerOwner rasterizer = rhv::media::CreateSvgRasterizer();
  rhv::media::RasterizeSvgPicture(*rasterizer, *picture, 0, 0, scale, pixels.data(), kSide, kSide,
                                  kSide * 4, 0);
  rhv::media::RasterizeSvgPicture(*rasterizer, *picture, 0, 0, scale, pixels.data(), kSide, 17,
                                  kSide * 4, 0);
  rhv::media::RasterizeSvgPicture(*rasterizer, *picture, 0, 0, scale,
                                  pixels.data() + 17 * kSide * 4, kSide, kSide - 17, kSide * 4,
                                  17);
  return 0;
}
