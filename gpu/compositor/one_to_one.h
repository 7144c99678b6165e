#pragma once

#include <cstdint>

#include "gpu/compositor/composite_layer.h"
#include "gpu/compositor/kernel_support.h"

namespace rhv::gfx {

// A layer that shows its picture texel for texel (its own size at the output's, no scaling,
// turning, cropping or sub-pixel offset, and nothing done to the picture first) is read straight
// from its source by the layer pass. The separate decode pass would write a half-float copy of
// the whole picture only for the layer pass to read the same texels back: most of the time of a
// plain composite went there.
bool ReadsOneToOne(const CompositeLayer& layer, const CompositeRequest& request,
                   const soft::TextureDesc& source, bool frameBlending);

// How a layer's picture turns into working light.
struct SourceDecoding {
  bool premultiplied = false;
  std::uint32_t transfer = 0;
  std::uint32_t primaries = 0;
};

// The table an 8-bit BGRA picture of BT.709 primaries is decoded through: the working-light
// channel of every (alpha, value) byte pair at channel[alpha * 256 + value] and the alpha of each
// alpha byte, rounded to half floats. Both null when the picture has no table.
struct ByteDecoding {
  const float* channel = nullptr;
  const float* alpha = nullptr;
  // LinearToSrgb of each opaque texel's channel as a half-float surface keeps it, by value byte:
  // what the present encode makes of an opaque texel that nothing covers.
  const float* opaqueSrgb = nullptr;
};
ByteDecoding ByteDecodingFor(soft::Format format, const SourceDecoding& decoding);

// Texels first .. first + count - 1 of row y (all inside the picture), decoded as the decode
// pass decodes them and rounded to half floats as its surface keeps them.
void DecodeSourceRow(const soft::ShaderResourceView& view, std::int32_t first, std::uint32_t count,
                     std::int32_t y, const SourceDecoding& decoding, Float4* out);

}  // namespace rhv::gfx
