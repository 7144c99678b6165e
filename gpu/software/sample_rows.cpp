#include "gpu/software/sample_rows.h"

#include <limits>

#include "gpu/software/vector_target.h"

namespace crl::gpu::soft {
namespace {

// Where the reads of eight lanes fall: the two columns and rows of each read (clamped to the
// picture as the clamp addressing does), its weights, and the lanes whose coordinates are finite.
struct Taps {
  __m256i x0, x1, y0, y1;
  __m256 tx, ty;
  __m256 finite;
};

RHV_X86_V3 inline __m256i ClampIndex(__m256i i, __m256i last) {
  return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), last);
}

RHV_X86_V3 inline Taps TapsOf(__m256 u, __m256 v, std::int32_t width, std::int32_t height) {
  Taps t;
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
  t.finite = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(u, magnitude), infinity, _CMP_LT_OQ),
                           _mm256_cmp_ps(_mm256_and_ps(v, magnitude), infinity, _CMP_LT_OQ));
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 x = _mm256_sub_ps(_mm256_mul_ps(u, _mm256_set1_ps(static_cast<float>(width))), half);
  const __m256 y =
      _mm256_sub_ps(_mm256_mul_ps(v, _mm256_set1_ps(static_cast<float>(height))), half);
  const __m256 fx = _mm256_floor_ps(x);
  const __m256 fy = _mm256_floor_ps(y);
  t.tx = _mm256_sub_ps(x, fx);
  t.ty = _mm256_sub_ps(y, fy);
  // Far outside, every tap is the edge: the integers stay in range.
  const __m256 low = _mm256_set1_ps(-1.0e8f);
  const __m256 high = _mm256_set1_ps(1.0e8f);
  const __m256i ix = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(fx, low), high));
  const __m256i iy = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(fy, low), high));
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i lastX = _mm256_set1_epi32(width - 1);
  const __m256i lastY = _mm256_set1_epi32(height - 1);
  t.x0 = ClampIndex(ix, lastX);
  t.x1 = ClampIndex(_mm256_add_epi32(ix, one), lastX);
  t.y0 = ClampIndex(iy, lastY);
  t.y1 = ClampIndex(_mm256_add_epi32(iy, one), lastY);
  return t;
}

RHV_X86_V3 inline __m256 Lerp(__m256 a, __m256 b, __m256 t) {
  return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}

// Each lane's value spread over the four channels of its pixel, for pixels `first` and
// `first` + 1 of the eight.
RHV_X86_V3 inline __m256 PerPixel(__m256 lanes, int first) {
  const __m256i index =
      _mm256_setr_epi32(first, first, first, first, first + 1, first + 1, first + 1, first + 1);
  return _mm256_permutevar8x32_ps(lanes, index);
}

// The byte offsets of the texels at columns x and rows y.
RHV_X86_V3 inline __m256i Offsets(__m256i x, __m256i y, std::int32_t pitch, int texelShift) {
  return _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(pitch)),
                          _mm256_sll_epi32(x, _mm_cvtsi32_si128(texelShift)));
}

// Byte `shift / 8` of each packed texel, read as byte / 255.
RHV_X86_V3 inline __m256 ByteChannel(__m256i packed, int shift) {
  const __m256i byte =
      _mm256_and_si256(_mm256_srl_epi32(packed, _mm_cvtsi32_si128(shift)), _mm256_set1_epi32(0xFF));
  return _mm256_div_ps(_mm256_cvtepi32_ps(byte), _mm256_set1_ps(255.0f));
}

RHV_X86_V3 inline __m256 Bilinear(const Taps& t, __m256 a, __m256 b, __m256 c, __m256 d) {
  return _mm256_and_ps(t.finite, Lerp(Lerp(a, b, t.tx), Lerp(c, d, t.tx), t.ty));
}

// Reads of a picture at (nearly) its own size: lane i's left column is first + i or
// first + i + 1, each with its right neighbour, and all lanes read the same two rows. Then the
// taps are ten texels from `first` on of each row, and `next` marks the lanes (all four or eight
// bytes of each) that start one column on.
struct ColumnRun {
  std::int32_t first = -1;  // -1 when the reads are not such a run
  __m256i next;
};

RHV_X86_V3 inline ColumnRun ColumnRunOf(const Taps& t, std::int32_t width) {
  ColumnRun run;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i offsets = _mm256_sub_epi32(t.x0, lanes);
  const __m256i low = _mm256_min_epi32(offsets, _mm256_permute2x128_si256(offsets, offsets, 1));
  // The smallest offset of the eight, spread to every lane.
  __m256i least = _mm256_min_epi32(low, _mm256_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
  least = _mm256_min_epi32(least, _mm256_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m256i next = _mm256_cmpeq_epi32(offsets, _mm256_add_epi32(least, one));
  const __m256i inRun = _mm256_or_si256(_mm256_cmpeq_epi32(offsets, least), next);
  const __m256i right = _mm256_cmpeq_epi32(t.x1, _mm256_add_epi32(t.x0, one));
  const __m256i rows =
      _mm256_and_si256(_mm256_cmpeq_epi32(t.y0, _mm256_set1_epi32(_mm256_cvtsi256_si32(t.y0))),
                       _mm256_cmpeq_epi32(t.y1, _mm256_set1_epi32(_mm256_cvtsi256_si32(t.y1))));
  const std::int32_t start = _mm256_cvtsi256_si32(least);
  if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(inRun, right), rows)) != -1 ||
      start < 0 || start + 10 > width) {
    return run;
  }
  run.first = start;
  run.next = next;
  return run;
}

// Half-float texels: each tap is eight bytes per read, widened exactly; gathered, or picked
// from a run of the two rows.
RHV_X86_V3 void SampleHalfBlock(const std::byte* base, std::int32_t pitch, std::int32_t width,
                                const Taps& t, Float4* out) {
  // values[tap][pair]: pixels 2 pair and 2 pair + 1 of the eight, four channels each.
  __m256 values[4][4];
  if (const ColumnRun run = ColumnRunOf(t, width); run.first >= 0) {
    const std::int32_t ys[2] = {_mm256_cvtsi256_si32(t.y0), _mm256_cvtsi256_si32(t.y1)};
    for (int row = 0; row < 2; ++row) {
      const std::byte* texels = base + static_cast<std::ptrdiff_t>(ys[row]) * pitch +
                                static_cast<std::ptrdiff_t>(run.first) * 8;
      // pairs[p]: texels 2 p and 2 p + 1 of the run; shifted[p]: 2 p + 1 and 2 p + 2.
      __m256 pairs[5];
      for (int p = 0; p < 5; ++p)
        pairs[p] = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + p * 16)));
      for (int pair = 0; pair < 4; ++pair) {
        const __m256 shifted = _mm256_permute2f128_ps(pairs[pair], pairs[pair + 1], 0x21);
        // The lanes of pixels 2 pair and 2 pair + 1, each over its four channels.
        const __m256 next = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(
            run.next, _mm256_setr_epi32(2 * pair, 2 * pair, 2 * pair, 2 * pair, 2 * pair + 1,
                                        2 * pair + 1, 2 * pair + 1, 2 * pair + 1)));
        values[2 * row][pair] = _mm256_blendv_ps(pairs[pair], shifted, next);
        values[2 * row + 1][pair] = _mm256_blendv_ps(shifted, pairs[pair + 1], next);
      }
    }
  } else {
    const __m256i taps[4] = {Offsets(t.x0, t.y0, pitch, 3), Offsets(t.x1, t.y0, pitch, 3),
                             Offsets(t.x0, t.y1, pitch, 3), Offsets(t.x1, t.y1, pitch, 3)};
    const auto* bytes = reinterpret_cast<const long long*>(base);
    for (int k = 0; k < 4; ++k) {
      const __m256i low = _mm256_i32gather_epi64(bytes, _mm256_castsi256_si128(taps[k]), 1);
      const __m256i high = _mm256_i32gather_epi64(bytes, _mm256_extracti128_si256(taps[k], 1), 1);
      values[k][0] = _mm256_cvtph_ps(_mm256_castsi256_si128(low));
      values[k][1] = _mm256_cvtph_ps(_mm256_extracti128_si256(low, 1));
      values[k][2] = _mm256_cvtph_ps(_mm256_castsi256_si128(high));
      values[k][3] = _mm256_cvtph_ps(_mm256_extracti128_si256(high, 1));
    }
  }
  auto* to = reinterpret_cast<float*>(out);
  for (int pair = 0; pair < 4; ++pair) {
    const __m256 tx = PerPixel(t.tx, 2 * pair);
    const __m256 ty = PerPixel(t.ty, 2 * pair);
    const __m256 top = Lerp(values[0][pair], values[1][pair], tx);
    const __m256 bottom = Lerp(values[2][pair], values[3][pair], tx);
    const __m256 finite = PerPixel(t.finite, 2 * pair);
    _mm256_storeu_ps(to + pair * 8, _mm256_and_ps(finite, Lerp(top, bottom, ty)));
  }
}

// 8-bit BGRA texels: each tap a gather of the four bytes, each byte read as byte / 255.
RHV_X86_V3 void SampleBgraBlock(const std::byte* base, std::int32_t pitch, std::int32_t width,
                                const Taps& t, Float4* out) {
  const auto* words = reinterpret_cast<const int*>(base);
  x86v3::Block taps[4];
  const __m256i xs[4] = {t.x0, t.x1, t.x0, t.x1};
  const __m256i ys[4] = {t.y0, t.y0, t.y1, t.y1};
  const ColumnRun run = ColumnRunOf(t, width);
  for (int k = 0; k < 4; ++k) {
    __m256i packed;
    if (run.first >= 0) {
      // Texels first + i + k % 2 of the row, or the next where the lane starts one column on.
      const std::byte* texels =
          base + static_cast<std::ptrdiff_t>(_mm256_cvtsi256_si32(ys[k])) * pitch +
          static_cast<std::ptrdiff_t>(run.first + k % 2) * 4;
      packed = _mm256_blendv_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 4)), run.next);
    } else {
      packed = _mm256_i32gather_epi32(words, Offsets(xs[k], ys[k], pitch, 2), 1);
    }
    taps[k] = {ByteChannel(packed, 16), ByteChannel(packed, 8), ByteChannel(packed, 0),
               ByteChannel(packed, 24)};
  }
  x86v3::StoreBlock({Bilinear(t, taps[0].r, taps[1].r, taps[2].r, taps[3].r),
                     Bilinear(t, taps[0].g, taps[1].g, taps[2].g, taps[3].g),
                     Bilinear(t, taps[0].b, taps[1].b, taps[2].b, taps[3].b),
                     Bilinear(t, taps[0].a, taps[1].a, taps[2].a, taps[3].a)},
                    out);
}

RHV_X86_V3 std::uint32_t SampleBlocks(const ShaderResourceView& view, const float* u,
                                      const float* v, std::uint32_t count, Float4* out) {
  const Resource& r = *view.resource;
  const Subresource& sub = r.Sub(view.mostDetailedMip);
  const auto width = static_cast<std::int32_t>(sub.width);
  const auto height = static_cast<std::int32_t>(sub.height);
  const bool half = view.format == Format::R16G16B16A16Float;
  const std::byte* base = r.Data(view.mostDetailedMip);
  const auto pitch = static_cast<std::int32_t>(sub.rowPitch);
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const Taps taps = TapsOf(_mm256_loadu_ps(u + i), _mm256_loadu_ps(v + i), width, height);
    if (half) {
      SampleHalfBlock(base, pitch, width, taps, out + i);
    } else {
      SampleBgraBlock(base, pitch, width, taps, out + i);
    }
  }
  return i;
}

// Where the reads of eight lanes fall along one axis of a 3D table of `size` entries, as
// Sample3D places them: the coordinate (0 where it is not finite) onto the entries' centres,
// clamped to the table, the entries below and above and the weight between them.
struct Axis3D {
  __m256i i0, i1;
  __m256 t;
};

RHV_X86_V3 inline Axis3D Axis3DOf(__m256 coordinate, std::int32_t size) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 finite = _mm256_cmp_ps(_mm256_and_ps(coordinate, magnitude),
                                      _mm256_set1_ps(std::numeric_limits<float>::infinity()),
                                      _CMP_LT_OQ);
  const float last = static_cast<float>(size - 1);
  __m256 c = _mm256_and_ps(
      finite, _mm256_sub_ps(_mm256_mul_ps(coordinate, _mm256_set1_ps(static_cast<float>(size))),
                            _mm256_set1_ps(0.5f)));
  // std::clamp's choices: below 0 gives 0, above the last entry the last, anything else itself.
  c = _mm256_blendv_ps(c, _mm256_setzero_ps(), _mm256_cmp_ps(c, _mm256_setzero_ps(), _CMP_LT_OQ));
  c = _mm256_blendv_ps(c, _mm256_set1_ps(last), _mm256_cmp_ps(_mm256_set1_ps(last), c, _CMP_LT_OQ));
  const __m256 f = _mm256_floor_ps(c);
  Axis3D axis;
  axis.i0 = _mm256_cvttps_epi32(f);
  axis.i1 = _mm256_min_epi32(_mm256_add_epi32(axis.i0, _mm256_set1_epi32(1)),
                             _mm256_set1_epi32(size - 1));
  axis.t = _mm256_sub_ps(c, f);
  return axis;
}

// The byte offsets of the texels at columns x, rows y and slices z.
RHV_X86_V3 inline __m256i Offsets3D(__m256i x, __m256i y, __m256i z, std::int32_t rowPitch,
                                   std::int32_t depthPitch) {
  return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(z, _mm256_set1_epi32(depthPitch)),
                                           _mm256_mullo_epi32(y, _mm256_set1_epi32(rowPitch))),
                          _mm256_slli_epi32(x, 4));
}

// Eight trilinear reads of a table of four floats a texel, two pixels to a vector, with the
// blends of the plain read in its order.
RHV_X86_V3 void Sample3DBlock(const std::byte* base, std::int32_t rowPitch,
                              std::int32_t depthPitch, const std::int32_t size[3], const float* u,
                              const float* v, const float* w, Float4* out) {
  const Axis3D x = Axis3DOf(_mm256_loadu_ps(u), size[0]);
  const Axis3D y = Axis3DOf(_mm256_loadu_ps(v), size[1]);
  const Axis3D z = Axis3DOf(_mm256_loadu_ps(w), size[2]);
  // corners[c][lane]: corner c = x + 2 y + 4 z (0 below, 1 above on each axis).
  alignas(32) std::int32_t corners[8][8];
  for (int c = 0; c < 8; ++c) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(corners[c]),
                       Offsets3D((c & 1) != 0 ? x.i1 : x.i0, (c & 2) != 0 ? y.i1 : y.i0,
                                 (c & 4) != 0 ? z.i1 : z.i0, rowPitch, depthPitch));
  }
  const auto* bytes = reinterpret_cast<const char*>(base);
  auto* to = reinterpret_cast<float*>(out);
  for (int pair = 0; pair < 4; ++pair) {
    const int first = 2 * pair;
    const __m256 tx = PerPixel(x.t, first);
    const __m256 ty = PerPixel(y.t, first);
    const __m256 tz = PerPixel(z.t, first);
    __m256 texels[8];
    for (int c = 0; c < 8; ++c) {
      texels[c] =
          _mm256_loadu2_m128(reinterpret_cast<const float*>(bytes + corners[c][first + 1]),
                             reinterpret_cast<const float*>(bytes + corners[c][first]));
    }
    const __m256 c00 = Lerp(texels[0], texels[1], tx);
    const __m256 c10 = Lerp(texels[2], texels[3], tx);
    const __m256 c01 = Lerp(texels[4], texels[5], tx);
    const __m256 c11 = Lerp(texels[6], texels[7], tx);
    _mm256_storeu_ps(to + pair * 8, Lerp(Lerp(c00, c10, ty), Lerp(c01, c11, ty), tz));
  }
}

}  // namespace

std::uint32_t SampleRowX86V3(const ShaderResourceView& view, const SamplerDesc& sampler,
                             const float* u, const float* v, std::uint32_t count, Float4* out) {
  if (!RowKernelsUseX86V3() || sampler.minMag != Filter::Linear ||
      sampler.addressU != AddressMode::Clamp || sampler.addressV != AddressMode::Clamp ||
      (view.format != Format::R16G16B16A16Float && view.format != Format::B8G8R8A8Unorm)) {
    return 0;
  }
  const Subresource& sub = view.resource->Sub(view.mostDetailedMip);
  // Byte offsets of every texel must fit the gathers' 32-bit indices.
  if (sub.width == 0 || sub.height == 0 ||
      sub.rowPitch * sub.height >=
          static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return 0;
  return SampleBlocks(view, u, v, count, out);
}

std::uint32_t Sample3DRowX86V3(const ShaderResourceView& view, const float* u, const float* v,
                               const float* w, std::uint32_t count, Float4* out) {
  if (!RowKernelsUseX86V3() || view.format != Format::R32G32B32A32Float) return 0;
  const Resource& r = *view.resource;
  const Subresource& sub = r.Sub(view.mostDetailedMip);
  // Byte offsets of every texel must fit 32-bit lanes.
  if (sub.width == 0 || sub.height == 0 || sub.depth == 0 ||
      sub.depthPitch * sub.depth >=
          static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return 0;
  const std::int32_t size[3] = {static_cast<std::int32_t>(sub.width),
                                static_cast<std::int32_t>(sub.height),
                                static_cast<std::int32_t>(sub.depth)};
  const std::byte* base = r.Data(view.mostDetailedMip);
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Sample3DBlock(base, static_cast<std::int32_t>(sub.rowPitch),
                  static_cast<std::int32_t>(sub.depthPitch), size, u + i, v + i, w + i, out + i);
  }
  return i;
}

}  // namespace crl::gpu::soft
