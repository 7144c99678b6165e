#include "gpu/compositor/layer_rows.h"

#include "gpu/software/vector_target.h"

namespace rhv::gfx {

namespace v3 = crl::gpu::soft::x86v3;

namespace {

// PlaceLayerRow of the span's pixels from `from` on, the first `covered` already placed.
std::uint32_t PlaceLayerPixels(const LayerPlacement& placement, const soft::Span& span,
                               std::uint32_t from, std::uint32_t covered, float* coverage,
                               float* u, float* v, std::int32_t* pixel) {
  const float py = static_cast<float>(span.y) + 0.5f;
  for (std::int32_t x = span.x0 + static_cast<std::int32_t>(from); x < span.x1; ++x) {
    const LayerPlacement::Place place = placement.At(x, py);
    const auto i = static_cast<std::size_t>(x - span.x0);
    coverage[i] = LayerPlacement::CoverageOf(place);
    if (!(coverage[i] > 0.0f)) continue;
    u[covered] = place.sx / placement.width;
    v[covered] = place.sy / placement.height;
    pixel[covered] = x - span.x0;
    ++covered;
  }
  return covered;
}

// OverCoveredRow of pixels `from` to `count`.
void OverCoveredPixels(const Float4* colors, const float* coverage, float opacity,
                       std::uint32_t from, std::uint32_t count, Float4* out) {
  for (std::uint32_t i = from; i < count; ++i) {
    Float4 color;
    if (coverage[i] > 0.0f) color = Scaled(colors[i], coverage[i]);
    out[i] = Over(Scaled(color, opacity), out[i]);
  }
}

// std::min's choice: `a` unless `b` is below it.
RHV_X86_V3 inline __m256 MinOf(__m256 a, __m256 b) {
  return _mm256_min_ps(b, a);
}

RHV_X86_V3 std::uint32_t PlaceLayerRowX86V3(const LayerPlacement& p, const soft::Span& span,
                                            float* coverage, float* u, float* v,
                                            std::int32_t* pixel) {
  const LayerConstants& k = p.k;
  const auto count = static_cast<std::uint32_t>(span.x1 - span.x0);
  const float py = static_cast<float>(span.y) + 0.5f;
  const __m256 dy = _mm256_set1_ps(py - k.positionPx[1]);
  const __m256 s = _mm256_set1_ps(p.s);
  const __m256 c = _mm256_set1_ps(p.c);
  const __m256 minusS = _mm256_set1_ps(-p.s);
  const __m256 sDy = _mm256_mul_ps(s, dy);
  const __m256 cDy = _mm256_mul_ps(c, dy);
  const __m256 zero = _mm256_setzero_ps();
  std::uint32_t covered = 0;
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i xs = _mm256_add_epi32(
        _mm256_set1_epi32(span.x0 + static_cast<std::int32_t>(i)),
        _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 px = _mm256_add_ps(_mm256_cvtepi32_ps(xs), _mm256_set1_ps(0.5f));
    const __m256 dx = _mm256_sub_ps(px, _mm256_set1_ps(k.positionPx[0]));
    const __m256 lx = _mm256_add_ps(_mm256_mul_ps(c, dx), sDy);
    const __m256 ly = _mm256_add_ps(_mm256_mul_ps(minusS, dx), cDy);
    const __m256 sx = _mm256_add_ps(_mm256_set1_ps(k.anchorPx[0]),
                                    _mm256_mul_ps(lx, _mm256_set1_ps(k.inverseScale[0])));
    const __m256 sy = _mm256_add_ps(_mm256_set1_ps(k.anchorPx[1]),
                                    _mm256_mul_ps(ly, _mm256_set1_ps(k.inverseScale[1])));
    const __m256 edgeX = _mm256_mul_ps(MinOf(_mm256_sub_ps(sx, _mm256_set1_ps(p.left)),
                                             _mm256_sub_ps(_mm256_set1_ps(p.right), sx)),
                                       _mm256_set1_ps(p.scaleX));
    const __m256 edgeY = _mm256_mul_ps(MinOf(_mm256_sub_ps(sy, _mm256_set1_ps(p.top)),
                                             _mm256_sub_ps(_mm256_set1_ps(p.bottom), sy)),
                                       _mm256_set1_ps(p.scaleY));
    const __m256 cover = v3::Clamp01(_mm256_add_ps(MinOf(edgeX, edgeY), _mm256_set1_ps(0.5f)));
    _mm256_storeu_ps(coverage + i, cover);
    const int lanes = _mm256_movemask_ps(_mm256_cmp_ps(cover, zero, _CMP_GT_OQ));
    if (lanes == 0) continue;
    const __m256 us = _mm256_div_ps(sx, _mm256_set1_ps(p.width));
    const __m256 vs = _mm256_div_ps(sy, _mm256_set1_ps(p.height));
    if (lanes == 0xFF) {
      _mm256_storeu_ps(u + covered, us);
      _mm256_storeu_ps(v + covered, vs);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel + covered),
                          _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(i)),
                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
      covered += 8;
      continue;
    }
    alignas(32) float laneU[8];
    alignas(32) float laneV[8];
    _mm256_store_ps(laneU, us);
    _mm256_store_ps(laneV, vs);
    for (int lane = 0; lane < 8; ++lane) {
      if ((lanes & (1 << lane)) == 0) continue;
      u[covered] = laneU[lane];
      v[covered] = laneV[lane];
      pixel[covered] = static_cast<std::int32_t>(i) + lane;
      ++covered;
    }
  }
  return PlaceLayerPixels(p, span, i, covered, coverage, u, v, pixel);
}

// A colour channel scaled by its coverage where covered (0 elsewhere), then by the opacity.
RHV_X86_V3 inline __m256 CoveredChannel(__m256 channel, __m256 cover, __m256 covered,
                                        __m256 opacity) {
  return _mm256_mul_ps(_mm256_and_ps(covered, _mm256_mul_ps(channel, cover)), opacity);
}

RHV_X86_V3 void OverCoveredRowX86V3(const Float4* colors, const float* coverage, float opacity,
                                    std::uint32_t count, Float4* out) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 scale = _mm256_set1_ps(opacity);
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 cover = _mm256_loadu_ps(coverage + i);
    const __m256 covered = _mm256_cmp_ps(cover, zero, _CMP_GT_OQ);
    const v3::Block color = v3::LoadBlock(colors + i);
    const v3::Block layer = {CoveredChannel(color.r, cover, covered, scale),
                             CoveredChannel(color.g, cover, covered, scale),
                             CoveredChannel(color.b, cover, covered, scale),
                             CoveredChannel(color.a, cover, covered, scale)};
    v3::StoreBlock(v3::Over(layer, v3::LoadBlock(out + i)), out + i);
  }
  OverCoveredPixels(colors, coverage, opacity, i, count, out);
}

}  // namespace

std::uint32_t PlaceLayerRow(const LayerPlacement& placement, const soft::Span& span,
                            float* coverage, float* u, float* v, std::int32_t* pixel) {
  if (soft::RowKernelsUseX86V3()) return PlaceLayerRowX86V3(placement, span, coverage, u, v, pixel);
  return PlaceLayerPixels(placement, span, 0, 0, coverage, u, v, pixel);
}

void OverCoveredRow(const Float4* colors, const float* coverage, float opacity,
                    std::uint32_t count, Float4* out) {
  if (soft::RowKernelsUseX86V3()) {
    OverCoveredRowX86V3(colors, coverage, opacity, count, out);
  } else {
    OverCoveredPixels(colors, coverage, opacity, 0, count, out);
  }
}

}  // namespace rhv::gfx
