#pragma once

#include <cstdint>

#include "gpu/software/pipeline.h"

namespace crl::gpu::soft {

// The bilinear read of SampleRow at the top level of a half-float or 8-bit BGRA view with
// clamped addressing, eight reads at a time on x86-64-v3 with the plain read's bits. Returns how
// many of the first reads it made (a multiple of 8; 0 when the view, the sampler or the machine
// is not one it takes); the caller makes the rest.
std::uint32_t SampleRowX86V3(const ShaderResourceView& view, const SamplerDesc& sampler,
                             const float* u, const float* v, std::uint32_t count, Float4* out);

// Sample3DRow of a 3D view of four floats a texel, eight reads at a time on x86-64-v3 with the
// plain read's bits. Returns how many of the first reads it made, as SampleRowX86V3 does.
std::uint32_t Sample3DRowX86V3(const ShaderResourceView& view, const float* u, const float* v,
                               const float* w, std::uint32_t count, Float4* out);

}  // namespace crl::gpu::soft
