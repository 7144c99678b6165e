#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "gpu/software/device.h"
#include "media/analyses/converter/video_processor.h"

namespace rhv::media {

// A hardware decoder's picture array as this platform's software device holds it: one texture
// of R8 (NV12) or R16 (P010) texels whose rows are, per array slice, the luma rows followed by
// the interleaved chroma rows at half height, as NV12 and P010 surfaces lie in memory. The
// texture is as wide as the pictures and 3 / 2 as tall (heights rounded up to even), so its
// luma height is two thirds of its height. A decoded frame names the texture and its slice.
std::shared_ptr<crl::gpu::soft::Resource> CreateDecoderSurface(crl::gpu::soft::Device& device,
                                                               std::int32_t width,
                                                               std::int32_t height,
                                                               std::uint32_t arraySize,
                                                               bool tenBit);

// The luma rows of a decoder surface texture; 0 when the texture is not one.
std::int32_t DecoderSurfaceLumaHeight(const crl::gpu::soft::Resource& texture);

// The planes of one slice, for a picture of the given size; nothing when the texture is not a
// decoder surface, the slice is outside it or the picture does not fit.
std::optional<YuvPlanes> DecoderSurfacePlanes(const crl::gpu::soft::Resource& texture,
                                              std::uint32_t slice, std::int32_t width,
                                              std::int32_t height);

}  // namespace rhv::media
