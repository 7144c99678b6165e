#include <algorithm>
#include <cmath>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/video_compositor_impl.h"

namespace rhv::gfx {
namespace {


bool NeedsLinearInput(const CompositeEffect& effect) {
  const std::uint32_t t = effect.type;
  if (t == 0 || t == 1 || t == 6 || t == 7 || t == 8 || t == 9 || t == 11 || t == 48) return true;
  if (t >= 16 && t <= 46) return true;
  return (t == 4 || t == 5) && effect.params[4] != 0.0f;
}

float MixOf(const CompositeEffect& effect) {
  return Clamp01(effect.params[kParamMix] / 100.0f);
}

}  // namespace

std::int32_t VideoCompositor::Impl::ShaderChoice(std::uint32_t type) const {
  return SelectEffectShader(type);
}

std::shared_ptr<soft::PixelShader> VideoCompositor::Impl::ShaderFor(std::uint32_t type) const {
  const std::int32_t choice = ShaderChoice(type);
  if (choice >= 0) {
    for (const auto& [variant, shader] : effectVariants) {
      if (variant == static_cast<std::uint32_t>(choice)) return shader;
    }
  }
  return genericShader;
}

std::shared_ptr<soft::PixelShader> VideoCompositor::Impl::VariantShader(std::uint32_t type) const {
  for (const auto& [variant, shader] : effectVariants) {
    if (variant == type) return shader;
  }
  return genericShader;
}

void VideoCompositor::Impl::Viewport(std::int32_t width, std::int32_t height) {
  deferred->RSSetViewport(
      {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
}

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::ViewOf(
    const LayerTexture& texture) {
  if (texture.texture == nullptr) return nullptr;
  std::shared_ptr<soft::ShaderResourceView> view;
  if (soft::Failed(
          device->CreateShaderResourceView(texture.texture->shared_from_this(), nullptr, &view))) {
    return nullptr;
  }
  return view;
}

bool VideoCompositor::Impl::EffectPass(const CompositeLayer& layer, std::int32_t width,
                                       std::int32_t height, std::uint32_t type, bool inputLinear,
                                       bool inputPremultiplied, float frameBlendWeight,
                                       const float* params,
                                       const std::shared_ptr<soft::ShaderResourceView>& source,
                                       const std::shared_ptr<soft::ShaderResourceView>& frameBlend,
                                       const std::shared_ptr<soft::RenderTargetView>& target,
                                       float mix) {
  const EffectConstants k = PackEffectConstants(
      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), type, inputLinear,
      inputPremultiplied, !inputLinear && layer.ignoreAlpha, inputLinear ? 0u : layer.fieldOrder,
      frameBlendWeight, params, layer.sourceTransfer, layer.sourcePrimaries, mix);
  if (!UpdateBlock(effectBlock, k, kEffectBlockMessage)) return false;
  deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);
  Viewport(width, height);
  deferred->OMSetRenderTarget(target);
  deferred->PSSetShaderResource(kSlotSource, source);
  deferred->PSSetShaderResource(kSlotFrameBlend, frameBlend);
  // The conversion pass always takes its own variant.
  deferred->PSSetShader(type == kEffectConversion ? VariantShader(kEffectConversion)
                                                  : ShaderFor(type));
  counters.lastShaders.push_back(type == kEffectConversion
                                     ? static_cast<std::int32_t>(kEffectConversion)
                                     : ShaderChoice(type));
  counters.lastEffectPasses.push_back(type);
  deferred->Draw(3, 0);
  deferred->PSSetShaderResource(kSlotSource, nullptr);
  deferred->PSSetShaderResource(kSlotFrameBlend, nullptr);
  deferred->OMSetRenderTarget(nullptr);
  return true;
}

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::EffectChain(
    const CompositeLayer& layer, const std::shared_ptr<soft::ShaderResourceView>& input,
    const std::shared_ptr<soft::ShaderResourceView>& frameBlend) {
  const std::int32_t sourceWidth = layer.sourceWidth;
  const std::int32_t sourceHeight = layer.sourceHeight;
  if (!EnsureEffectSurfaces(sourceWidth, sourceHeight)) return nullptr;
  Viewport(sourceWidth, sourceHeight);
  deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);

  std::shared_ptr<soft::ShaderResourceView> result = input;
  std::size_t index = 0;
  bool heldUsed = false;
  bool linear = layer.adjustment || layer.solid;
  bool premultiplied = layer.adjustment || layer.solid || layer.premultiplied;

  if (!layer.solid && !layer.adjustment && layer.slowShutterFrameCount > 0) {
    std::vector<std::shared_ptr<soft::ShaderResourceView>> frames;
    const std::int32_t count = std::min(layer.slowShutterFrameCount, 16);
    for (std::int32_t i = 0; i < count; ++i) {
      const LayerTexture& frame = layer.slowShutterFrames[static_cast<std::size_t>(i)];
      if (frame.texture == nullptr) continue;
      const soft::TextureDesc& desc = frame.texture->Desc();
      if (desc.width != static_cast<std::uint32_t>(sourceWidth) ||
          desc.height != static_cast<std::uint32_t>(sourceHeight)) {
        continue;
      }
      if (auto view = ViewOf(frame)) frames.push_back(std::move(view));
    }
    if (!frames.empty()) {
      result = SlowShutter(layer, result, frames);
      if (!result) return nullptr;
      linear = true;
      premultiplied = true;
    }
  }

  const auto convert = [&]() {
    if (linear) return true;
    const CompositorSurface& target = effectSets[currentSet].surfaces[index];
    if (!EffectPass(layer, sourceWidth, sourceHeight, kEffectConversion, false, premultiplied,
                    layer.frameBlendWeight, nullptr, result, frameBlend, target.rtv, 1.0f)) {
      return false;
    }
    result = target.srv;
    index ^= 1;
    linear = true;
    premultiplied = true;
    return true;
  };

  for (const CompositeEffect& effect : layer.effects) {
    const std::uint32_t type = effect.type;
    if (type == kEffectPlacement) continue;
    if (type == kEffectStamp && layer.stamp.texture == nullptr) continue;
    std::int32_t plateIndex = -1;
    if (type == kEffectPlate) {
      const float p0 = effect.params[0];
      plateIndex =
          std::isfinite(p0) ? static_cast<std::int32_t>(std::clamp(p0, -1.0f, 1.0e6f)) : -1;
      if (plateIndex < 0 || plateIndex >= layer.plateCount || plateIndex > 3 ||
          layer.plates[static_cast<std::size_t>(plateIndex)].texture == nullptr) {
        continue;
      }
    }
    if (!linear && NeedsLinearInput(effect) && !convert()) return nullptr;

    std::int32_t width = sourceWidth;
    std::int32_t height = sourceHeight;
    if (type == kEffectBackdrop) {
      const std::uint32_t f = BackdropDownscale(effect, sourceWidth, sourceHeight);
      width = static_cast<std::int32_t>(
          (static_cast<std::uint32_t>(std::max(1, sourceWidth)) + f - 1) / f);
      height = static_cast<std::int32_t>(
          (static_cast<std::uint32_t>(std::max(1, sourceHeight)) + f - 1) / f);
    }
    HeldBackdrop* held = nullptr;
    if (type == kEffectBackdrop && layer.solid && !heldUsed &&
        effect.params[kParamHoldBackdrop] >= 0.5f) {
      bool hit = false;
      held = LookUpHeldBackdrop(effect, static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height), hit);
      if (held == nullptr) return nullptr;
      heldUsed = true;
      if (hit) {
        result = held->surface.srv;
        linear = true;
        premultiplied = true;
        continue;
      }
    } else if (!EnsureEffectSurfaces(width, height)) {
      return nullptr;
    }
    Viewport(width, height);

    std::uint32_t passType = type;
    std::shared_ptr<soft::ShaderResourceView> particleView;
    if (type == kEffectParticles) {
      particleView = RenderParticles(effect.particles, width, height);
      if (!particleView) return nullptr;
      passType = kEffectPlate;
    }
    if (type == kEffectBlur && std::max(effect.params[0], 0.0f) * 0.05f > 0.75f) {
      result = LargeBlur(layer, result, linear ? nullptr : frameBlend, linear, premultiplied,
                         effect, index);
      if (!result) return nullptr;
      index ^= 1;
      linear = true;
      premultiplied = true;
      continue;
    }
    const float mix = MixOf(effect);
    bool built = false;
    float threshold = -1.0f;
    if (effect.params[0] > 0.0f && mix > 0.0f) {
      if (type == 29) threshold = effect.params[1] / 100.0f;
      if (type == 30 && effect.params[3] > 0.0f) threshold = effect.params[4] / 100.0f;
    }
    if (threshold >= 0.0f || (type == kEffectLook && effect.params[kParamLookPyramid] != 0.0f)) {
      if (!BuildPyramid(layer, result, linear ? nullptr : frameBlend, linear, premultiplied,
                        type == kEffectLook ? -1.0f : threshold)) {
        return nullptr;
      }
      built = true;
    }

    float params[8];
    std::copy(effect.params.begin(), effect.params.begin() + 8, params);
    if (type == kEffectParticles) params[1] = static_cast<float>(effect.particles.blendMode);
    const EffectConstants k =
        PackEffectConstants(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                            passType, linear, premultiplied, !linear && layer.ignoreAlpha,
                            linear ? 0u : layer.fieldOrder, linear ? 0.0f : layer.frameBlendWeight,
                            params, layer.sourceTransfer, layer.sourcePrimaries, mix);
    if (!UpdateBlock(effectBlock, k, kEffectBlockMessage)) return nullptr;
    deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);
    if (type == kEffectStylize || type == kEffectBackdrop) {
      const OverlayConstants overlay =
          PackOverlayConstants(effect, blendSpace, type == kEffectBackdrop && layer.solid);
      if (!UpdateBlock(overlayBlock, overlay,
                       "The shared GPU could not update overlay parameters."))
        return nullptr;
      deferred->PSSetConstantBuffer(kBlockOverlay, overlayBlock);
    }
    std::int32_t shaderId;
    if (type == kEffectLook) {
      if (!UpdateBlock(lookBlock, PackLookConstants(effect, built),
                       "The shared GPU could not update look parameters.")) {
        return nullptr;
      }
      deferred->PSSetConstantBuffer(kBlockLook, lookBlock);
      BindPyramid(built);
      deferred->PSSetShader(lookShader);
      shaderId = static_cast<std::int32_t>(kEffectLook);
    } else {
      if (built) BindPyramid(true);
      if (type == kEffectAnalogVideo) {
        if (!UpdateBlock(lookBlock, PackLookConstants(effect, std::nullopt), kEffectBlockMessage))
          return nullptr;
        deferred->PSSetConstantBuffer(kBlockLook, lookBlock);
      }
      deferred->PSSetShader(ShaderFor(passType));
      shaderId = ShaderChoice(passType);
    }
    Viewport(width, height);
    const CompositorSurface& target =
        held != nullptr ? held->surface : effectSets[currentSet].surfaces[index];
    deferred->OMSetRenderTarget(target.rtv);
    deferred->PSSetShaderResource(kSlotSource, result);
    deferred->PSSetShaderResource(kSlotFrameBlend, linear ? nullptr : frameBlend);
    if (passType == kEffectPlate) {
      deferred->PSSetShaderResource(
          kSlotPlate,
          particleView ? particleView : ViewOf(layer.plates[static_cast<std::size_t>(plateIndex)]));
    }
    if ((type == kEffectStylize || type == kEffectFilmLook) && filmView)
      deferred->PSSetShaderResource(kSlotFilm, filmView);
    if (type == kEffectStamp) deferred->PSSetShaderResource(kSlotStamp, ViewOf(layer.stamp));
    counters.lastEffectPasses.push_back(passType);
    counters.lastShaders.push_back(shaderId);
    deferred->Draw(3, 0);
    for (const std::size_t slot :
         {kSlotSource, kSlotFrameBlend, kSlotFilm, kSlotStamp, kSlotPlate}) {
      deferred->PSSetShaderResource(slot, nullptr);
    }
    BindPyramid(false);
    deferred->OMSetRenderTarget(nullptr);
    if (held != nullptr) {
      held->filled = true;
      result = held->surface.srv;
    } else {
      result = target.srv;
    }
    index ^= 1;
    linear = true;
    premultiplied = true;
  }
  if (!linear && !convert()) return nullptr;
  return result;
}

}  // namespace rhv::gfx
