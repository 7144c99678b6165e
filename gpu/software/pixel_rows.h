#pragma once

#include <cstdint>

#include "gpu/software/formats.h"

namespace crl::gpu::soft {

// One pixel as the kernels work on it: four floats, red, green, blue, alpha.
struct alignas(16) Float4 {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// The row conversions and blends every pass spends its time in. Each has a plain version and
// one built for x86-64-v3 (AVX2, FMA, F16C); the machine's best is chosen on first use. Both
// give the same bits: floating-point operations are never contracted or reordered, and the
// half conversions round to nearest even either way.
//
// Texels of the format to floats: unorm as value / (2^n - 1), sRGB formats decoded to linear,
// half and float as they are; missing channels read 0 (alpha 1). Unknown and depth formats read
// transparent black.
void LoadRow(Format format, const void* source, std::uint32_t count, Float4* destination);
// Floats to texels: unorm clamped to 0..1 (NaN as 0) and rounded as floor(v * (2^n - 1) + 0.5),
// sRGB formats encoded first, half rounded to nearest even. Unknown and depth formats store
// nothing.
void StoreRow(Format format, const Float4* source, std::uint32_t count, void* destination);
// Premultiplied "over": destination = source + destination x (1 - source alpha), per channel.
void BlendOverRow(const Float4* source, std::uint32_t count, Float4* destination);
// The same "over" straight into a row of texels, for the formats where that saves the float copy
// of the row (8-bit RGBA and BGRA): the bits are those of LoadRow, BlendOverRow and StoreRow in
// turn. Returns false, touching nothing, for any other format.
bool BlendOverIntoRow(Format format, const Float4* source, std::uint32_t count, void* row);
// The same "over" of a row of 8-bit texels onto 8-bit texels of the same channel order (alpha
// last), in integers: the bits are those of LoadRow of the source, then BlendOverIntoRow.
void BlendOverBytesRow(const void* source, std::uint32_t count, void* row);

// The plain versions, whatever the machine offers; tests compare the chosen ones with them.
void LoadRowBaseline(Format format, const void* source, std::uint32_t count, Float4* destination);
void StoreRowBaseline(Format format, const Float4* source, std::uint32_t count, void* destination);
void BlendOverRowBaseline(const Float4* source, std::uint32_t count, Float4* destination);
bool BlendOverIntoRowBaseline(Format format, const Float4* source, std::uint32_t count, void* row);
void BlendOverBytesRowBaseline(const void* source, std::uint32_t count, void* row);

// Whether the x86-64-v3 versions are in use on this machine, and whether it has that level
// (AVX2, BMI1/2, F16C, FMA, MOVBE, with the vector registers saved by the system).
bool RowKernelsUseX86V3();
bool MachineHasX86V3();
// Switches every caller to the x86-64-v3 versions or to the plain ones, so that tests can run
// the same work through both; refuses (false) the x86-64-v3 versions on a machine without that
// level. Not for use while rows are being converted on other threads.
bool UseX86V3RowKernels(bool use);

// sRGB transfer of one value in 0..1 (values outside are clamped).
float SrgbToLinear(float value);
float LinearToSrgb(float value);

}  // namespace crl::gpu::soft
