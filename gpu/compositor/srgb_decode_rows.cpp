#include "gpu/compositor/srgb_decode_rows.h"

#include "gpu/software/vector_target.h"

namespace rhv::gfx {

namespace v3 = crl::gpu::soft::x86v3;

namespace {

// Only this estimate may use fused multiply-adds: its error is bounded, not its bits.
#define RHV_X86_V3_FMA __attribute__((target("avx2,f16c,fma,bmi,bmi2,popcnt")))

// Each value's power 2.4f, in double precision within 1e-9 relative error (its float is within
// 0.52 float steps of the true power): log2 through the series of atanh on the mantissa, exp2
// through the Taylor series of e^x on [-ln2 / 2, ln2 / 2]. For bases from 2^-10 to 2^10.
RHV_X86_V3_FMA __attribute__((always_inline)) inline __m256d PowerOf(__m256d base) {
  const __m256i bits = _mm256_castpd_si256(base);
  // base = m * 2^e with m in [sqrt(1/2), sqrt(2)).
  __m256i exponent = _mm256_sub_epi64(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(1023));
  __m256d m = _mm256_castsi256_pd(
      _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                      _mm256_set1_epi64x(0x3FF0000000000000ll)));
  const __m256d large = _mm256_cmp_pd(m, _mm256_set1_pd(1.4142135623730951), _CMP_GT_OQ);
  m = _mm256_blendv_pd(m, _mm256_mul_pd(m, _mm256_set1_pd(0.5)), large);
  exponent = _mm256_sub_epi64(exponent, _mm256_castpd_si256(large));  // one up where halved
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d s = _mm256_div_pd(_mm256_sub_pd(m, one), _mm256_add_pd(m, one));
  const __m256d s2 = _mm256_mul_pd(s, s);
  // atanh(s) / s = 1 + s^2/3 + ... + s^10/11; the rest is below 1e-10 for |s| < 0.172.
  __m256d series = _mm256_set1_pd(1.0 / 11.0);
  series = _mm256_fmadd_pd(series, s2, _mm256_set1_pd(1.0 / 9.0));
  series = _mm256_fmadd_pd(series, s2, _mm256_set1_pd(1.0 / 7.0));
  series = _mm256_fmadd_pd(series, s2, _mm256_set1_pd(1.0 / 5.0));
  series = _mm256_fmadd_pd(series, s2, _mm256_set1_pd(1.0 / 3.0));
  series = _mm256_fmadd_pd(series, s2, one);
  // log2(m) = 2 atanh(s) / ln 2; the exponent joins it as a double, through 32-bit lanes.
  const __m256d logM = _mm256_mul_pd(_mm256_mul_pd(s, series), _mm256_set1_pd(2.8853900817779268));
  const __m256i packed =
      _mm256_permutevar8x32_epi32(exponent, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  const __m256d e = _mm256_cvtepi32_pd(_mm256_castsi256_si128(packed));
  const __m256d z =
      _mm256_mul_pd(_mm256_add_pd(e, logM), _mm256_set1_pd(static_cast<double>(2.4f)));
  const __m256d n = _mm256_round_pd(z, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d x = _mm256_mul_pd(_mm256_sub_pd(z, n), _mm256_set1_pd(0.6931471805599453));
  // e^x = sum of x^k / k! up to k = 9; the rest is below 1e-11 for |x| < 0.35.
  __m256d taylor = _mm256_set1_pd(1.0 / 362880.0);
  taylor = _mm256_fmadd_pd(taylor, x, _mm256_set1_pd(1.0 / 40320.0));
  taylor = _mm256_fmadd_pd(taylor, x, _mm256_set1_pd(1.0 / 5040.0));
  taylor = _mm256_fmadd_pd(taylor, x, _mm256_set1_pd(1.0 / 720.0));
  taylor = _mm256_fmadd_pd(taylor, x, _mm256_set1_pd(1.0 / 120.0));
  taylor = _mm256_fmadd_pd(taylor, x, _mm256_set1_pd(1.0 / 24.0));
  taylor = _mm256_fmadd_pd(taylor, x, _mm256_set1_pd(1.0 / 6.0));
  taylor = _mm256_fmadd_pd(taylor, x, _mm256_set1_pd(0.5));
  taylor = _mm256_fmadd_pd(taylor, x, one);
  taylor = _mm256_fmadd_pd(taylor, x, one);
  // Times 2^n, on the exponent bits.
  const __m256i shift = _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(n)), 52);
  return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(taylor), shift));
}

// The power of eight floats, as floats.
RHV_X86_V3_FMA __attribute__((always_inline)) inline __m256 PowerOf(__m256 base) {
  const __m256d low = PowerOf(_mm256_cvtps_pd(_mm256_castps256_ps128(base)));
  const __m256d high = PowerOf(_mm256_cvtps_pd(_mm256_extractf128_ps(base, 1)));
  return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// One channel of eight pixels: the premultiplied linear value where it is settled, and the
// lanes that still need the plain evaluation in `unsettled`.
RHV_X86_V3_FMA __attribute__((always_inline)) inline __m256 ChannelBlock(__m256 v, __m256 alpha,
                                                                         int& unsettled) {
  const __m256 zero = _mm256_setzero_ps();
  // The linear segment is computed as the plain code does.
  const __m256 linear = _mm256_cmp_ps(v, _mm256_set1_ps(0.04045f), _CMP_LE_OQ);
  const __m256 linearValue =
      _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GT_OQ), _mm256_div_ps(v, _mm256_set1_ps(12.92f)));
  const __m256 curve =
      _mm256_andnot_ps(linear, _mm256_cmp_ps(v, _mm256_set1_ps(64.0f), _CMP_LT_OQ));
  const __m256 base =
      _mm256_div_ps(_mm256_add_ps(v, _mm256_set1_ps(0.055f)), _mm256_set1_ps(1.055f));
  // Outside the curve's lanes the base is replaced by 1, which the evaluation takes safely.
  const __m256 safeBase = _mm256_blendv_ps(_mm256_set1_ps(1.0f), base, curve);
  const __m256 power = PowerOf(safeBase);
  const __m256 value = _mm256_mul_ps(_mm256_blendv_ps(power, linearValue, linear), alpha);
  // A curve value is settled when its product is a normal half float far (more than 32 float
  // steps) from the midpoint between two half floats: powf is within one step of the true power
  // and this evaluation within one step of powf's, so both products round alike.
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
