#include "gpu/software/formats.h"

namespace crl::gpu::soft {

std::uint32_t BytesPerTexel(Format format) {
  switch (format) {
    case Format::R32G32B32A32Float:
      return 16;
    case Format::R16G16B16A16Float:
    case Format::R16G16B16A16Unorm:
      return 8;
    case Format::R10G10B10A2Unorm:
    case Format::R8G8B8A8Unorm:
    case Format::R8G8B8A8UnormSrgb:
    case Format::R16G16Float:
    case Format::R16G16Unorm:
    case Format::D32Float:
    case Format::R32Float:
    case Format::R32Uint:
    case Format::D24UnormS8Uint:
    case Format::B8G8R8A8Unorm:
    case Format::B8G8R8A8UnormSrgb:
      return 4;
    case Format::R8G8Unorm:
    case Format::R16Float:
    case Format::R16Unorm:
    case Format::R16Uint:
      return 2;
    case Format::R8Unorm:
      return 1;
    case Format::Unknown:
    case Format::Nv12:
    case Format::P010:
      return 0;
  }
  return 0;
}

bool IsStorableFormat(Format format) {
  return BytesPerTexel(format) != 0;
}

bool IsSrgbFormat(Format format) {
  return format == Format::R8G8B8A8UnormSrgb || format == Format::B8G8R8A8UnormSrgb;
}

bool IsDepthFormat(Format format) {
  return format == Format::D32Float || format == Format::D24UnormS8Uint;
}

}  // namespace crl::gpu::soft
