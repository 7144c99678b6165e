// The row kernels for any x86-64 machine.
#include <cstdint>

#include "gpu/software/pixel_rows.h"

namespace crl::gpu::soft {
namespace {
namespace baseline {

#include "gpu/software/half_impl.inc"
#include "gpu/software/pixel_rows_impl.inc"

}  // namespace baseline
}  // namespace

void LoadRowBaseline(Format format, const void* source, std::uint32_t count, Float4* destination) {
  baseline::LoadRowImpl(format, source, count, destination);
}

void StoreRowBaseline(Format format, const Float4* source, std::uint32_t count, void* destination) {
  baseline::StoreRowImpl(format, source, count, destination);
}

void BlendOverRowBaseline(const Float4* source, std::uint32_t count, Float4* destination) {
  baseline::BlendOverRowImpl(source, count, destination);
}

bool BlendOverIntoRowBaseline(Format format, const Float4* source, std::uint32_t count, void* row) {
  return baseline::BlendOverIntoRowImpl(format, source, count, row);
}

void BlendOverBytesRowBaseline(const void* source, std::uint32_t count, void* row) {
  baseline::BlendOverBytesRowImpl(source, count, row);
}

}  // namespace crl::gpu::soft
