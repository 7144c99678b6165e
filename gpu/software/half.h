#pragma once

#include <cstdint>

namespace crl::gpu::soft {

#include "gpu/software/half_impl.inc"

// HalfToFloat through a table of every half value, for per-texel sampling in scalar code.
float HalfToFloatFast(std::uint16_t half);

}  // namespace crl::gpu::soft
