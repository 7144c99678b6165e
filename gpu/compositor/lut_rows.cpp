#include "gpu/compositor/lut_rows.h"

#include <algorithm>

#include "gpu/compositor/present_encoding.h"
#include "gpu/compositor/srgb_decode_rows.h"
#include "gpu/software/vector_target.h"

namespace rhv::gfx {

namespace v3 = crl::gpu::soft::x86v3;

namespace {

// Room for a row of LUT reads: the pixels read, their coordinates, alpha and the colours read.
struct LutReads {
  std::vector<std::uint32_t> pixel;
  std::vector<float> u;
  std::vector<float> v;
  std::vector<float> w;
  std::vector<float> r;
  std::vector<float> g;
  std::vector<float> b;
  std::vector<float> a;
  std::vector<Float4> mapped;
  std::vector<Float4> linear;
  void Reserve(std::size_t count) {
    if (pixel.size() >= count + 8) return;
    for (std::vector<float>* channel : {&u, &v, &w, &r, &g, &b, &a})
      channel->resize(count + 8);
    pixel.resize(count + 8);
    mapped.resize(count + 8);
    linear.resize(count + 8);
  }
};

// Where a straight linear channel falls in the table: its sRGB encoding through the domain,
// onto the centres of the first and last entries.
inline float Coordinate(const LutConstants& lut, float n, float linear, int channel) {
  const float encoded = LinearToSrgb(linear);
  const float t = Clamp01((encoded - lut.lutDomainMin[channel]) * lut.lutDomainScale[channel]);
  return t * (n - 1.0f) / n + 0.5f / n;
}

// One pixel's coordinates into the reads, when it has anything to grade.
inline void AddRead(const LutConstants& lut, float n, const Float4& in, std::uint32_t pixel,
                    LutReads& reads, std::uint32_t& read) {
  if (!(in.a > 0.0f)) return;
  const Rgb straight = Unpremultiplied(in);
  reads.pixel[read] = pixel;
  reads.u[read] = Coordinate(lut, n, straight.r, 0);
  reads.v[read] = Coordinate(lut, n, straight.g, 1);
  reads.w[read] = Coordinate(lut, n, straight.b, 2);
  reads.a[read] = in.a;
  ++read;
}

RHV_X86_V3 inline __m256 CoordinateBlock(const LutConstants& lut, float n, __m256 linear,
                                         int channel) {
  const __m256 encoded = LinearToSrgbX86V3(linear);
  const __m256 t =
      v3::Clamp01(_mm256_mul_ps(_mm256_sub_ps(encoded, _mm256_set1_ps(lut.lutDomainMin[channel])),
                                _mm256_set1_ps(lut.lutDomainScale[channel])));
  return _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(t, _mm256_set1_ps(n - 1.0f)), _mm256_set1_ps(n)),
                       _mm256_set1_ps(0.5f / n));
}

RHV_X86_V3 std::uint32_t AddReadsX86V3(const LutConstants& lut, float n, const Float4* row,
                                       std::uint32_t count, LutReads& reads) {
  std::uint32_t read = 0;
  std::uint32_t i = 0;
  const __m256 zero = _mm256_setzero_ps();
  for (; i + 8 <= count; i += 8) {
    const v3::Block c = v3::LoadBlock(row + i);
    const __m256 graded = _mm256_cmp_ps(c.a, zero, _CMP_GT_OQ);
    const int lanes = _mm256_movemask_ps(graded);
    if (lanes == 0) continue;
    // Unpremultiplied: no division where alpha is 1.
    v3::Block straight = c;
    if (_mm256_movemask_ps(_mm256_cmp_ps(c.a, _mm256_set1_ps(1.0f), _CMP_EQ_OQ)) != 0xFF) {
      straight.r = _mm256_and_ps(graded, _mm256_div_ps(c.r, c.a));
      straight.g = _mm256_and_ps(graded, _mm256_div_ps(c.g, c.a));
      straight.b = _mm256_and_ps(graded, _mm256_div_ps(c.b, c.a));
    }
    const __m256 u8 = CoordinateBlock(lut, n, straight.r, 0);
    const __m256 v8 = CoordinateBlock(lut, n, straight.g, 1);
    const __m256 w8 = CoordinateBlock(lut, n, straight.b, 2);
    if (lanes == 0xFF) {
      // Every pixel is read: the eight go in as they are.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(reads.pixel.data() + read),
                          _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(i)),
                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
      _mm256_storeu_ps(reads.u.data() + read, u8);
      _mm256_storeu_ps(reads.v.data() + read, v8);
      _mm256_storeu_ps(reads.w.data() + read, w8);
      _mm256_storeu_ps(reads.a.data() + read, c.a);
      read += 8;
      continue;
    }
    alignas(32) float u[8];
    alignas(32) float v[8];
    alignas(32) float w[8];
    alignas(32) float a[8];
    _mm256_store_ps(u, u8);
    _mm256_store_ps(v, v8);
    _mm256_store_ps(w, w8);
    _mm256_store_ps(a, c.a);
    for (int lane = 0; lane < 8; ++lane) {
      if ((lanes & (1 << lane)) == 0) continue;
      reads.pixel[read] = i + static_cast<std::uint32_t>(lane);
      reads.u[read] = u[lane];
      reads.v[read] = v[lane];
      reads.w[read] = w[lane];
      reads.a[read] = a[lane];
      ++read;
    }
  }
  for (; i < count; ++i)
    AddRead(lut, n, row[i], i, reads, read);
  return read;
}

}  // namespace

void LutRow(const LutConstants& lut, const crl::gpu::soft::ShaderResourceView& table,
            std::uint32_t count, Float4* row) {
  thread_local LutReads reads;
  reads.Reserve(count);
  const float n = std::max(lut.lutSize, 2.0f);
  std::uint32_t read = 0;
  if (crl::gpu::soft::RowKernelsUseX86V3()) {
    read = AddReadsX86V3(lut, n, row, count, reads);
  } else {
    for (std::uint32_t i = 0; i < count; ++i)
      AddRead(lut, n, row[i], i, reads, read);
  }
  crl::gpu::soft::Sample3DRow(table, reads.u.data(), reads.v.data(), reads.w.data(), read,
                              reads.mapped.data());
  for (std::uint32_t k = 0; k < read; ++k) {
    reads.r[k] = reads.mapped[k].r;
    reads.g[k] = reads.mapped[k].g;
    reads.b[k] = reads.mapped[k].b;
  }
  // Reads are made in pixel order, so where every pixel was read each result is its pixel's.
  const bool whole = read == count;
  PremultipliedFromSrgbRow(reads.r.data(), reads.g.data(), reads.b.data(), reads.a.data(), read,
                           whole ? row : reads.linear.data());
  if (whole) return;
  for (std::uint32_t k = 0; k < read; ++k)
    row[reads.pixel[k]] = reads.linear[k];
}

}  // namespace rhv::gfx
