#include "gpu/compositor/srgb_decode_rows.h"

#include "gpu/compositor/power_estimate.h"
#include "gpu/software/vector_target.h"

namespace rhv::gfx {

namespace v3 = crl::gpu::soft::x86v3;

namespace {

// One channel of eight pixels: the premultiplied linear value where it is settled, and the
// lanes that still need the plain evaluation in `unsettled`.
RHV_X86_V3_FMA __attribute__((always_inline)) inline __m256 ChannelBlock(__m256 v, __m256 alpha,
                                                                         int& unsettled) {
  const __m256 zero = _mm256_setzero_ps();
  // The linear segment is computed as the plain code does.
  const __m256 linear = _mm256_cmp_ps(v, _mm256_set1_ps(0.04045f), _CMP_LE_OQ);
  // The division only where some lane takes it: mid-tones and highlights seldom do.
  const __m256 linearValue = _mm256_movemask_ps(linear) == 0
                                 ? zero
                                 : _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GT_OQ),
                                                 _mm256_div_ps(v, _mm256_set1_ps(12.92f)));
  const __m256 curve =
      _mm256_andnot_ps(linear, _mm256_cmp_ps(v, _mm256_set1_ps(64.0f), _CMP_LT_OQ));
  const __m256 base =
      _mm256_div_ps(_mm256_add_ps(v, _mm256_set1_ps(0.055f)), _mm256_set1_ps(1.055f));
  // Outside the curve's lanes the base is replaced by 1, which the evaluation takes safely.
  const __m256 safeBase = _mm256_blendv_ps(_mm256_set1_ps(1.0f), base, curve);
  static const FloatPowerTables& tables = FloatPowerTablesOfSrgbDecode();
  const __m256 power = FloatPowerEstimate(tables, safeBase);
  const __m256 value = _mm256_mul_ps(_mm256_blendv_ps(power, linearValue, linear), alpha);
  // A curve value is settled when its product is a normal half float far (more than 32 float
  // steps) from the midpoint between two half floats: powf is within one step of the true power
  // and this evaluation within four steps of it, so both products round alike.
  const __m256i bits = _mm256_castps_si256(value);
  const __m256i rest = _mm256_and_si256(bits, _mm256_set1_epi32(0x1FFF));
  const __m256i distance = _mm256_abs_epi32(_mm256_sub_epi32(rest, _mm256_set1_epi32(0x1000)));
  const __m256 farFromMidpoint =
      _mm256_castsi256_ps(_mm256_cmpgt_epi32(distance, _mm256_set1_epi32(32)));
  const __m256 magnitude = _mm256_and_ps(value, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
  const __m256 normalHalf =
      _mm256_and_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(1.0f / 16384.0f), _CMP_GE_OQ),
                    _mm256_cmp_ps(magnitude, _mm256_set1_ps(32768.0f), _CMP_LT_OQ));
  const __m256 settled =
      _mm256_or_ps(linear, _mm256_and_ps(curve, _mm256_and_ps(farFromMidpoint, normalHalf)));
  unsettled = ~_mm256_movemask_ps(settled) & 0xFF;
  return value;
}

RHV_X86_V3_FMA void PremultipliedFromSrgbRowX86V3(const float* r, const float* g, const float* b,
                                                  const float* a, std::uint32_t count,
                                                  Float4* out) {
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 alpha = _mm256_loadu_ps(a + i);
    int unsettled[3];
    const v3::Block block = {ChannelBlock(_mm256_loadu_ps(r + i), alpha, unsettled[0]),
                             ChannelBlock(_mm256_loadu_ps(g + i), alpha, unsettled[1]),
                             ChannelBlock(_mm256_loadu_ps(b + i), alpha, unsettled[2]), alpha};
    v3::StoreBlock(block, out + i);
    const int any = unsettled[0] | unsettled[1] | unsettled[2];
    for (int lane = 0; any != 0 && lane < 8; ++lane) {
      if ((any & (1 << lane)) == 0) continue;
      const std::uint32_t j = i + static_cast<std::uint32_t>(lane);
      out[j] = Premultiplied({SrgbToLinear(r[j]), SrgbToLinear(g[j]), SrgbToLinear(b[j])}, a[j]);
    }
  }
  PremultipliedFromSrgbRowPlain(r + i, g + i, b + i, a + i, count - i, out + i);
}

}  // namespace

void PremultipliedFromSrgbRowPlain(const float* r, const float* g, const float* b, const float* a,
                                   std::uint32_t count, Float4* out) {
  for (std::uint32_t i = 0; i < count; ++i)
    out[i] = Premultiplied({SrgbToLinear(r[i]), SrgbToLinear(g[i]), SrgbToLinear(b[i])}, a[i]);
}

void PremultipliedFromSrgbRow(const float* r, const float* g, const float* b, const float* a,
                              std::uint32_t count, Float4* out) {
  if (crl::gpu::soft::RowKernelsUseX86V3()) {
    PremultipliedFromSrgbRowX86V3(r, g, b, a, count, out);
  } else {
    PremultipliedFromSrgbRowPlain(r, g, b, a, count, out);
  }
}

}  // namespace rhv::gfx
