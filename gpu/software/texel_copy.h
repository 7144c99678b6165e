#pragma once

#include <cstdint>

#include "gpu/software/pipeline.h"

namespace crl::gpu::soft {

// A pixel kernel that shows the texels of the view in texture slot 0 (its most detailed level,
// first array slice) at the target's own pixels, as LoadRow reads them: a layer the size of its
// target, laid on it texel for texel. Pixels the view does not reach are transparent black.
const PixelKernel& TexelCopyKernel();

// Row y's pixels [x0, x1) of a pass drawn with TexelCopyKernel and the premultiplied "over"
// blend, blended straight from the view's bytes into an 8-bit target of the view's format: the
// bits of shading the texels as floats and blending them, without either. False, touching
// nothing, for any other view or target format.
bool OverTexelCopyInBytes(const StageBindings& bindings, Resource& target,
                          std::uint32_t subresource, Format format, std::int32_t y,
                          std::int32_t x0, std::int32_t x1);

}  // namespace crl::gpu::soft
