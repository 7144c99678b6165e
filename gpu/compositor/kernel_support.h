#pragma once

#include <cmath>
#include <cstdint>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/shader_blocks.h"
#include "gpu/software/pipeline.h"

namespace rhv::gfx {

namespace soft = crl::gpu::soft;

// A texel of a layer's picture as the decode pass turns it into working light: straight colour
// through the picture's transfer and primaries, then premultiplied by its alpha (1 when alpha is
// ignored).
Float4 DecodeSourceColor(const Float4& raw, bool premultiplied, bool ignoreAlpha,
                         std::uint32_t transfer, std::uint32_t primaries);

// What an effect kernel reads for one pass: its blocks, its input picture decoded to linear
// premultiplied light with the frame blend applied, and the other textures by slot.
class EffectInput {
 public:
  explicit EffectInput(const soft::StageBindings& bindings);

  bool Valid() const { return constants_ != nullptr; }
  const EffectConstants& Constants() const { return *constants_; }
  const float* Params() const { return params_; }
  float Param(int index) const { return params_[index]; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  const soft::StageBindings& Bindings() const { return bindings_; }

  // The input at texture coordinates over the working area; outside it the sampler's
  // addressing applies (clamped to the edge).
  Float4 At(float u, float v) const;
  // The input at the centre of pixel (x, y) of the working area plus an offset in pixels.
  Float4 AtPixel(float x, float y) const { return At(x / width_, y / height_); }
  // At of every pixel of a full-screen pass's span, into out[x - x0], with At's bits: the reads
  // of a plain input are made for the whole row at once. With `forHalfFloats` the values are
  // only those that round to At's half floats (for a pass that stores its input as it is into a
  // half-float surface), which lets sRGB pictures decode eight pixels at a time.
  void AtRow(const soft::Span& span, Float4* out, bool forHalfFloats = false) const;
  // Like At, but transparent outside the picture.
  Float4 AtOrClear(float u, float v) const;
  // Raw, undecoded sample of another bound texture.
  Float4 Texture(std::size_t slot, float u, float v, float lod = 0.0f) const;
  bool HasTexture(std::size_t slot) const { return bindings_.Texture(slot) != nullptr; }

 private:
  Float4 Decode(const Float4& raw) const;

  const soft::StageBindings& bindings_;
  const EffectConstants* constants_;
  const soft::ShaderResourceView* source_;
  const soft::ShaderResourceView* blend_;
  const soft::SamplerState* sampler_;
  float params_[8] = {};
  float width_ = 1.0f;
  float height_ = 1.0f;
  float sourceHeight_ = 1.0f;
};

// Runs a per-pixel function over a span of a full-screen pass: f(u, v, x, y) -> colour.
template <typename F>
void ForEachPixel(const soft::Span& span, soft::Float4* out, F&& f) {
  const float v = span.varyings[1];
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    out[x - span.x0] = f(span.Varying(0, x), v, x, span.y);
  }
}

}  // namespace rhv::gfx
