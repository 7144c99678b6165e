#pragma once

#include <cstdint>

#include "gpu/compositor/color_math.h"

namespace rhv::gfx {

// Premultiplied({SrgbToLinear(r[i]), SrgbToLinear(g[i]), SrgbToLinear(b[i])}, a[i]) for each
// of `count` pixels, for passes whose target is a half-float surface. The plain version gives
// those floats; the x86-64-v3 version (used where the row kernels use that level) reads eight
// pixels at a time and estimates the power from tables of half floats, falling back to powf for any
// value whose rounding to a half float that evaluation could not settle, so that every value
// it gives rounds to the same half float as the plain one.
void PremultipliedFromSrgbRow(const float* r, const float* g, const float* b, const float* a,
                              std::uint32_t count, Float4* out);
void PremultipliedFromSrgbRowPlain(const float* r, const float* g, const float* b, const float* a,
                                   std::uint32_t count, Float4* out);

}  // namespace rhv::gfx
