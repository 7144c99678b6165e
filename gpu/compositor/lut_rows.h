#pragma once

#include <cstdint>
#include <vector>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/shader_blocks.h"
#include "gpu/software/pipeline.h"

namespace rhv::gfx {

// The output LUT over a row of premultiplied working light, in place: each pixel with alpha
// above 0 is un-premultiplied, encoded to sRGB, looked up in the table (domain and size from the
// block) and brought back to linear light, premultiplied again; the others keep their value. For
// a pass whose target is a half-float surface (see PremultipliedFromSrgbRow). The coordinates
// are computed eight pixels at a time where the row kernels use x86-64-v3, with the plain
// version's bits.
void LutRow(const LutConstants& lut, const crl::gpu::soft::ShaderResourceView& table,
            std::uint32_t count, Float4* row);

}  // namespace rhv::gfx
