#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/compositor_shaders.h"
#include "gpu/compositor/one_to_one.h"
#include "gpu/compositor/shader_blocks.h"
#include "gpu/compositor/video_compositor_impl.h"

namespace rhv::gfx {
namespace {

bool IsCompletedRgb(soft::Format format) {
  return format == soft::Format::R16G16B16A16Float || format == soft::Format::R10G10B10A2Unorm ||
         format == soft::Format::B8G8R8A8Unorm;
}

bool Near(float value, float target) {
  return std::abs(value - target) <= 0.0001f;
}

bool IsWhole(float value) {
  return Near(value, std::round(value));
}

const CompositeEffect* PlacementEffect(const CompositeLayer& layer) {
  const CompositeEffect* found = nullptr;
  for (const CompositeEffect& effect : layer.effects) {
    if (effect.type == kEffectPlacement) found = &effect;
  }
  return found;
}

bool IsDrawn(const CompositeLayer& layer) {
  bool drawn;
  if (layer.solid && !layer.adjustment) {
    drawn = true;
  } else if (layer.adjustment) {
    drawn = layer.sourceWidth >= 1 && layer.sourceHeight >= 1;
  } else {
    drawn = layer.source.texture != nullptr && layer.sourceWidth >= 1 && layer.sourceHeight >= 1;
  }
  return drawn && layer.opacity > 0.0f;
}

// A plain picture layer reads nothing of the frame but what lies below it, so when it comes
// first, the cleared colour can stand in for the cleared surface.
bool ReadsOnlyTheFrameBelow(const CompositeLayer& layer) {
  return !layer.solid && !layer.adjustment && PlacementEffect(layer) == nullptr;
}

// The drawn layers of a frame that the plain-layers pass can draw at once (see
// PlainLayersConstants): pictures shown texel for texel with nothing but opacity, over the cleared
// frame and presented straight after. Empty when any drawn layer asks for more; the layer loop
// then draws the frame and says what is wrong with it.
std::vector<std::size_t> PlainLayers(const CompositeRequest& request, bool outputStage) {
  std::vector<std::size_t> plain;
  if (outputStage || request.blendSpace == 1) return plain;
  for (std::size_t i = 0; i < request.layers.size(); ++i) {
    const CompositeLayer& layer = request.layers[i];
    if (!IsDrawn(layer)) continue;
    if (layer.solid || layer.adjustment || layer.source.texture == nullptr) return {};
    const soft::TextureDesc& desc = layer.source.texture->Desc();
    const bool blending =
        layer.frameBlendSource.texture != nullptr && layer.frameBlendWeight > 0.0f;
    if (desc.dimension != soft::Dimension::Texture2D || !IsCompletedRgb(desc.format) || blending ||
        !ReadsOneToOne(layer, request, desc, false)) {
      return {};
    }
    const bool opacityOnly = layer.mask.texture == nullptr && layer.revealMode == 0 &&
                             !(Clamp01(layer.backgroundColor[3]) > 0.0f) &&
                             (layer.blendMode == 0 || layer.blendMode > 13);
    if (!opacityOnly || plain.size() == kMaxPlainLayers) return {};
    plain.push_back(i);
  }
  return plain;
}

}  // namespace

CompositeResult VideoCompositor::Impl::Compose(const CompositeRequest& request, bool wait) {
  lastError.clear();
  counters.lastEffectPasses.clear();
  counters.lastShaders.clear();
  outputEffectWrites.clear();
  counters.lastLargeBlurLevels.clear();
  ++counters.compositions;
  CompositeResult failed;
  for (const CompositeLayer& layer : request.layers) {
    if (!layer.error.empty()) {
      lastError = layer.error;
      return failed;
    }
  }
  blendSpace = request.blendSpace;
  if (request.width < 1 || request.height < 1) {
    Fail("The composite output size is invalid.");
    return failed;
  }
  if (request.outputLookOn && request.outputLut) {
    Fail("Only one output Look or LUT can be applied.");
    return failed;
  }
  const bool outputStage =
      request.toneMappingOn || request.outputLookOn || request.outputLut || request.sdrConformOn;
  if (outputStage && request.outputEffectBoundary > request.layers.size()) {
    Fail("The output effect layer boundary is invalid.");
    return failed;
  }
  if (!EnsureLinearSurfaces(request.width, request.height)) return failed;

  bool needsFilm = false;
  for (const CompositeLayer& layer : request.layers) {
    for (const CompositeEffect& effect : layer.effects) {
      if (effect.type == kEffectFilmLook ||
          (effect.type == kEffectStylize &&
           (effect.params[0] == 0.0f || effect.params[0] == 4.0f))) {
        needsFilm = true;
        break;
      }
    }
    if (needsFilm) break;
  }
  if (needsFilm && !filmTexture) {
    filmTexture = sharedDevice->UploadBgraTexture(FilmPicture().data(), 256, 256);
    if (!filmTexture) {
      Fail("The film texture could not be uploaded.");
      return failed;
    }
    if (soft::Failed(device->CreateShaderResourceView(filmTexture->texture, nullptr, &filmView))) {
      filmTexture.reset();
      filmView.reset();
      Fail("The film texture could not be bound.");
      return failed;
    }
  }

  outputFormat = request.outputDepth < 10   ? soft::Format::B8G8R8A8Unorm
                 : request.outputDepth < 16 ? soft::Format::R10G10B10A2Unorm
                                            : soft::Format::R16G16B16A16Float;
  std::shared_ptr<OutputSlot> slot = AcquireOutputSlot();
  if (!slot) return failed;
  const auto fail = [&]() {
    slot->inUse.store(false, std::memory_order_release);
    return failed;
  };

  // The first layer drawn on nothing but the cleared frame blends over the cleared colour
  // itself, and the last one, with no output stage after it, presents its blend: a plain frame
  // then takes one pass per layer, without the clear and the separate present.
  const float clearAlpha = request.transparent ? 0.0f : 1.0f;
  std::size_t firstDrawn = request.layers.size();
  std::size_t lastDrawn = request.layers.size();
  for (std::size_t i = 0; i < request.layers.size(); ++i) {
    if (!IsDrawn(request.layers[i])) continue;
    if (firstDrawn == request.layers.size()) firstDrawn = i;
    lastDrawn = i;
  }
  const bool stageBeforeFirst = outputStage && request.outputEffectBoundary <= firstDrawn;
  const bool clearedBelowFirst = firstDrawn < request.layers.size() && !stageBeforeFirst &&
                                 ReadsOnlyTheFrameBelow(request.layers[firstDrawn]);
  const std::vector<std::size_t> plainLayers = PlainLayers(request, outputStage);
  if (!clearedBelowFirst && plainLayers.empty()) {
    deferred->ClearRenderTargetView(linear[0].rtv, soft::Float4{0.0f, 0.0f, 0.0f, clearAlpha});
  }
  bool presented = false;
  Viewport(request.width, request.height);
  deferred->IASetPrimitiveTopology(soft::Topology::TriangleList);
  deferred->VSSetShader(fullScreenVertex);
  deferred->PSSetSampler(0, sampler);
  if (!plainLayers.empty()) {
    if (!DrawPlainLayers(request, plainLayers, clearAlpha, *slot)) return fail();
    presented = true;
  }

  std::shared_ptr<soft::ShaderResourceView> current = linear[0].srv;
  std::size_t currentIndex = 0;
  bool stageApplied = false;
  const auto applyStage = [&]() {
    current = OutputStage(request, current);
    currentIndex = 2;  // no longer one of the linear pair
    stageApplied = true;
    return current != nullptr;
  };

  for (std::size_t i = 0; !presented && i < request.layers.size(); ++i) {
    const CompositeLayer& layer = request.layers[i];
    if (outputStage && i == request.outputEffectBoundary && !applyStage()) return fail();
    if (!IsDrawn(layer)) continue;

    std::shared_ptr<soft::ShaderResourceView> picture;
    bool oneToOne = false;
    if (layer.adjustment) {
      picture = EffectChain(layer, current, nullptr);
      if (!picture) return fail();
    } else if (layer.source.texture != nullptr && !layer.solid) {
      const soft::TextureDesc& desc = layer.source.texture->Desc();
      if (desc.dimension != soft::Dimension::Texture2D || !IsCompletedRgb(desc.format)) {
        Fail("A compositor layer is not a completed RGB GPU surface.");
        return fail();
      }
      const std::shared_ptr<soft::ShaderResourceView> sourceView = ViewOf(layer.source);
      if (!sourceView) {
        Fail("The shared GPU could not bind a compositor layer.");
        return fail();
      }
      std::shared_ptr<soft::ShaderResourceView> blendView;
      if (layer.frameBlendSource.texture != nullptr && layer.frameBlendWeight > 0.0f) {
        const soft::TextureDesc& b = layer.frameBlendSource.texture->Desc();
        if (b.width != desc.width || b.height != desc.height || b.format != desc.format) {
          Fail("Frame Blending requires matching completed RGB source frames.");
          return fail();
        }
        blendView = ViewOf(layer.frameBlendSource);
        if (!blendView) {
          Fail("Frame Blending requires matching completed RGB source frames.");
          return fail();
        }
      }
      oneToOne = ReadsOneToOne(layer, request, desc, blendView != nullptr);
      picture = oneToOne ? sourceView : EffectChain(layer, sourceView, blendView);
      if (!picture) return fail();
      if (std::min(std::abs(layer.scale[0]), std::abs(layer.scale[1])) < 1.0f) {
        // Only surfaces made with a mip chain can take one; the chain's own surfaces have it.
        if ((picture->resource->Desc().miscFlags & soft::kMiscGenerateMips) != 0)
          deferred->GenerateMips(picture);
      }
    } else if (layer.solid) {
      const bool hasBackdrop =
          std::any_of(layer.effects.begin(), layer.effects.end(),
                      [](const CompositeEffect& e) { return e.type == kEffectBackdrop; });
      if (hasBackdrop) {
        picture = EffectChain(layer, current, nullptr);
        if (!picture) return fail();
      }
    }

    const CompositeEffect* placementEffect = PlacementEffect(layer);
    if (placementEffect != nullptr && !EnsurePlacementSurface(request.width, request.height))
      return fail();

    const float offsetX = layer.position[0] - layer.anchor[0];
    const float offsetY = layer.position[1] - layer.anchor[1];
    bool direct =
        layer.solid && !layer.effects.empty() && layer.effects.back().type == kEffectBackdrop &&
        picture && placementEffect == nullptr && currentIndex < 2 && Near(layer.rotation, 0.0f) &&
        Near(layer.scale[0], 1.0f) && Near(layer.scale[1], 1.0f) && Near(layer.crop[0], 0.0f) &&
        Near(layer.crop[1], 0.0f) && Near(layer.crop[2], 0.0f) && Near(layer.crop[3], 0.0f) &&
        Near(layer.opacity, 1.0f) && Near(layer.revealProgress, 1.0f) && layer.blendMode == 0 &&
        layer.revealMode == 0 && !layer.tiling && !layer.border && layer.mask.texture == nullptr &&
        IsWhole(offsetX) && IsWhole(offsetY);
    soft::Rect scissor;
    if (direct) {
      scissor.left = std::max(0, static_cast<std::int32_t>(std::floor(offsetX)));
      scissor.top = std::max(0, static_cast<std::int32_t>(std::floor(offsetY)));
      scissor.right = std::min(
          request.width,
          static_cast<std::int32_t>(std::ceil(static_cast<float>(layer.sourceWidth) + offsetX)));
      scissor.bottom = std::min(
          request.height,
          static_cast<std::int32_t>(std::ceil(static_cast<float>(layer.sourceHeight) + offsetY)));
      if (scissor.left >= scissor.right || scissor.top >= scissor.bottom) direct = false;
      if (direct && !scissorRasterizer) {
        soft::RasterizerDesc desc;
        desc.scissor = true;
        if (soft::Failed(device->CreateRasterizerState(desc, &scissorRasterizer))) direct = false;
      }
    }

    Viewport(request.width, request.height);
    const bool hasMask = layer.mask.texture != nullptr;
    const bool onCleared = clearedBelowFirst && i == firstDrawn;
    const bool presents = !outputStage && i == lastDrawn && placementEffect == nullptr && !direct;
    LayerConstants constants = PackLayerConstants(layer, request, picture != nullptr, hasMask);
    if (oneToOne) constants.uvPadding[kLayerFlagOneToOne] = 1.0f;
    if (onCleared) {
      constants.revealPadding[kLayerFlagClearedBelow] = 1.0f;
      constants.revealPadding[kLayerClearedAlpha] = clearAlpha;
    }
    if (presents) {
      constants.uvPadding[kLayerFlagPresents] = 1.0f;
      constants.ditherScale = DitherScaleFor(request.outputDepth);
    }
    if (!UpdateBlock(layerBlock, constants,
                     "The shared GPU could not update compositor parameters."))
      return fail();
    const CompositorSurface& target =
        direct ? linear[currentIndex] : linear[currentIndex < 2 ? 1 - currentIndex : 0];
    deferred->OMSetRenderTarget(presents ? slot->rtv : target.rtv);
    deferred->PSSetShaderResource(
        kSlotPrevious, placementEffect != nullptr || direct || onCleared ? nullptr : current);
    deferred->PSSetShaderResource(kSlotSource, picture);
    std::shared_ptr<soft::ShaderResourceView> maskView;
    if (hasMask) {
      maskView = ViewOf(layer.mask);
      if (!maskView) {
        Fail("The graphics device could not bind the clip mask.");
        return fail();
      }
      deferred->PSSetShaderResource(kSlotMask, maskView);
    }
    deferred->PSSetConstantBuffer(kBlockLayer, layerBlock);
    deferred->PSSetShader(layerShader);
    if (direct) {
      deferred->RSSetScissorRect(scissor);
      deferred->RSSetState(scissorRasterizer);
      ++counters.directDraws;
    }
    deferred->Draw(3, 0);
    if (direct) deferred->RSSetState(nullptr);
    deferred->PSSetShaderResource(kSlotPrevious, nullptr);
    deferred->PSSetShaderResource(kSlotSource, nullptr);
    deferred->PSSetShaderResource(kSlotMask, nullptr);

    if (placementEffect != nullptr) {
      CompositeLayer frame;
      frame.sourceWidth = request.width;
      frame.sourceHeight = request.height;
      frame.premultiplied = true;
      frame.sourceTransfer = kTransferLinear;
      frame.sourcePrimaries = 0;
      if (!EffectPass(frame, request.width, request.height, kEffectPlacement, true, true, 0.0f,
                      placementEffect->params.data(), target.srv, nullptr, placement.rtv,
                      Clamp01(placementEffect->params[kParamMix] / 100.0f))) {
        return fail();
      }
      Viewport(request.width, request.height);
      if (!UpdateBlock(layerBlock, PackPlacementCopyConstants(request, layer.blendMode),
                       "The shared GPU could not update placement parameters.")) {
        return fail();
      }
      deferred->PSSetConstantBuffer(kBlockLayer, layerBlock);
      deferred->PSSetShader(layerShader);
      deferred->OMSetRenderTarget(target.rtv);
      deferred->PSSetShaderResource(kSlotPrevious, current);
      deferred->PSSetShaderResource(kSlotSource, placement.srv);
      deferred->Draw(3, 0);
      deferred->PSSetShaderResource(kSlotPrevious, nullptr);
      deferred->PSSetShaderResource(kSlotSource, nullptr);
    }
    deferred->OMSetRenderTarget(nullptr);
    if (presents) {
      presented = true;
      break;
    }
    current = target.srv;
    currentIndex = static_cast<std::size_t>(&target - linear.data());
  }
  if (outputStage && !stageApplied && request.outputEffectBoundary == request.layers.size() &&
      !applyStage()) {
    return fail();
  }

  if (!presented) {
    if (!UpdateBlock(layerBlock, PackPresentConstants(request),
                     "The shared GPU could not update present parameters.")) {
      return fail();
    }
    Viewport(request.width, request.height);
    deferred->PSSetConstantBuffer(kBlockLayer, layerBlock);
    deferred->OMSetRenderTarget(slot->rtv);
    deferred->PSSetShaderResource(kSlotPrevious, current);
    deferred->PSSetShader(presentShader);
    deferred->Draw(3, 0);
    deferred->PSSetShaderResource(kSlotPrevious, nullptr);
    deferred->OMSetRenderTarget(nullptr);
  }

  if (!Submit(wait, slot->releaseFenceValue, slot)) {
    Fail(wait ? "The GPU compositor fence timed out." : "The GPU compositor submission failed.");
    return fail();
  }
  auto lease = std::make_shared<OutputLease>();
  lease->slot = slot.get();
  lease->keep = slot;
  CompositeResult result;
  result.output = LayerTexture(slot->texture.get(), std::move(lease));
  result.width = request.width;
  result.height = request.height;
  result.ok = true;
  return result;
}

}  // namespace rhv::gfx
