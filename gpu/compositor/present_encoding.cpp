#include "gpu/compositor/present_encoding.h"

#include "gpu/compositor/power_estimate.h"
#include "gpu/software/vector_target.h"

namespace rhv::gfx {

namespace v3 = crl::gpu::soft::x86v3;

namespace {

// The lanes of four estimates that lie more than 1/128 of a float step from the midpoints
// around their nearest floats (`nearest`, one step of each in `step`), as a bit mask.
RHV_X86_V3_FMA inline int FarFromMidpoint(__m256d estimate, __m128 nearest, __m128 step) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m256d off = _mm256_and_pd(_mm256_sub_pd(estimate, _mm256_cvtps_pd(nearest)), magnitude);
  const __m256d limit = _mm256_mul_pd(_mm256_cvtps_pd(step), _mm256_set1_pd(0.5 - 1.0 / 128.0));
  return _mm256_movemask_pd(_mm256_cmp_pd(off, limit, _CMP_LT_OQ));
}

// powf(v, 1 / 2.4f) of eight values from the start of the power segment to 64, where an
// estimate settles its bits: powf gives the float nearest the true power wherever that lies more
// than 0.002 float steps from the midpoint between two floats (so it was found of every float in
// that range), and the estimate is within 1e-15 of the power, so where the estimate lies more
// than 1/128 of a step from such a midpoint, its nearest float is powf's. `unsettled` marks the
// lanes left to powf.
RHV_X86_V3_FMA inline __m256 SettledRoot(__m256 v, int& unsettled) {
  static const PowerTables& tables = PowerTablesOfSrgbEncode();
  __m256d low;
  __m256d high;
  PowerEstimate(tables, v, low, high);
  const __m256 rounded = _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
  // One float step of each rounded value (a normal float: the roots lie above 0.09).
  const __m256i bits = _mm256_castps_si256(rounded);
  const __m256 step = _mm256_castsi256_ps(_mm256_sub_epi32(
      _mm256_and_si256(bits, _mm256_set1_epi32(0x7F800000)), _mm256_set1_epi32(23 << 23)));
  const int farLow = FarFromMidpoint(low, _mm256_castps256_ps128(rounded),
                                     _mm256_castps256_ps128(step));
  const int farHigh = FarFromMidpoint(high, _mm256_extractf128_ps(rounded, 1),
                                      _mm256_extractf128_ps(step, 1));
  // Below a power of two the steps halve: such values are left to powf.
  const __m256i mantissa = _mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF));
  const int onPower = _mm256_movemask_ps(
      _mm256_castsi256_ps(_mm256_cmpeq_epi32(mantissa, _mm256_setzero_si256())));
  const int inRange = _mm256_movemask_ps(
      _mm256_and_ps(_mm256_cmp_ps(v, _mm256_set1_ps(0.0031308f), _CMP_GT_OQ),
                    _mm256_cmp_ps(v, _mm256_set1_ps(64.0f), _CMP_LE_OQ)));
  unsettled = ~((farLow | farHigh << 4) & ~onPower & inRange) & 0xFF;
  return rounded;
}

// `result` with the lanes in `left` replaced by the plain curve of their value.
template <typename Curve>
RHV_X86_V3 inline __m256 PlainLanes(__m256 v, __m256 result, int left, Curve curve) {
  alignas(32) float values[8];
  alignas(32) float results[8];
  _mm256_store_ps(values, v);
  _mm256_store_ps(results, result);
  for (int lane = 0; lane < 8; ++lane) {
    if ((left & (1 << lane)) != 0) results[lane] = curve(values[lane]);
  }
  return _mm256_load_ps(results);
}

// LinearToSrgb of the lanes in `rest` (values the table does not hold): the settled powers in
// the vector, the others one value at a time.
RHV_X86_V3 __attribute__((noinline)) __m256 LinearToSrgbLanes(__m256 v, __m256 result, int rest) {
  int unsettled = 0;
  const __m256 root = SettledRoot(v, unsettled);
  const __m256 segment =
      _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(1.055f), root), _mm256_set1_ps(0.055f));
  const int settled = rest & ~unsettled;
  // The settled lanes' bits spread to a lane mask.
  const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const __m256 settledLanes = _mm256_castsi256_ps(_mm256_cmpeq_epi32(
      _mm256_and_si256(_mm256_set1_epi32(settled), laneBits), laneBits));
  const __m256 blended = _mm256_blendv_ps(result, segment, settledLanes);
  const int left = rest & unsettled;
  if (left == 0) return blended;
  return PlainLanes(v, blended, left, [](float value) { return LinearToSrgb(value); });
}

// LinearToSrgb of eight values: the linear segment and the power table in the vector, the
// values the table does not hold (above 1, between half floats, NaN) one at a time.
RHV_X86_V3 __attribute__((always_inline)) inline __m256 LinearToSrgbBlock(
    __m256 v, const SrgbPowerTableView& table) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 linear = _mm256_cmp_ps(v, _mm256_set1_ps(0.0031308f), _CMP_LE_OQ);
  const __m256 linearValue =
      _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GT_OQ), _mm256_mul_ps(v, _mm256_set1_ps(12.92f)));
  const __m256i bits = _mm256_castps_si256(v);
  const __m256i exponent = _mm256_srli_epi32(bits, 23);
  const __m256i onHalf =
      _mm256_cmpeq_epi32(_mm256_and_si256(bits, _mm256_set1_epi32(0x1FFF)), _mm256_setzero_si256());
  const __m256i highEnough = _mm256_cmpgt_epi32(
      exponent, _mm256_set1_epi32(static_cast<std::int32_t>(table.firstHalf >> 10) + 111));
  const __m256 inTable = _mm256_andnot_ps(
      linear, _mm256_and_ps(_mm256_cmp_ps(v, _mm256_set1_ps(1.0f), _CMP_LE_OQ),
                            _mm256_castsi256_ps(_mm256_and_si256(onHalf, highEnough))));
  // The half bits less the table's first: (exponent - 112) << 10 | top mantissa bits.
  const __m256i index =
      _mm256_sub_epi32(_mm256_srli_epi32(_mm256_sub_epi32(bits, _mm256_set1_epi32(112 << 23)), 13),
                       _mm256_set1_epi32(static_cast<std::int32_t>(table.firstHalf)));
  const __m256 looked = _mm256_mask_i32gather_ps(zero, table.values, index, inTable, 4);
  const __m256 result = _mm256_blendv_ps(looked, linearValue, linear);
  const int rest = ~_mm256_movemask_ps(_mm256_or_ps(linear, inTable)) & 0xFF;
  return rest == 0 ? result : LinearToSrgbLanes(v, result, rest);
}

}  // namespace

RHV_X86_V3 __m256 EncodeBt1886X86V3(__m256 v) {
  static const SrgbPowerTableView table = Bt1886PowerTableByHalf();
  const __m256 zero = _mm256_setzero_ps();
  const __m256 positive = _mm256_cmp_ps(v, zero, _CMP_GT_OQ);
  // Half-float values (what composites hold) up to 1 are read from the table.
  const __m256i bits = _mm256_castps_si256(v);
  const __m256i onHalf =
      _mm256_cmpeq_epi32(_mm256_and_si256(bits, _mm256_set1_epi32(0x1FFF)), _mm256_setzero_si256());
  const __m256i highEnough = _mm256_cmpgt_epi32(
      _mm256_srli_epi32(bits, 23),
      _mm256_set1_epi32(static_cast<std::int32_t>(table.firstHalf >> 10) + 111));
  const __m256 inTable = _mm256_and_ps(
      _mm256_and_ps(positive, _mm256_cmp_ps(v, _mm256_set1_ps(1.0f), _CMP_LE_OQ)),
      _mm256_castsi256_ps(_mm256_and_si256(onHalf, highEnough)));
  const __m256i index =
      _mm256_sub_epi32(_mm256_srli_epi32(_mm256_sub_epi32(bits, _mm256_set1_epi32(112 << 23)), 13),
                       _mm256_set1_epi32(static_cast<std::int32_t>(table.firstHalf)));
  const __m256 looked = _mm256_mask_i32gather_ps(zero, table.values, index, inTable, 4);
  const int rest = _mm256_movemask_ps(_mm256_andnot_ps(inTable, positive));
  if (rest == 0) return looked;
  int unsettled = 0;
  const __m256 root = SettledRoot(v, unsettled);
  const __m256 settled = _mm256_blendv_ps(looked, root, _mm256_andnot_ps(inTable, positive));
  const int left = rest & unsettled;
  if (left == 0) return settled;
  return PlainLanes(v, settled, left, [](float value) { return EncodeTransfer(value, 1); });
}

RHV_X86_V3 __m256 LinearToSrgbX86V3(__m256 v) {
  static const SrgbPowerTableView table = SrgbPowerTableByHalf();
  return LinearToSrgbBlock(v, table);
}

RHV_X86_V3 v3::Block EncodeBlockForPresentX86V3(const PresentEncoding& encoding, const v3::Block& c,
                                                std::int32_t x, std::int32_t y) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 alpha = v3::Clamp01(c.a);
  // Un-premultiplied: nothing where alpha is not above 0; no division where it is 1.
  v3::Block e = c;
  if (_mm256_movemask_ps(_mm256_cmp_ps(c.a, one, _CMP_EQ_OQ)) != 0xFF) {
    const __m256 covered = _mm256_cmp_ps(c.a, zero, _CMP_GT_OQ);
    e.r = _mm256_and_ps(covered, _mm256_div_ps(c.r, c.a));
    e.g = _mm256_and_ps(covered, _mm256_div_ps(c.g, c.a));
    e.b = _mm256_and_ps(covered, _mm256_div_ps(c.b, c.a));
  }
  const bool bt709 = encoding.primaries == 0 || encoding.primaries > 3;
  if (bt709 && encoding.transfer == 0) {
    static const SrgbPowerTableView table = SrgbPowerTableByHalf();
    e.r = LinearToSrgbBlock(e.r, table);
    e.g = LinearToSrgbBlock(e.g, table);
    e.b = LinearToSrgbBlock(e.b, table);
  } else if (bt709 && encoding.transfer == 1) {
    e.r = EncodeBt1886X86V3(e.r);
    e.g = EncodeBt1886X86V3(e.g);
    e.b = EncodeBt1886X86V3(e.b);
  } else if (!bt709 || encoding.transfer != 3) {
    alignas(32) float r[8];
    alignas(32) float g[8];
    alignas(32) float b[8];
    _mm256_store_ps(r, e.r);
    _mm256_store_ps(g, e.g);
    _mm256_store_ps(b, e.b);
    for (int lane = 0; lane < 8; ++lane) {
      const Rgb encoded =
          EncodeColor({r[lane], g[lane], b[lane]}, encoding.transfer, encoding.primaries);
      r[lane] = encoded.r;
      g[lane] = encoded.g;
      b[lane] = encoded.b;
    }
    e.r = _mm256_load_ps(r);
    e.g = _mm256_load_ps(g);
    e.b = _mm256_load_ps(b);
  }
  e = AddDitherX86V3(encoding, e, x, y);
  return {_mm256_mul_ps(e.r, alpha), _mm256_mul_ps(e.g, alpha), _mm256_mul_ps(e.b, alpha), alpha};
}

namespace {

RHV_X86_V3 void EncodeRowForPresentX86V3(const PresentEncoding& encoding, std::int32_t y,
                                         std::int32_t x0, std::uint32_t count, Float4* row) {
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    v3::StoreBlock(EncodeBlockForPresentX86V3(encoding, v3::LoadBlock(row + i),
                                              x0 + static_cast<std::int32_t>(i), y),
                   row + i);
  }
  for (; i < count; ++i)
    row[i] = EncodeForPresent(encoding, x0 + static_cast<std::int32_t>(i), y, row[i]);
}

RHV_X86_V3 void EncodeRowIntoX86V3(const PresentEncoding& encoding, std::int32_t y, std::int32_t x0,
                                   std::uint32_t count, const Float4* row, soft::Format format,
                                   std::byte* texels) {
  const bool bgra = format == soft::Format::B8G8R8A8Unorm;
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    v3::StoreBlockUnorm8(EncodeBlockForPresentX86V3(encoding, v3::LoadBlock(row + i),
                                                    x0 + static_cast<std::int32_t>(i), y),
                         bgra, texels + static_cast<std::size_t>(i) * 4);
  }
  for (; i < count; ++i) {
    const Float4 encoded = EncodeForPresent(encoding, x0 + static_cast<std::int32_t>(i), y, row[i]);
    soft::StoreRow(format, &encoded, 1, texels + static_cast<std::size_t>(i) * 4);
  }
}

}  // namespace

bool EncodeRowForPresentInto(const PresentEncoding& encoding, std::int32_t y, std::int32_t x0,
                             std::uint32_t count, const Float4* row, soft::Format format,
                             void* texels) {
  if ((format != soft::Format::B8G8R8A8Unorm && format != soft::Format::R8G8B8A8Unorm) ||
      !crl::gpu::soft::RowKernelsUseX86V3()) {
    return false;
  }
  EncodeRowIntoX86V3(encoding, y, x0, count, row, format, static_cast<std::byte*>(texels));
  return true;
}

void EncodeRowForPresentPlain(const PresentEncoding& encoding, std::int32_t y, std::int32_t x0,
                              std::uint32_t count, Float4* row) {
  for (std::uint32_t i = 0; i < count; ++i)
    row[i] = EncodeForPresent(encoding, x0 + static_cast<std::int32_t>(i), y, row[i]);
}

void EncodeRowForPresent(const PresentEncoding& encoding, std::int32_t y, std::int32_t x0,
                         std::uint32_t count, Float4* row) {
  if (crl::gpu::soft::RowKernelsUseX86V3()) {
    EncodeRowForPresentX86V3(encoding, y, x0, count, row);
  } else {
    EncodeRowForPresentPlain(encoding, y, x0, count, row);
  }
}

}  // namespace rhv::gfx
