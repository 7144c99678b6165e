#pragma once

#include <cstdint>

#include "gpu/compositor/color_math.h"
#include "gpu/software/vector_target.h"

namespace rhv::gfx {

// How the present step turns the working light of a composite into the output's encoding:
// straight colour through the output's primaries and transfer, dither noise added, premultiplied
// again (the stored value is then written by the output format's row store).
struct PresentEncoding {
  std::uint32_t transfer = 0;
  std::uint32_t primaries = 0;
  std::uint32_t ditherSeedBits = 0;
  float ditherScale = 0.0f;
};

// Encodes row y's pixels x0 .. x0 + count - 1 in place. The x86-64-v3 version runs eight pixels
// at a time where the row kernels use that level; both give the plain version's bits.
void EncodeRowForPresent(const PresentEncoding& encoding, std::int32_t y, std::int32_t x0,
                         std::uint32_t count, Float4* row);
void EncodeRowForPresentPlain(const PresentEncoding& encoding, std::int32_t y, std::int32_t x0,
                              std::uint32_t count, Float4* row);
// The same encoding of `row` written straight to 8-bit texels of `format` (B8G8R8A8Unorm or
// R8G8B8A8Unorm), with the bytes StoreRow would make of the encoded row, where the row kernels
// use x86-64-v3; false, writing nothing, elsewhere and for other formats.
bool EncodeRowForPresentInto(const PresentEncoding& encoding, std::int32_t y, std::int32_t x0,
                             std::uint32_t count, const Float4* row, soft::Format format,
                             void* texels);

// LinearToSrgb of eight values, with its bits.
RHV_X86_V3 __m256 LinearToSrgbX86V3(__m256 v);
// EncodeTransfer(v, 1) (the BT.1886 power, 0 for anything not above 0) of eight values, with its
// bits: most roots are settled in the vector, the rest go through powf.
RHV_X86_V3 __m256 EncodeBt1886X86V3(__m256 v);

// The dither noise of pixels x .. x + 7 of row y added to encoded colours, as the plain version
// adds it.
RHV_X86_V3 inline crl::gpu::soft::x86v3::Block AddDitherX86V3(const PresentEncoding& encoding,
                                                              crl::gpu::soft::x86v3::Block e,
                                                              std::int32_t x, std::int32_t y) {
  if (!(encoding.ditherScale > 0.0f)) return e;
  const __m256 noise =
      _mm256_mul_ps(_mm256_sub_ps(crl::gpu::soft::x86v3::HashRow(x, y, encoding.ditherSeedBits),
                                  _mm256_set1_ps(0.5f)),
                    _mm256_set1_ps(encoding.ditherScale));
  return {_mm256_add_ps(e.r, noise), _mm256_add_ps(e.g, noise), _mm256_add_ps(e.b, noise), e.a};
}

// The x86-64-v3 row version's step: pixels x .. x + 7 of row y.
RHV_X86_V3 crl::gpu::soft::x86v3::Block EncodeBlockForPresentX86V3(
    const PresentEncoding& encoding, const crl::gpu::soft::x86v3::Block& c, std::int32_t x,
    std::int32_t y);

// One pixel's present encoding, the reference of the row versions.
inline Float4 EncodeForPresent(const PresentEncoding& encoding, std::int32_t x, std::int32_t y,
                               const Float4& c) {
  const float alpha = Clamp01(c.a);
  Rgb encoded = EncodeColor(Unpremultiplied(c), encoding.transfer, encoding.primaries);
  if (encoding.ditherScale > 0.0f) {
    const float n = (Hash(x, y, encoding.ditherSeedBits) - 0.5f) * encoding.ditherScale;
    encoded = {encoded.r + n, encoded.g + n, encoded.b + n};
  }
  return Premultiplied(encoded, alpha);
}

}  // namespace rhv::gfx
