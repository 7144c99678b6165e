#pragma once

#include <cstdint>

namespace crl::gpu::soft {

// Pixel formats by their DXGI numbers, which the stored settings, the interop records and the
// error texts keep.
enum class Format : std::uint32_t {
  Unknown = 0,
  R32G32B32A32Float = 2,
  R16G16B16A16Float = 10,
  R16G16B16A16Unorm = 11,
  R10G10B10A2Unorm = 24,
  R8G8B8A8Unorm = 28,
  R8G8B8A8UnormSrgb = 29,
  R16G16Float = 34,
  R16G16Unorm = 35,
  D32Float = 40,
  R32Float = 41,
  R32Uint = 42,
  D24UnormS8Uint = 45,
  R8G8Unorm = 49,
  R16Float = 54,
  R16Unorm = 56,
  R16Uint = 57,
  R8Unorm = 61,
  B8G8R8A8Unorm = 87,
  B8G8R8A8UnormSrgb = 91,
  Nv12 = 103,
  P010 = 104,
};

// Bytes of one texel; 0 for Unknown and for the planar video formats, which this device stores
// in no texture.
std::uint32_t BytesPerTexel(Format format);

// Whether textures of the format can be made, sampled and drawn to here.
bool IsStorableFormat(Format format);
// Whether the format keeps sRGB-encoded values that reads decode and writes encode.
bool IsSrgbFormat(Format format);
// Depth formats can be made but not sampled or drawn as colour.
bool IsDepthFormat(Format format);

// Result codes as the system's graphics interfaces give them, kept so that error texts quote
// the same numbers.
using Hresult = std::uint32_t;
inline constexpr Hresult kOk = 0;
inline constexpr Hresult kFalse = 1;
inline constexpr Hresult kFail = 0x80004005u;
inline constexpr Hresult kInvalidArgument = 0x80070057u;
inline constexpr Hresult kOutOfMemory = 0x8007000Eu;
inline constexpr Hresult kNoInterface = 0x80004002u;
inline constexpr Hresult kNotImplemented = 0x80004001u;
inline constexpr Hresult kDxgiNotFound = 0x887A0002u;
inline constexpr Hresult kDxgiUnsupported = 0x887A0004u;
inline constexpr Hresult kDxgiDeviceRemoved = 0x887A0005u;
inline constexpr Hresult kDxgiWasStillDrawing = 0x887A000Au;
inline constexpr Hresult kDxgiWaitTimeout = 0x887A0027u;
inline constexpr Hresult kDxgiStatusOccluded = 0x087A0001u;

inline bool Succeeded(Hresult result) {
  return (result & 0x80000000u) == 0;
}
inline bool Failed(Hresult result) {
  return !Succeeded(result);
}

}  // namespace crl::gpu::soft
