// Any bytes parse into a picture whose paths all hold a start point and whole cubics.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/svg/svg_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const auto picture = rhv::media::ParseSvgPicture(text.data(), "px", 96.0f);
  if (picture == nullptr) std::abort();
  for (const rhv::media::SvgShape& shape : picture->shapes) {
    for (const rhv::media::SvgPath& path : shape.paths) {
      if (path.PointCount() % 3 != 1) std::abort();
    }
  }
  return 0;
}
