#pragma once

#include <cstdint>

#include "gpu/compositor/kernel_support.h"

namespace rhv::gfx {

// One effect's arithmetic at one pixel: the decoded input there (`in`), texture coordinates
// (u, v) and pixel (x, y) of the working area. Parameter slots are those the program renderer
// fills (see the effect block of the layer's records); percentages stay percent.
using EffectFunction = Float4 (*)(const EffectInput& input, const Float4& in, float u, float v,
                                  std::int32_t x, std::int32_t y);

// The function of an effect code: the kernels of the effect table (codes 0 to 48, bound in
// effect_kernels.cpp; null for particles, which their own pass draws), the conversion pass (100)
// and the filters' shared shader (1000, the filter chosen by effectType); null for other codes.
EffectFunction EffectFunctionFor(std::uint32_t type);

// The Look (type 8 and the output Look) at one pixel, from the Look block and the pyramid.
Float4 ApplyLook(const EffectInput& input, const Float4& in, float u, float v, std::int32_t x,
                 std::int32_t y);

}  // namespace rhv::gfx
