#include "gpu/compositor/kernel_support.h"

#include "gpu/compositor/srgb_decode_rows.h"

#include <algorithm>
#include <vector>

namespace rhv::gfx {

EffectInput::EffectInput(const soft::StageBindings& bindings)
    : bindings_(bindings),
      constants_(bindings.Block<EffectConstants>(kBlockEffect)),
      source_(bindings.Texture(kSlotSource)),
      blend_(bindings.Texture(kSlotFrameBlend)),
      sampler_(bindings.Sampler(0)) {
  if (constants_ == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    params_[i] = constants_->effectParams0[i];
    params_[4 + i] = constants_->effectParams1[i];
  }
  width_ = std::max(constants_->effectSize[0], 1.0f);
  height_ = std::max(constants_->effectSize[1], 1.0f);
  if (source_ != nullptr)
    sourceHeight_ = static_cast<float>(std::max(soft::ViewHeight(*source_), 1u));
}

Float4 DecodeSourceColor(const Float4& raw, bool premultiplied, bool ignoreAlpha,
                         std::uint32_t transfer, std::uint32_t primaries) {
  Float4 c = raw;
  if (ignoreAlpha) c.a = 1.0f;
  Rgb straight{c.r, c.g, c.b};
  if (premultiplied && !ignoreAlpha) straight = Unpremultiplied(c);
  const Rgb linear = DecodeColor(straight, transfer, primaries);
  return Premultiplied(linear, Clamp01(c.a));
}

Float4 EffectInput::Decode(const Float4& raw) const {
  const EffectConstants& k = *constants_;
  if (k.effectInputLinear != 0) return raw;
  return DecodeSourceColor(raw, k.effectInputPremultiplied != 0, k.effectInputIgnoreAlpha != 0,
                           k.effectSourceTransfer, k.effectSourcePrimaries);
}

Float4 EffectInput::At(float u, float v) const {
  if (constants_ == nullptr || source_ == nullptr) return {};
  const EffectConstants& k = *constants_;
  Float4 value;
  if (k.effectInputLinear == 0 && k.effectInputFieldOrder != 0) {
    // An interlaced source: rows of the other field are made from the two rows around them.
    const float row = std::floor(v * sourceHeight_);
    const std::uint32_t keep = k.effectInputFieldOrder == 1 ? 0u : 1u;
    if (static_cast<std::uint32_t>(static_cast<std::int64_t>(row)) % 2u != keep) {
      const float step = 1.0f / sourceHeight_;
      value = Scaled(Added(Decode(soft::Sample(*source_, sampler_, u, v - step)),
                           Decode(soft::Sample(*source_, sampler_, u, v + step))),
                     0.5f);
    } else {
      value = Decode(soft::Sample(*source_, sampler_, u, v));
    }
  } else {
    value = Decode(soft::Sample(*source_, sampler_, u, v));
  }
  if (blend_ != nullptr && k.effectFrameBlendWeight > 0.0f) {
    value = Lerp(value, Decode(soft::Sample(*blend_, sampler_, u, v)), k.effectFrameBlendWeight);
  }
  return value;
}

void EffectInput::AtRow(const soft::Span& span, Float4* out, bool forHalfFloats) const {
  const auto count = static_cast<std::uint32_t>(span.x1 - span.x0);
  const float v = span.varyings[1];
  const bool plain =
      constants_ != nullptr && source_ != nullptr &&
      (constants_->effectInputLinear != 0 || constants_->effectInputFieldOrder == 0) &&
      !(blend_ != nullptr && constants_->effectFrameBlendWeight > 0.0f);
  if (!plain) {
    for (std::int32_t x = span.x0; x < span.x1; ++x)
      out[x - span.x0] = At(span.Varying(0, x), v);
    return;
  }
  thread_local std::vector<float> us;
  thread_local std::vector<float> vs;
  if (us.size() < count) {
    us.resize(count);
    vs.resize(count);
  }
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    us[static_cast<std::size_t>(x - span.x0)] = span.Varying(0, x);
    vs[static_cast<std::size_t>(x - span.x0)] = v;
  }
  soft::SampleRow(*source_, sampler_, us.data(), vs.data(), count, 0.0f, out);
  const EffectConstants& k = *constants_;
  if (k.effectInputLinear != 0) return;
  const bool srgb =
      k.effectSourceTransfer == 0 && (k.effectSourcePrimaries == 0 || k.effectSourcePrimaries > 3);
  if (!forHalfFloats || !srgb) {
    for (std::uint32_t i = 0; i < count; ++i)
      out[i] = Decode(out[i]);
    return;
  }
  // DecodeSourceColor's steps, with the curve and the product left to the row version.
  thread_local std::vector<float> channels[4];
  for (std::vector<float>& channel : channels) {
    if (channel.size() < count) channel.resize(count);
  }
  const bool ignoreAlpha = k.effectInputIgnoreAlpha != 0;
  const bool premultiplied = k.effectInputPremultiplied != 0 && !ignoreAlpha;
  for (std::uint32_t i = 0; i < count; ++i) {
    Float4 c = out[i];
    if (ignoreAlpha) c.a = 1.0f;
    // Opaque texels need no division: x / 1 is x, and the curve quiets any NaN alike.
    const Rgb straight = premultiplied && c.a != 1.0f ? Unpremultiplied(c) : Rgb{c.r, c.g, c.b};
    channels[0][i] = straight.r;
    channels[1][i] = straight.g;
    channels[2][i] = straight.b;
    channels[3][i] = Clamp01(c.a);
  }
  PremultipliedFromSrgbRow(channels[0].data(), channels[1].data(), channels[2].data(),
                           channels[3].data(), count, out);
}

Float4 EffectInput::AtOrClear(float u, float v) const {
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return {};
  return At(u, v);
}

Float4 EffectInput::Texture(std::size_t slot, float u, float v, float lod) const {
  const soft::ShaderResourceView* view = bindings_.Texture(slot);
  if (view == nullptr) return {};
  return soft::Sample(*view, sampler_, u, v, lod);
}

}  // namespace rhv::gfx
