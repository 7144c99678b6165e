#include "gpu/compositor/plain_layers.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "gpu/compositor/one_to_one.h"
#include "gpu/compositor/present_encoding.h"
#include "gpu/compositor/shader_blocks.h"
#include "gpu/compositor/vector_target.h"

namespace rhv::gfx {
namespace {

// One layer of the pass over one row: its picture, its decoding and the pixels of the span it
// covers, [begin, end) counted from the span's first pixel.
struct LayerRow {
  const soft::ShaderResourceView* view = nullptr;
  const PlainLayerConstants* k = nullptr;
  SourceDecoding decoding;
  ByteDecoding bytes;
  std::int32_t row = 0;
  std::int32_t firstColumn = 0;  // of the span's first pixel
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

LayerRow LayerRowOf(const soft::ShaderResourceView* view, const PlainLayerConstants& k,
                    const soft::Span& span) {
  LayerRow layer;
  layer.k = &k;
  if (view == nullptr) return layer;
  layer.view = view;
  layer.decoding = {k.premultiplied != 0, k.transfer, k.primaries};
  layer.bytes = ByteDecodingFor(view->format, layer.decoding);
  const auto width = static_cast<std::int32_t>(soft::ViewWidth(*view));
  const auto height = static_cast<std::int32_t>(soft::ViewHeight(*view));
  layer.row = span.y - k.offset[1];
  layer.firstColumn = span.x0 - k.offset[0];
  if (layer.row < 0 || layer.row >= height) return layer;
  const std::int32_t count = span.x1 - span.x0;
  layer.begin = static_cast<std::uint32_t>(std::clamp(-layer.firstColumn, 0, count));
  layer.end = static_cast<std::uint32_t>(std::clamp(width - layer.firstColumn, 0, count));
  if (layer.end < layer.begin) layer.end = layer.begin;
  return layer;
}

std::vector<Float4>& DecodedRow(std::size_t count) {
  thread_local std::vector<Float4> row;
  if (row.size() < count) row.resize(count);
  return row;
}

std::vector<std::uint16_t>& RoundingRow(std::size_t count) {
  thread_local std::vector<std::uint16_t> row;
  if (row.size() < count * 4) row.resize(count * 4);
  return row;
}

// The layer's texels under its covered pixels from pixel `from` on, at their pixels' places in
// `texels`.
void DecodeCovered(const LayerRow& layer, Float4* texels, std::uint32_t from = 0) {
  const std::uint32_t first = std::max(layer.begin, from);
  if (layer.end <= first) return;
  DecodeSourceRow(*layer.view, layer.firstColumn + static_cast<std::int32_t>(first),
                  layer.end - first, layer.row, layer.decoding, texels + first);
}

// The layer pass's arithmetic at one pixel: the texel where covered (its coverage is exactly 1
// there), nothing elsewhere, scaled by the opacity and laid over what is below.
inline Float4 OverPixel(const LayerRow& layer, std::uint32_t i, const Float4* texels,
                        const Float4& below) {
  const Float4 color = i >= layer.begin && i < layer.end ? texels[i] : Float4{};
  return Over(Scaled(color, layer.k->opacity), below);
}

void BlendLayerPlain(const LayerRow& layer, std::uint32_t count, Float4* out) {
  std::vector<Float4>& texels = DecodedRow(count);
  DecodeCovered(layer, texels.data());
  for (std::uint32_t i = 0; i < count; ++i)
    out[i] = OverPixel(layer, i, texels.data(), out[i]);
  std::vector<std::uint16_t>& half = RoundingRow(count);
  soft::StoreRowBaseline(soft::Format::R16G16B16A16Float, out, count, half.data());
  soft::LoadRowBaseline(soft::Format::R16G16B16A16Float, half.data(), count, out);
}

// Eight texels of an 8-bit picture through its byte table, rounded to half floats; `lanes`
// marks the covered ones (the others read nothing and come out as 0).
RHV_X86_V3 x86v3::Block GatherBytes(const LayerRow& layer, const std::uint8_t* texels,
                                    __m256i lanes) {
  const __m256i packed = _mm256_maskload_epi32(reinterpret_cast<const int*>(texels), lanes);
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i alpha = _mm256_srli_epi32(packed, 24);
  const __m256i base = _mm256_slli_epi32(alpha, 8);
  const __m256i red =
      _mm256_add_epi32(base, _mm256_and_si256(_mm256_srli_epi32(packed, 16), byteMask));
  const __m256i green =
      _mm256_add_epi32(base, _mm256_and_si256(_mm256_srli_epi32(packed, 8), byteMask));
  const __m256i blue = _mm256_add_epi32(base, _mm256_and_si256(packed, byteMask));
  const __m256 covered = _mm256_castsi256_ps(lanes);
  const __m256 zero = _mm256_setzero_ps();
  const x86v3::Block texel = {
      _mm256_mask_i32gather_ps(zero, layer.bytes.channel, red, covered, 4),
      _mm256_mask_i32gather_ps(zero, layer.bytes.channel, green, covered, 4),
      _mm256_mask_i32gather_ps(zero, layer.bytes.channel, blue, covered, 4),
      _mm256_mask_i32gather_ps(zero, layer.bytes.alpha, alpha, covered, 4)};
  return x86v3::RoundToHalf(texel);
}

RHV_X86_V3 void BlendLayerX86V3(const LayerRow& layer, std::uint32_t count, Float4* out) {
  const bool table = layer.bytes.channel != nullptr;
  Float4* texels = nullptr;
  if (!table) {
    texels = DecodedRow(count).data();
    DecodeCovered(layer, texels);
  }
  const std::uint8_t* bytes =
      table && layer.end > layer.begin
          ? reinterpret_cast<const std::uint8_t*>(layer.view->resource->RowPointer(
                layer.view->mostDetailedMip, static_cast<std::uint32_t>(layer.row)))
          : nullptr;
  // A transparent texel (all four bytes 0) decodes to +0 everywhere in every table: blocks of
  // them only turn a negative zero below into a positive one.
  const bool zeroIsClear = table && std::bit_cast<std::uint32_t>(layer.bytes.channel[0]) == 0 &&
                           std::bit_cast<std::uint32_t>(layer.bytes.alpha[0]) == 0;
  const float opacity = layer.k->opacity;
  const __m256 zero = _mm256_setzero_ps();
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i begin = _mm256_set1_epi32(static_cast<std::int32_t>(layer.begin));
  const __m256i end = _mm256_set1_epi32(static_cast<std::int32_t>(layer.end));
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    x86v3::Block below = x86v3::LoadBlock(out + i);
    const bool none = i + 8 <= layer.begin || i >= layer.end;
    if (none) {
      below = {_mm256_add_ps(zero, below.r), _mm256_add_ps(zero, below.g),
               _mm256_add_ps(zero, below.b), _mm256_add_ps(zero, below.a)};
      x86v3::StoreBlock(below, out + i);
      continue;
    }
    const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(i)), laneIndex);
    const __m256i lanes =
        _mm256_andnot_si256(_mm256_cmpgt_epi32(begin, at), _mm256_cmpgt_epi32(end, at));
    x86v3::Block color;
    if (table) {
      const std::uint8_t* block =
          bytes + static_cast<std::ptrdiff_t>(layer.firstColumn + static_cast<std::int32_t>(i)) * 4;
      const bool whole = i >= layer.begin && i + 8 <= layer.end;
      if (zeroIsClear && whole &&
          _mm256_testz_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block)),
                             _mm256_set1_epi32(-1))) {
        below = {_mm256_add_ps(zero, below.r), _mm256_add_ps(zero, below.g),
                 _mm256_add_ps(zero, below.b), _mm256_add_ps(zero, below.a)};
        x86v3::StoreBlock(below, out + i);
        continue;
      }
      color = GatherBytes(layer, block, lanes);
    } else {
      const x86v3::Block texel = x86v3::LoadBlock(texels + i);
      const __m256 covered = _mm256_castsi256_ps(lanes);
      color = {_mm256_and_ps(covered, texel.r), _mm256_and_ps(covered, texel.g),
               _mm256_and_ps(covered, texel.b), _mm256_and_ps(covered, texel.a)};
    }
    if (opacity != 1.0f) {
      const __m256 scale = _mm256_set1_ps(opacity);
      color = {_mm256_mul_ps(color.r, scale), _mm256_mul_ps(color.g, scale),
               _mm256_mul_ps(color.b, scale), _mm256_mul_ps(color.a, scale)};
    }
    x86v3::StoreBlock(x86v3::RoundToHalf(x86v3::Over(color, below)), out + i);
  }
  if (i < count) {
    // The last pixels as the plain pass draws them.
    Float4 tail[8];
    if (table) {
      texels = DecodedRow(count).data();
      DecodeCovered(layer, texels, i);
    }
    for (std::uint32_t j = i; j < count; ++j)
      tail[j - i] = OverPixel(layer, j, texels, out[j]);
    std::uint16_t half[32];
    soft::StoreRowBaseline(soft::Format::R16G16B16A16Float, tail, count - i, half);
    soft::LoadRowBaseline(soft::Format::R16G16B16A16Float, half, count - i, out + i);
  }
}

}  // namespace

void ShadePlainLayers(const soft::StageBindings& bindings, const soft::Span& span,
                      soft::Float4* out) {
  const auto* k = bindings.Block<PlainLayersConstants>(kBlockPlainLayers);
  const auto count = static_cast<std::uint32_t>(span.x1 - span.x0);
  if (k == nullptr) {
    std::fill(out, out + count, Float4{});
    return;
  }
  std::fill(out, out + count, Float4{0.0f, 0.0f, 0.0f, k->clearedAlpha});
  const bool vector = soft::RowKernelsUseX86V3();
  const std::uint32_t layers = std::min<std::uint32_t>(k->layerCount, kMaxPlainLayers);
  for (std::uint32_t i = 0; i < layers; ++i) {
    const LayerRow layer = LayerRowOf(bindings.Texture(kSlotPlainLayer0 + i), k->layers[i], span);
    if (vector) {
      BlendLayerX86V3(layer, count, out);
    } else {
      BlendLayerPlain(layer, count, out);
    }
  }
  const PresentEncoding encoding{k->outputTransfer, k->outputPrimaries, SeedBits(k->ditherSeed),
                                 k->ditherScale};
  EncodeRowForPresent(encoding, span.y, span.x0, count, out);
}

}  // namespace rhv::gfx
