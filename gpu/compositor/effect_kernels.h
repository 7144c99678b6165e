#pragma once

#include <cstdint>

#include "gpu/compositor/kernel_support.h"

namespace rhv::gfx {

// One effect's arithmetic at one pixel: the decoded input there (`in`), texture coordinates
// (u, v) and pixel (x, y) of the working area. Parameter slots are those the program renderer
// fills (see the effect block of the layer's records); percentages stay percent.
using EffectFunction = Float4 (*)(const EffectInput& input, const Float4& in, float u, float v,
                                  std::int32_t x, std::int32_t y);

// The function of an effect type (100 conversion, 0 to 48 but 8 and 15, 1000 the creative
// types chosen by effectType); null for types without one.
EffectFunction EffectFunctionFor(std::uint32_t type);

// The Look (type 8 and the output Look) at one pixel, from the Look block and the pyramid.
Float4 ApplyLook(const EffectInput& input, const Float4& in, float u, float v, std::int32_t x,
                 std::int32_t y);

}  // namespace rhv::gfx
