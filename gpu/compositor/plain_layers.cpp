#include "gpu/compositor/plain_layers.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "gpu/compositor/one_to_one.h"
#include "gpu/compositor/present_encoding.h"
#include "gpu/compositor/shader_blocks.h"
#include "gpu/software/half.h"
#include "gpu/software/vector_target.h"

namespace rhv::gfx {

namespace v3 = crl::gpu::soft::x86v3;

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

// Room for each layer's decoded row, per thread.
Float4* DecodedRow(std::uint32_t layer, std::size_t count) {
  thread_local std::vector<Float4> rows[kMaxPlainLayers];
  std::vector<Float4>& row = rows[layer];
  if (row.size() < count) row.resize(count);
  return row.data();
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

// A value as a half-float surface keeps it.
inline Float4 RoundedToHalf(const Float4& c) {
  return {soft::HalfToFloat(soft::FloatToHalf(c.r)), soft::HalfToFloat(soft::FloatToHalf(c.g)),
          soft::HalfToFloat(soft::FloatToHalf(c.b)), soft::HalfToFloat(soft::FloatToHalf(c.a))};
}

void BlendLayerPlain(const LayerRow& layer, std::uint32_t count, Float4* out) {
  Float4* texels = DecodedRow(0, count);
  DecodeCovered(layer, texels);
  for (std::uint32_t i = 0; i < count; ++i)
    out[i] = OverPixel(layer, i, texels, out[i]);
  std::vector<std::uint16_t>& half = RoundingRow(count);
  soft::StoreRowBaseline(soft::Format::R16G16B16A16Float, out, count, half.data());
  soft::LoadRowBaseline(soft::Format::R16G16B16A16Float, half.data(), count, out);
}

// Eight texels of an 8-bit picture through its byte table (of half floats); `lanes` marks the
// covered ones (the others read nothing and come out as 0).
RHV_X86_V3 v3::Block GatherBytes(const LayerRow& layer, const std::uint8_t* texels, __m256i lanes) {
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
  return {_mm256_mask_i32gather_ps(zero, layer.bytes.channel, red, covered, 4),
          _mm256_mask_i32gather_ps(zero, layer.bytes.channel, green, covered, 4),
          _mm256_mask_i32gather_ps(zero, layer.bytes.channel, blue, covered, 4),
          _mm256_mask_i32gather_ps(zero, layer.bytes.alpha, alpha, covered, 4)};
}

// What lies below plus nothing: a negative zero turns positive, everything else stays.
RHV_X86_V3 inline v3::Block PlusZero(const v3::Block& below) {
  const __m256 zero = _mm256_setzero_ps();
  return {_mm256_add_ps(zero, below.r), _mm256_add_ps(zero, below.g), _mm256_add_ps(zero, below.b),
          _mm256_add_ps(zero, below.a)};
}

// One layer over pixels i .. i + 7 of the span, rounded as its surface would keep the result.
// `texels` holds the decoded row of a layer without a byte table.
RHV_X86_V3 v3::Block OverBlock(const LayerRow& layer, const std::uint8_t* bytes,
                               const Float4* texels, std::uint32_t i, const v3::Block& below) {
  if (i + 8 <= layer.begin || i >= layer.end) return PlusZero(below);
  const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(i)),
                                      _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i lanes = _mm256_andnot_si256(
      _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(layer.begin)), at),
      _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(layer.end)), at));
  v3::Block color;
  if (bytes != nullptr) {
    const std::uint8_t* block =
        bytes + static_cast<std::ptrdiff_t>(layer.firstColumn + static_cast<std::int32_t>(i)) * 4;
    // A transparent texel (all four bytes 0) decodes to +0 in every table, and +0 laid over
    // what is below only turns its negative zeros positive.
    if (i >= layer.begin && i + 8 <= layer.end &&
        _mm256_testz_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block)),
                           _mm256_set1_epi32(-1))) {
      return PlusZero(below);
    }
    color = GatherBytes(layer, block, lanes);
  } else {
    const v3::Block texel = v3::LoadBlock(texels + i);
    const __m256 covered = _mm256_castsi256_ps(lanes);
    color = {_mm256_and_ps(covered, texel.r), _mm256_and_ps(covered, texel.g),
             _mm256_and_ps(covered, texel.b), _mm256_and_ps(covered, texel.a)};
  }
  const float opacity = layer.k->opacity;
  if (opacity != 1.0f) {
    const __m256 scale = _mm256_set1_ps(opacity);
    color = {_mm256_mul_ps(color.r, scale), _mm256_mul_ps(color.g, scale),
             _mm256_mul_ps(color.b, scale), _mm256_mul_ps(color.a, scale)};
  }
  return v3::RoundToHalf(v3::Over(color, below));
}

// Whether a layer's texels are all transparent bytes over the block or it does not reach it.
RHV_X86_V3 inline bool ClearOver(const LayerRow& layer, const std::uint8_t* bytes,
                                 std::uint32_t i) {
  if (i + 8 <= layer.begin || i >= layer.end) return true;
  if (bytes == nullptr || i < layer.begin || i + 8 > layer.end) return false;
  const std::uint8_t* block =
      bytes + static_cast<std::ptrdiff_t>(layer.firstColumn + static_cast<std::int32_t>(i)) * 4;
  return _mm256_testz_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block)),
                            _mm256_set1_epi32(-1)) != 0;
}

// The present encode of opaque 8-bit texels that nothing covers, straight from their bytes:
// decoded, kept as half floats, encoded to sRGB and nothing else done, each channel is a look-up
// of its byte. Returns false, doing nothing, where any texel is not opaque.
RHV_X86_V3 inline bool EncodeOpaqueBlock(const LayerRow& layer, const std::uint8_t* bytes,
                                         std::uint32_t i, const PresentEncoding& encoding,
                                         std::int32_t x, std::int32_t y, v3::Block& encoded) {
  const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
      bytes + static_cast<std::ptrdiff_t>(layer.firstColumn + static_cast<std::int32_t>(i)) * 4));
  const __m256i alphaBits = _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(packed, alphaBits), alphaBits)) !=
      -1) {
    return false;
  }
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const float* table = layer.bytes.opaqueSrgb;
  v3::Block e = {
      _mm256_i32gather_ps(table, _mm256_and_si256(_mm256_srli_epi32(packed, 16), byteMask), 4),
      _mm256_i32gather_ps(table, _mm256_and_si256(_mm256_srli_epi32(packed, 8), byteMask), 4),
      _mm256_i32gather_ps(table, _mm256_and_si256(packed, byteMask), 4), _mm256_set1_ps(1.0f)};
  encoded = AddDitherX86V3(encoding, e, x, y);
  return true;
}

// Where a row's encoded pixels go: a row of floats for the pass to store, or the target's 8-bit
// texels, with the bytes storing those floats would give.
struct FloatPixels {
  Float4* out;
  RHV_X86_V3 void Block(std::uint32_t i, const v3::Block& block) const {
    v3::StoreBlock(block, out + i);
  }
  void Pixel(std::uint32_t i, const Float4& pixel) const { out[i] = pixel; }
};

struct Unorm8Texels {
  std::byte* texels;
  soft::Format format;  // B8G8R8A8Unorm or R8G8B8A8Unorm
  RHV_X86_V3 void Block(std::uint32_t i, const v3::Block& block) const {
    v3::StoreBlockUnorm8(block, format == soft::Format::B8G8R8A8Unorm,
                         texels + static_cast<std::size_t>(i) * 4);
  }
  void Pixel(std::uint32_t i, const Float4& pixel) const {
    soft::StoreRow(format, &pixel, 1, texels + static_cast<std::size_t>(i) * 4);
  }
};

// The whole row eight pixels at a time, every layer and the present encoding in registers; the
// last pixels as the plain pass draws them.
template <typename Pixels>
RHV_X86_V3 void ShadeRowX86V3(const PlainLayersConstants& k, const LayerRow* layers,
                              std::uint32_t layerCount, const PresentEncoding& encoding,
                              const soft::Span& span, const Pixels& out) {
  const auto count = static_cast<std::uint32_t>(span.x1 - span.x0);
  const std::uint8_t* bytes[kMaxPlainLayers] = {};
  const Float4* texels[kMaxPlainLayers] = {};
  for (std::uint32_t l = 0; l < layerCount; ++l) {
    const LayerRow& layer = layers[l];
    if (layer.end <= layer.begin) continue;
    if (layer.bytes.channel != nullptr) {
      bytes[l] = reinterpret_cast<const std::uint8_t*>(layer.view->resource->RowPointer(
          layer.view->mostDetailedMip, static_cast<std::uint32_t>(layer.row)));
    } else {
      Float4* row = DecodedRow(l, count);
      DecodeCovered(layer, row);
      texels[l] = row;
    }
  }
  const v3::Block cleared = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                             _mm256_set1_ps(k.clearedAlpha)};
  // An opaque bottom picture shown as it is, under layers that are clear where it is read, is
  // encoded straight from its bytes into sRGB output.
  const bool srgbOutput =
      encoding.transfer == 0 && (encoding.primaries == 0 || encoding.primaries > 3);
  bool opaqueBottom = srgbOutput && layerCount > 0 && bytes[0] != nullptr &&
                      layers[0].k->opacity == 1.0f && layers[0].bytes.opaqueSrgb != nullptr;
  for (std::uint32_t l = 1; opaqueBottom && l < layerCount; ++l) {
    const ByteDecoding& table = layers[l].bytes;
    // Transparent bytes decode to +0 in every table, and +0 over a texel leaves it as it is.
    opaqueBottom =
        layers[l].end <= layers[l].begin ||
        (table.channel != nullptr && std::bit_cast<std::uint32_t>(table.channel[0]) == 0 &&
         std::bit_cast<std::uint32_t>(table.alpha[0]) == 0);
  }
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    if (opaqueBottom && i >= layers[0].begin && i + 8 <= layers[0].end) {
      bool clear = true;
      for (std::uint32_t l = 1; clear && l < layerCount; ++l)
        clear = ClearOver(layers[l], bytes[l], i);
      v3::Block encoded;
      if (clear && EncodeOpaqueBlock(layers[0], bytes[0], i, encoding,
                                     span.x0 + static_cast<std::int32_t>(i), span.y, encoded)) {
        out.Block(i, encoded);
        continue;
      }
    }
    v3::Block c = cleared;
    for (std::uint32_t l = 0; l < layerCount; ++l)
      c = OverBlock(layers[l], bytes[l], texels[l], i, c);
    out.Block(
        i, EncodeBlockForPresentX86V3(encoding, c, span.x0 + static_cast<std::int32_t>(i), span.y));
  }
  if (i == count) return;
  for (std::uint32_t l = 0; l < layerCount; ++l) {
    if (bytes[l] == nullptr) continue;
    Float4* row = DecodedRow(l, count);
    DecodeCovered(layers[l], row, i);
    texels[l] = row;
  }
  for (std::uint32_t j = i; j < count; ++j) {
    Float4 c{0.0f, 0.0f, 0.0f, k.clearedAlpha};
    for (std::uint32_t l = 0; l < layerCount; ++l)
      c = RoundedToHalf(OverPixel(layers[l], j, texels[l], c));
    out.Pixel(j, EncodeForPresent(encoding, span.x0 + static_cast<std::int32_t>(j), span.y, c));
  }
}

RHV_X86_V3 void OverLayerRowX86V3(const LayerRow& layer, std::uint32_t count, Float4* out) {
  const std::uint8_t* bytes = nullptr;
  Float4* texels = nullptr;
  if (layer.end > layer.begin && layer.bytes.channel != nullptr) {
    bytes = reinterpret_cast<const std::uint8_t*>(layer.view->resource->RowPointer(
        layer.view->mostDetailedMip, static_cast<std::uint32_t>(layer.row)));
  } else {
    texels = DecodedRow(0, count);
    DecodeCovered(layer, texels);
  }
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8)
    v3::StoreBlock(OverBlock(layer, bytes, texels, i, v3::LoadBlock(out + i)), out + i);
  if (i == count) return;
  if (bytes != nullptr) {
    texels = DecodedRow(0, count);
    DecodeCovered(layer, texels, i);
  }
  for (; i < count; ++i)
    out[i] = RoundedToHalf(OverPixel(layer, i, texels, out[i]));
}

}  // namespace

void OverPlainLayerRow(const soft::ShaderResourceView& view, const PlainLayerConstants& k,
                       const soft::Span& span, soft::Float4* out) {
  const LayerRow layer = LayerRowOf(&view, k, span);
  const auto count = static_cast<std::uint32_t>(span.x1 - span.x0);
  if (soft::RowKernelsUseX86V3()) {
    OverLayerRowX86V3(layer, count, out);
  } else {
    BlendLayerPlain(layer, count, out);
  }
}

namespace {

// The pass's layers over one row and its present encoding; false where the block is missing.
struct PlainRow {
  const PlainLayersConstants* k = nullptr;
  LayerRow layers[kMaxPlainLayers];
  std::uint32_t layerCount = 0;
  PresentEncoding encoding;

  PlainRow(const soft::StageBindings& bindings, const soft::Span& span)
      : k(bindings.Block<PlainLayersConstants>(kBlockPlainLayers)) {
    if (k == nullptr) return;
    layerCount = std::min<std::uint32_t>(k->layerCount, kMaxPlainLayers);
    for (std::uint32_t i = 0; i < layerCount; ++i)
      layers[i] = LayerRowOf(bindings.Texture(kSlotPlainLayer0 + i), k->layers[i], span);
    encoding = {k->outputTransfer, k->outputPrimaries, SeedBits(k->ditherSeed), k->ditherScale};
  }
};

}  // namespace

void ShadePlainLayers(const soft::StageBindings& bindings, const soft::Span& span,
                      soft::Float4* out) {
  const PlainRow row(bindings, span);
  const auto count = static_cast<std::uint32_t>(span.x1 - span.x0);
  if (row.k == nullptr) {
    std::fill(out, out + count, Float4{});
    return;
  }
  if (soft::RowKernelsUseX86V3()) {
    ShadeRowX86V3(*row.k, row.layers, row.layerCount, row.encoding, span, FloatPixels{out});
    return;
  }
  std::fill(out, out + count, Float4{0.0f, 0.0f, 0.0f, row.k->clearedAlpha});
  for (std::uint32_t i = 0; i < row.layerCount; ++i)
    BlendLayerPlain(row.layers[i], count, out);
  EncodeRowForPresentPlain(row.encoding, span.y, span.x0, count, out);
}

bool ShadePlainLayersInto(const soft::StageBindings& bindings, const soft::Span& span,
                          soft::Format format, void* texels) {
  if ((format != soft::Format::B8G8R8A8Unorm && format != soft::Format::R8G8B8A8Unorm) ||
      !soft::RowKernelsUseX86V3()) {
    return false;
  }
  const PlainRow row(bindings, span);
  if (row.k == nullptr) return false;
  ShadeRowX86V3(*row.k, row.layers, row.layerCount, row.encoding, span,
                Unorm8Texels{static_cast<std::byte*>(texels), format});
  return true;
}

}  // namespace rhv::gfx
