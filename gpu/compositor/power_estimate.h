#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>

// Only estimates whose error is bounded, not their bits, may use fused multiply-adds: callers
// round the estimate and keep it only where no value within that bound rounds otherwise.
#define RHV_X86_V3_FMA __attribute__((target("avx2,f16c,fma,bmi,bmi2,popcnt")))

namespace rhv::gfx {

// What PowerEstimate needs of one exponent p: every value from 2^kFirstBinade up to 2^(kLast +
// 1) is h (1 + d) with h its nearest half float and |d| below 2^-11, and h^p is the power of h's
// binade times that of its ten mantissa bits.
struct PowerTables {
  static constexpr int kFirstBinade = -14;  // the smallest normal half float
  static constexpr int kLastBinade = 15;
  double exponent = 0.0;
  std::array<double, kLastBinade - kFirstBinade + 1> binade{};  // (2^E)^p
  std::array<double, 1024> mantissa{};                          // (1 + k / 1024)^p
  std::array<double, 1024> inverse{};                           // 1 / (1 + k / 1024)
  std::array<double, 4> series{};  // the binomial series of (1 + d)^p from d^1 to d^4
};

// The tables of x^(1 / 2.4f), the power of the sRGB encode.
const PowerTables& PowerTablesOfSrgbEncode();

// What FloatPowerEstimate needs of one exponent p, in floats, for the sixteen binades from
// 2^kFirstBinade.
struct FloatPowerTables {
  static constexpr int kFirstBinade = -8;
  std::array<float, 16> binade{};      // (2^E)^p
  std::array<float, 1024> mantissa{};  // (1 + k / 1024)^p
  std::array<float, 2> series{};       // p and p (p - 1) / 2
};

// The tables of x^2.4, the power of the sRGB decode.
const FloatPowerTables& FloatPowerTablesOfSrgbDecode();

// Four doubles read at `index` (in doubles) from `base`. The masked read with its own zero
// source, because GCC takes the unmasked one's undefined source for an uninitialised value.
RHV_X86_V3_FMA __attribute__((always_inline)) inline __m256d GatherDoubles(const double* base,
                                                                           __m128i index) {
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index,
                                  _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

// x^p of eight floats as four doubles each (`low` the first four lanes), within 1e-15 relative
// error, for x from 2^-14 to 60000; other lanes give meaningless values, which callers do not
// use. A table read and a short series, without division or logarithm.
RHV_X86_V3_FMA __attribute__((always_inline)) inline void PowerEstimate(const PowerTables& tables,
                                                                        __m256 x, __m256d& low,
                                                                        __m256d& high) {
  const __m256 nearest =
      _mm256_cvtph_ps(_mm256_cvtps_ph(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  // Exact: x and its nearest half float are within a factor of two of each other.
  const __m256 rest = _mm256_sub_ps(x, nearest);
  const __m256i bits = _mm256_castps_si256(nearest);
  __m256i binade = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
  // Outside the tables' binades the lanes read the first entry.
  binade = _mm256_min_epi32(_mm256_max_epi32(binade, _mm256_set1_epi32(PowerTables::kFirstBinade)),
                            _mm256_set1_epi32(PowerTables::kLastBinade));
  const __m256i mantissa = _mm256_and_si256(_mm256_srli_epi32(bits, 13), _mm256_set1_epi32(1023));
  const __m256i binadeIndex =
      _mm256_sub_epi32(binade, _mm256_set1_epi32(PowerTables::kFirstBinade));
  // 2^-E as doubles, on the exponent bits.
  const __m256i down = _mm256_sub_epi32(_mm256_set1_epi32(1023), binade);
  const __m128i halves[2] = {_mm256_castsi256_si128(down), _mm256_extracti128_si256(down, 1)};
  const __m128i mantissas[2] = {_mm256_castsi256_si128(mantissa),
                                _mm256_extracti128_si256(mantissa, 1)};
  const __m128i binades[2] = {_mm256_castsi256_si128(binadeIndex),
                              _mm256_extracti128_si256(binadeIndex, 1)};
  const __m128 rests[2] = {_mm256_castps256_ps128(rest), _mm256_extractf128_ps(rest, 1)};
  __m256d results[2];
  for (int part = 0; part < 2; ++part) {
    const __m256d scale =
        _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(halves[part]), 52));
    const __m256d inverse = GatherDoubles(tables.inverse.data(), mantissas[part]);
    const __m256d d = _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtps_pd(rests[part]), scale), inverse);
    __m256d series = _mm256_set1_pd(tables.series[3]);
    series = _mm256_fmadd_pd(series, d, _mm256_set1_pd(tables.series[2]));
    series = _mm256_fmadd_pd(series, d, _mm256_set1_pd(tables.series[1]));
    series = _mm256_fmadd_pd(series, d, _mm256_set1_pd(tables.series[0]));
    series = _mm256_fmadd_pd(series, d, _mm256_set1_pd(1.0));
    const __m256d power = _mm256_mul_pd(GatherDoubles(tables.binade.data(), binades[part]),
                                        GatherDoubles(tables.mantissa.data(), mantissas[part]));
    results[part] = _mm256_mul_pd(power, series);
  }
  low = results[0];
  high = results[1];
}

// x^p of eight floats within four float steps, for x from 2^-8 to 250; other lanes give
// meaningless values, which callers do not use. As PowerEstimate, in floats: the binade's
// power from two vectors, one table read, and 1 / h from the reciprocal estimate refined once.
RHV_X86_V3_FMA __attribute__((always_inline)) inline __m256 FloatPowerEstimate(
    const FloatPowerTables& tables, __m256 x) {
  const __m256 nearest =
      _mm256_cvtph_ps(_mm256_cvtps_ph(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  // Exact: x and its nearest half float are within a factor of two of each other.
  const __m256 rest = _mm256_sub_ps(x, nearest);
  const __m256i bits = _mm256_castps_si256(nearest);
  const __m256i binade = _mm256_min_epi32(
      _mm256_max_epi32(_mm256_sub_epi32(_mm256_srli_epi32(bits, 23),
                                        _mm256_set1_epi32(127 + FloatPowerTables::kFirstBinade)),
                       _mm256_setzero_si256()),
      _mm256_set1_epi32(15));
  const __m256 lowBinades = _mm256_permutevar8x32_ps(_mm256_loadu_ps(tables.binade.data()), binade);
  const __m256 highBinades =
      _mm256_permutevar8x32_ps(_mm256_loadu_ps(tables.binade.data() + 8), binade);
  const __m256 binadePower =
      _mm256_blendv_ps(lowBinades, highBinades,
                       _mm256_castsi256_ps(_mm256_cmpgt_epi32(binade, _mm256_set1_epi32(7))));
  const __m256i mantissa = _mm256_and_si256(_mm256_srli_epi32(bits, 13), _mm256_set1_epi32(1023));
  const __m256 mantissaPower = _mm256_i32gather_ps(tables.mantissa.data(), mantissa, 4);
  // 1 / h: the estimate's 12 bits doubled by one Newton step.
  const __m256 estimate = _mm256_rcp_ps(nearest);
  const __m256 inverse =
      _mm256_mul_ps(estimate, _mm256_fnmadd_ps(nearest, estimate, _mm256_set1_ps(2.0f)));
  const __m256 d = _mm256_mul_ps(rest, inverse);
  const __m256 series = _mm256_fmadd_ps(
      _mm256_fmadd_ps(_mm256_set1_ps(tables.series[1]), d, _mm256_set1_ps(tables.series[0])), d,
      _mm256_set1_ps(1.0f));
  return _mm256_mul_ps(_mm256_mul_ps(binadePower, mantissaPower), series);
}

}  // namespace rhv::gfx
