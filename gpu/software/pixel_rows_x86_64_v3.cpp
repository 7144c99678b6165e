// The row kernels for x86-64-v3 machines (AVX2, FMA, F16C). This file alone is built for that
// level (see CMakeLists.txt); its functions run only after the machine was found to have it.
#include <immintrin.h>

#include <cstdint>

#include "gpu/software/pixel_rows.h"

#define RHV_PIXEL_ROWS_X86_V3 1

namespace crl::gpu::soft {
namespace {
namespace x86v3 {

#include "gpu/software/half_impl.inc"
#include "gpu/software/pixel_rows_impl.inc"

}  // namespace x86v3
}  // namespace

void LoadRowX86V3(Format format, const void* source, std::uint32_t count, Float4* destination) {
  x86v3::LoadRowImpl(format, source, count, destination);
}

void StoreRowX86V3(Format format, const Float4* source, std::uint32_t count, void* destination) {
  x86v3::StoreRowImpl(format, source, count, destination);
}

void BlendOverRowX86V3(const Float4* source, std::uint32_t count, Float4* destination) {
  x86v3::BlendOverRowImpl(source, count, destination);
}

bool BlendOverIntoRowX86V3(Format format, const Float4* source, std::uint32_t count, void* row) {
  return x86v3::BlendOverIntoRowImpl(format, source, count, row);
}

void BlendOverBytesRowX86V3(const void* source, std::uint32_t count, void* row) {
  x86v3::BlendOverBytesRowImpl(source, count, row);
}

}  // namespace crl::gpu::soft
