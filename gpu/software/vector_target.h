#pragma once

// Marks a function built for x86-64-v3 (AVX2 with F16C) inside a file built for the baseline
// processor; such functions run only after RowKernelsUseX86V3() said the machine has that level,
// and take the helpers below (eight pixels in registers) to work on. FMA is left out on purpose: a
// fused multiply-add rounds once where the plain code rounds twice, and the two paths must give the
// same bits.
#define RHV_X86_V3 __attribute__((target("avx2,f16c,bmi,bmi2,popcnt")))

#include <immintrin.h>

#include <cstdint>

#include "gpu/software/pixel_rows.h"

namespace crl::gpu::soft::x86v3 {

// Eight pixels as four vectors of one channel each.
struct Block {
  __m256 r;
  __m256 g;
  __m256 b;
  __m256 a;
};

// Eight Float4 pixels to channel vectors, and back.
RHV_X86_V3 inline Block LoadBlock(const Float4* pixels) {
  const auto* p = reinterpret_cast<const float*>(pixels);
  const __m256 p01 = _mm256_loadu_ps(p);
  const __m256 p23 = _mm256_loadu_ps(p + 8);
  const __m256 p45 = _mm256_loadu_ps(p + 16);
  const __m256 p67 = _mm256_loadu_ps(p + 24);
  const __m256 m0 = _mm256_permute2f128_ps(p01, p45, 0x20);  // pixels 0 | 4
  const __m256 m1 = _mm256_permute2f128_ps(p01, p45, 0x31);  // 1 | 5
  const __m256 m2 = _mm256_permute2f128_ps(p23, p67, 0x20);  // 2 | 6
  const __m256 m3 = _mm256_permute2f128_ps(p23, p67, 0x31);  // 3 | 7
  const __m256 t0 = _mm256_unpacklo_ps(m0, m1);
  const __m256 t1 = _mm256_unpackhi_ps(m0, m1);
  const __m256 t2 = _mm256_unpacklo_ps(m2, m3);
  const __m256 t3 = _mm256_unpackhi_ps(m2, m3);
  return {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xEE),
          _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xEE)};
}

RHV_X86_V3 inline void StoreBlock(const Block& block, Float4* pixels) {
  const __m256 t0 = _mm256_unpacklo_ps(block.r, block.g);
  const __m256 t1 = _mm256_unpackhi_ps(block.r, block.g);
  const __m256 t2 = _mm256_unpacklo_ps(block.b, block.a);
  const __m256 t3 = _mm256_unpackhi_ps(block.b, block.a);
  const __m256 m0 = _mm256_shuffle_ps(t0, t2, 0x44);  // pixels 0 | 4
  const __m256 m1 = _mm256_shuffle_ps(t0, t2, 0xEE);  // 1 | 5
  const __m256 m2 = _mm256_shuffle_ps(t1, t3, 0x44);  // 2 | 6
  const __m256 m3 = _mm256_shuffle_ps(t1, t3, 0xEE);  // 3 | 7
  auto* p = reinterpret_cast<float*>(pixels);
  _mm256_storeu_ps(p, _mm256_permute2f128_ps(m0, m1, 0x20));
  _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(m2, m3, 0x20));
  _mm256_storeu_ps(p + 16, _mm256_permute2f128_ps(m0, m1, 0x31));
  _mm256_storeu_ps(p + 24, _mm256_permute2f128_ps(m2, m3, 0x31));
}

// Each value rounded to the nearest half float and widened again, as a half-float surface
// keeps it.
RHV_X86_V3 inline __m256 RoundToHalf(__m256 v) {
  return _mm256_cvtph_ps(_mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

RHV_X86_V3 inline Block RoundToHalf(const Block& c) {
  return {RoundToHalf(c.r), RoundToHalf(c.g), RoundToHalf(c.b), RoundToHalf(c.a)};
}

// Clamp01 of each value: NaN and anything not above 0 give 0.
RHV_X86_V3 inline __m256 Clamp01(__m256 v) {
  const __m256 above = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
  return _mm256_and_ps(above, _mm256_min_ps(v, _mm256_set1_ps(1.0f)));
}

// Premultiplied source over destination, as Over computes it.
RHV_X86_V3 inline Block Over(const Block& s, const Block& d) {
  const __m256 keep = _mm256_sub_ps(_mm256_set1_ps(1.0f), s.a);
  return {
      _mm256_add_ps(s.r, _mm256_mul_ps(d.r, keep)), _mm256_add_ps(s.g, _mm256_mul_ps(d.g, keep)),
      _mm256_add_ps(s.b, _mm256_mul_ps(d.b, keep)), _mm256_add_ps(s.a, _mm256_mul_ps(d.a, keep))};
}

// Each value as StoreRow makes an 8-bit unorm channel of it: clamped to 0..1 (NaN as 0) and
// rounded as floor(v * 255 + 0.5).
RHV_X86_V3 inline __m256i Unorm8Lanes(__m256 v) {
  // max gives its second operand, 0, for NaN.
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  const __m256 scaled =
      _mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f));
  return _mm256_cvttps_epi32(_mm256_floor_ps(scaled));
}

// Eight pixels to 8-bit texels (BGRA or RGBA byte order) with the bytes StoreRow gives them.
RHV_X86_V3 inline void StoreBlockUnorm8(const Block& block, bool bgra, void* texels) {
  const __m256i first = Unorm8Lanes(bgra ? block.b : block.r);
  const __m256i third = Unorm8Lanes(bgra ? block.r : block.b);
  const __m256i packed = _mm256_or_si256(
      _mm256_or_si256(first, _mm256_slli_epi32(Unorm8Lanes(block.g), 8)),
      _mm256_or_si256(_mm256_slli_epi32(third, 16), _mm256_slli_epi32(Unorm8Lanes(block.a), 24)));
  _mm256_storeu_si256(static_cast<__m256i*>(texels), packed);
}

RHV_X86_V3 inline __m256i Splat(std::uint32_t value) {
  return _mm256_set1_epi32(static_cast<std::int32_t>(value));
}

// Hash() of pixels x .. x + 7 of row y.
RHV_X86_V3 inline __m256 HashRow(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  const __m256i xs =
      _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256i h =
      _mm256_xor_si256(_mm256_mullo_epi32(xs, Splat(0x8DA6B343u)),
                       Splat(static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 15));
  h = _mm256_mullo_epi32(h, Splat(0x2C1B3C6Du));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 12));
  h = _mm256_mullo_epi32(h, Splat(0x297A2D39u));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 15));
  return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(h, 8)),
                       _mm256_set1_ps(1.0f / 16777216.0f));
}

}  // namespace crl::gpu::soft::x86v3
