#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/video_compositor_impl.h"

namespace rhv::gfx {
namespace {

constexpr std::uint64_t kHeldBudget = 134217728;  // 128 MiB

std::int32_t HalfLevel(std::int32_t size) {
  return size > 3 ? size / 2 : 1;
}

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

void VideoCompositor::Impl::BindPyramid(bool built) {
  for (std::size_t i = 0; i < pyramid.size(); ++i) {
    deferred->PSSetShaderResource(kSlotPyramid0 + i, built ? pyramid[i].srv : nullptr);
  }
}

bool VideoCompositor::Impl::EnsurePyramid(std::int32_t width, std::int32_t height) {
  if (pyramid[0].Exists() && pyramidBaseWidth == width && pyramidBaseHeight == height) return true;
  for (auto& level : pyramid)
    level.Release();
  pyramidBaseWidth = pyramidBaseHeight = 0;
  std::int32_t w = width;
  std::int32_t h = height;
  for (auto& level : pyramid) {
    w = HalfLevel(w);
    h = HalfLevel(h);
    if (!CreateSurface(w, h, 1, false, level)) {
      level.Release();
      return Fail("The shared GPU could not allocate look blur surfaces.");
    }
  }
  pyramidBaseWidth = width;
  pyramidBaseHeight = height;
  return true;
}

bool VideoCompositor::Impl::BuildPyramid(
    const CompositeLayer& layer, const std::shared_ptr<soft::ShaderResourceView>& input,
    const std::shared_ptr<soft::ShaderResourceView>& frameBlend, bool inputLinear,
    bool inputPremultiplied, float threshold) {
  if (!EnsurePyramid(layer.sourceWidth, layer.sourceHeight)) return false;
  for (std::size_t i = 0; i < pyramid.size(); ++i) {
    const bool first = i == 0;
    const std::int32_t sourceWidth = first ? layer.sourceWidth : pyramid[i - 1].width;
    const std::int32_t sourceHeight = first ? layer.sourceHeight : pyramid[i - 1].height;
    float params[8] = {};
    params[3] = first && threshold >= 0.0f ? threshold + 1.0f : 0.0f;
    const EffectConstants k = PackEffectConstants(
        static_cast<std::uint32_t>(sourceWidth), static_cast<std::uint32_t>(sourceHeight),
        kEffectTransform, first ? inputLinear : true, first ? inputPremultiplied : true,
        first && layer.ignoreAlpha, first ? layer.fieldOrder : 0u,
        first ? layer.frameBlendWeight : 0.0f, params, layer.sourceTransfer, layer.sourcePrimaries,
        1.0f);
    if (!UpdateBlock(effectBlock, k, kEffectBlockMessage)) return false;
    deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);
    Viewport(pyramid[i].width, pyramid[i].height);
    deferred->OMSetRenderTarget(pyramid[i].rtv);
    deferred->PSSetShaderResource(kSlotSource, first ? input : pyramid[i - 1].srv);
    deferred->PSSetShaderResource(kSlotFrameBlend, first ? frameBlend : nullptr);
    deferred->PSSetShader(pyramidShader);
    deferred->Draw(3, 0);
    deferred->PSSetShaderResource(kSlotSource, nullptr);
    deferred->PSSetShaderResource(kSlotFrameBlend, nullptr);
  }
  deferred->OMSetRenderTarget(nullptr);
  ++counters.pyramidBuilds;
  return true;
}

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::LargeBlur(
    const CompositeLayer& layer, const std::shared_ptr<soft::ShaderResourceView>& input,
    const std::shared_ptr<soft::ShaderResourceView>& frameBlend, bool inputLinear,
    bool inputPremultiplied, const CompositeEffect& blur, std::size_t index) {
  if (!EnsurePyramid(layer.sourceWidth, layer.sourceHeight)) return nullptr;
  const float strength = std::max(0.0f, blur.params[0]) * 0.05f;
  const int levels = strength > 10.0f ? 3 : strength > 4.0f ? 2 : 1;
  const float sigma = std::max(0.5f, strength / ((static_cast<float>(1 << levels) - 1.0f) * 3.0f));
  float params[8] = {};
  params[0] = sigma;
  params[2] = blur.params[1] < 0.5f ? 1.0f : 0.0f;
  deferred->PSSetShader(pyramidShader);
  for (int i = 0; i < levels; ++i) {
    const bool first = i == 0;
    const std::int32_t sourceWidth =
        first ? layer.sourceWidth : pyramid[static_cast<std::size_t>(i - 1)].width;
    const std::int32_t sourceHeight =
        first ? layer.sourceHeight : pyramid[static_cast<std::size_t>(i - 1)].height;
    const EffectConstants k = PackEffectConstants(
        static_cast<std::uint32_t>(sourceWidth), static_cast<std::uint32_t>(sourceHeight),
        kEffectTransform, first ? inputLinear : true, first ? inputPremultiplied : true,
        first && layer.ignoreAlpha, first ? layer.fieldOrder : 0u,
        first ? layer.frameBlendWeight : 0.0f, params, layer.sourceTransfer, layer.sourcePrimaries,
        1.0f);
    if (!UpdateBlock(effectBlock, k, kEffectBlockMessage)) return nullptr;
    deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);
    const CompositorSurface& target = pyramid[static_cast<std::size_t>(i)];
    Viewport(target.width, target.height);
    deferred->OMSetRenderTarget(target.rtv);
    deferred->PSSetShaderResource(kSlotSource,
                                  first ? input : pyramid[static_cast<std::size_t>(i - 1)].srv);
    deferred->PSSetShaderResource(kSlotFrameBlend, first ? frameBlend : nullptr);
    deferred->Draw(3, 0);
    deferred->PSSetShaderResource(kSlotSource, nullptr);
    deferred->PSSetShaderResource(kSlotFrameBlend, nullptr);
  }
  deferred->OMSetRenderTarget(nullptr);
  const float mix = Clamp01(blur.params[kParamMix] / 100.0f);
  const CompositorSurface* source = &pyramid[static_cast<std::size_t>(levels - 1)];
  for (int pass = levels - 1; pass >= 0; --pass) {
    const bool last = pass == 0;
    const CompositorSurface& target =
        last ? effectSets[currentSet].surfaces[index] : pyramid[static_cast<std::size_t>(pass - 1)];
    const EffectConstants k = PackEffectConstants(
        static_cast<std::uint32_t>(source->width), static_cast<std::uint32_t>(source->height),
        kEffectTransform, true, true, false, 0, 0.0f, params, kTransferLinear,
        layer.sourcePrimaries, last ? mix : 1.0f);
    if (!UpdateBlock(effectBlock, k, kEffectBlockMessage)) return nullptr;
    deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);
    deferred->PSSetShaderResource(kSlotSource, source->srv);
    deferred->PSSetShaderResource(kSlotFrameBlend, last && mix < 1.0f ? input : nullptr);
    const std::int32_t targetWidth = last ? layer.sourceWidth : target.width;
    const std::int32_t targetHeight = last ? layer.sourceHeight : target.height;
    Viewport(targetWidth, targetHeight);
    deferred->OMSetRenderTarget(target.rtv);
    deferred->Draw(3, 0);
    deferred->PSSetShaderResource(kSlotSource, nullptr);
    deferred->PSSetShaderResource(kSlotFrameBlend, nullptr);
    source = &target;
  }
  deferred->OMSetRenderTarget(nullptr);
  ++counters.largeBlurs;
  counters.lastEffectPasses.push_back(kEffectBlur);
  counters.lastShaders.push_back(kPyramidShaderId);
  counters.lastLargeBlurLevels.push_back(levels);
  return effectSets[currentSet].surfaces[index].srv;
}

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::SlowShutter(
    const CompositeLayer& layer, const std::shared_ptr<soft::ShaderResourceView>& source,
    const std::vector<std::shared_ptr<soft::ShaderResourceView>>& frames) {
  const std::int32_t w = layer.sourceWidth;
  const std::int32_t h = layer.sourceHeight;
  if (!EnsureEffectSurfaces(w, h) || !EnsureSlowShutterSurface(w, h)) return nullptr;
  EffectSet& set = effectSets[currentSet];
  CompositorSurface* average = &set.surfaces[0];
  CompositorSurface* next = &slowShutter;
  const auto advance = [&] {
    average = next;
    next = next == &slowShutter ? &set.surfaces[0] : &slowShutter;
  };
  if (!EffectPass(layer, w, h, kEffectConversion, false, layer.premultiplied, 0.0f, nullptr,
                  frames[0], nullptr, set.surfaces[0].rtv, 1.0f)) {
    return nullptr;
  }
  const std::size_t n = frames.size();
  for (std::size_t i = 1; i < n; ++i) {
    if (!EffectPass(layer, w, h, kEffectConversion, false, layer.premultiplied, 0.0f, nullptr,
                    frames[i], nullptr, set.surfaces[1].rtv, 1.0f) ||
        !EffectPass(layer, w, h, kEffectConversion, true, true, 1.0f / static_cast<float>(i + 1),
                    nullptr, average->srv, set.surfaces[1].srv, next->rtv, 1.0f)) {
      return nullptr;
    }
    advance();
  }
  const float gain = Clamp01(layer.slowShutterGain);
  if (gain > 0.0001f && n > 1) {
    float params[8] = {};
    params[0] = std::log2(static_cast<float>(n - 1) * gain + 1.0f);
    params[2] = 100.0f;
    if (!EffectPass(layer, w, h, kEffectColorCorrection, true, true, 0.0f, params, average->srv,
                    nullptr, next->rtv, 1.0f)) {
      return nullptr;
    }
    advance();
  }
  const float mix = Clamp01(layer.slowShutterMix);
  if (mix >= 0.999f) return average->srv;
  if (!EffectPass(layer, w, h, kEffectConversion, false, layer.premultiplied, 0.0f, nullptr, source,
                  nullptr, set.surfaces[1].rtv, 1.0f) ||
      !EffectPass(layer, w, h, kEffectConversion, true, true, mix, nullptr, set.surfaces[1].srv,
                  average->srv, next->rtv, 1.0f)) {
    return nullptr;
  }
  return next->srv;
}

VideoCompositor::Impl::HeldBackdrop* VideoCompositor::Impl::LookUpHeldBackdrop(
    const CompositeEffect& effect, std::uint32_t width, std::uint32_t height, bool& hit) {
  hit = false;
  std::uint64_t key = 0x14650FB0739D0383ull;
  const auto fold = [&](std::uint32_t value) { key = (key ^ value) * 0x100000001B3ull; };
  fold(width);
  fold(height);
  fold(blendSpace);
  for (const float p : effect.params)
    fold(Bits(p));
  const BackdropExtras& x = effect.extras;
  for (const std::int32_t i : x.integers)
    fold(static_cast<std::uint32_t>(i));
  for (const bool b : x.flags)
    fold(b ? 1u : 0u);
  for (const float v : x.values)
    fold(Bits(v));
  fold(Bits(x.single));
  fold(static_cast<std::uint32_t>(x.colorStopCount));
  fold(static_cast<std::uint32_t>(x.opacityStopCount));
  for (const CompositeColorStop& stop : effect.colorStops) {
    for (const float v : stop.values)
      fold(Bits(v));
    fold(static_cast<std::uint32_t>(stop.interpolation));
  }
  for (const CompositeOpacityStop& stop : effect.opacityStops) {
    for (const float v : stop.values)
      fold(Bits(v));
  }
  ++heldUseCounter;
  for (HeldBackdrop& entry : heldBackdrops) {
    if (entry.filled && entry.key == key && entry.width == width && entry.height == height) {
      entry.lastUse = heldUseCounter;
      hit = true;
      ++counters.heldBackdropHits;
      return &entry;
    }
  }
  HeldBackdrop* chosen = nullptr;
  for (HeldBackdrop& entry : heldBackdrops) {
    if (!entry.surface.Exists()) {
      chosen = &entry;
      break;
    }
  }
  if (chosen == nullptr) {
    chosen = &heldBackdrops[0];
    for (HeldBackdrop& entry : heldBackdrops) {
      if (entry.lastUse < chosen->lastUse) chosen = &entry;
    }
  }
  if (!chosen->surface.Exists() || chosen->width != width || chosen->height != height) {
    *chosen = {};
    if (!CreateSurface(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 1,
                       false, chosen->surface)) {
      *chosen = {};
      Fail("The shared GPU could not allocate the held Backdrop cache.");
      return nullptr;
    }
  }
  chosen->key = key;
  chosen->width = width;
  chosen->height = height;
  chosen->bytes = static_cast<std::uint64_t>(width) * height * 8;
  chosen->lastUse = heldUseCounter;
  chosen->filled = false;
  for (;;) {
    std::uint64_t total = 0;
    for (const HeldBackdrop& entry : heldBackdrops) {
      if (entry.surface.Exists()) total += entry.bytes;
    }
    if (total <= kHeldBudget) break;
    HeldBackdrop* oldest = nullptr;
    for (HeldBackdrop& entry : heldBackdrops) {
      if (&entry == chosen || !entry.surface.Exists()) continue;
      if (oldest == nullptr || entry.lastUse < oldest->lastUse) oldest = &entry;
    }
    if (oldest == nullptr) break;
    *oldest = {};
  }
  ++counters.heldBackdropMisses;
  return chosen;
}

}  // namespace rhv::gfx
