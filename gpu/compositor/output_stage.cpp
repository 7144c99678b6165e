#include <cstring>
#include <vector>

#include "gpu/compositor/video_compositor_impl.h"

namespace rhv::gfx {
namespace {


}  // namespace

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::OutputStage(
    const CompositeRequest& request, const std::shared_ptr<soft::ShaderResourceView>& input) {
  std::shared_ptr<soft::ShaderResourceView> picture = input;
  if (request.toneMappingOn) {
    picture = ColorConversion(&request.toneMapping, nullptr, picture);
    if (!picture) return nullptr;
  }
  if (request.outputLookOn) {
    picture = OutputLook(request.outputLook, picture);
    if (!picture) return nullptr;
  }
  if (request.outputLut) {
    picture = OutputLut(request.outputLut, picture);
    if (!picture) return nullptr;
  }
  if (request.sdrConformOn) {
    picture = ColorConversion(nullptr, &request.sdrConform, picture);
    if (!picture) return nullptr;
  }
  return picture;
}

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::ColorConversion(
    const ToneMapping* toneMapping, const SdrConform* conform,
    const std::shared_ptr<soft::ShaderResourceView>& input) {
  if ((toneMapping == nullptr) == (conform == nullptr) || !input) {
    Fail("The output color request is invalid.");
    return nullptr;
  }
  const CompositorSurface* target = TakeOutputEffectSurface(input.get());
  if (target == nullptr) return nullptr;
  const EffectConstants k = PackEffectConstants(
      static_cast<std::uint32_t>(linearWidth), static_cast<std::uint32_t>(linearHeight),
      kEffectConversion, true, true, false, 0, 0.0f, nullptr, kTransferLinear, 0, 1.0f);
  if (!UpdateBlock(effectBlock, k, kEffectBlockMessage)) return nullptr;
  const OutputColorConstants color = toneMapping != nullptr ? PackToneMappingConstants(*toneMapping)
                                                            : PackSdrConformConstants(*conform);
  if (!UpdateBlock(outputColorBlock, color,
                   "The shared GPU could not update output color parameters."))
    return nullptr;
  deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);
  deferred->PSSetConstantBuffer(kBlockOutputColor, outputColorBlock);
  deferred->PSSetShader(outputColorShader);
  Viewport(linearWidth, linearHeight);
  deferred->OMSetRenderTarget(target->rtv);
  deferred->PSSetShaderResource(kSlotSource, input);
  counters.lastEffectPasses.push_back(kEffectConversion);
  counters.lastShaders.push_back(kOutputColorShaderId);
  deferred->Draw(3, 0);
  deferred->PSSetShaderResource(kSlotSource, nullptr);
  deferred->OMSetRenderTarget(nullptr);
  return target->srv;
}

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::OutputLook(
    const CompositeEffect& look, const std::shared_ptr<soft::ShaderResourceView>& input) {
  if (!input || look.type != kEffectLook) {
    Fail("The output Look request is invalid.");
    return nullptr;
  }
  const CompositorSurface* target = TakeOutputEffectSurface(input.get());
  if (target == nullptr) return nullptr;
  // The whole frame acts as a linear, premultiplied layer of the output size.
  const std::shared_ptr<soft::ShaderResourceView> kept = target->srv;
  const std::shared_ptr<soft::RenderTargetView> keptTarget = target->rtv;
  bool built = false;
  if (look.params[kParamLookPyramid] != 0.0f) {
    CompositeLayer frame;
    frame.sourceWidth = linearWidth;
    frame.sourceHeight = linearHeight;
    frame.premultiplied = true;
    frame.sourceTransfer = kTransferLinear;
    if (!BuildPyramid(frame, input, nullptr, true, true, -1.0f)) return nullptr;
    built = true;
  }
  const EffectConstants k = PackEffectConstants(
      static_cast<std::uint32_t>(linearWidth), static_cast<std::uint32_t>(linearHeight),
      kEffectLook, true, true, false, 0, 0.0f, look.params.data(), kTransferLinear, 0, 1.0f);
  if (!UpdateBlock(effectBlock, k, kEffectBlockMessage)) return nullptr;
  if (!UpdateBlock(lookBlock, PackLookConstants(look, built),
                   "The shared GPU could not update output Look parameters.")) {
    return nullptr;
  }
  deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);
  deferred->PSSetConstantBuffer(kBlockLook, lookBlock);
  BindPyramid(built);
  deferred->PSSetShader(lookShader);
  Viewport(linearWidth, linearHeight);
  deferred->OMSetRenderTarget(keptTarget);
  deferred->PSSetShaderResource(kSlotSource, input);
  counters.lastEffectPasses.push_back(kEffectLook);
  counters.lastShaders.push_back(static_cast<std::int32_t>(kEffectLook));
  deferred->Draw(3, 0);
  deferred->PSSetShaderResource(kSlotSource, nullptr);
  BindPyramid(false);
  deferred->OMSetRenderTarget(nullptr);
  return kept;
}

bool VideoCompositor::Impl::UploadLut(const std::shared_ptr<const crl::color::CubeLut>& lut) {
  if (!lut || !lut->IsValid()) return Fail("The output LUT request is invalid.");
  if (lut == lutSource && lutTexture && lutView) return true;
  const std::size_t n = static_cast<std::size_t>(lut->size);
  std::vector<float> texels(n * n * n * 4);
  for (std::size_t b = 0; b < n; ++b) {
    for (std::size_t g = 0; g < n; ++g) {
      for (std::size_t r = 0; r < n; ++r) {
        const std::size_t index = r + n * (g + n * b);
        float* texel = texels.data() + index * 4;
        if (lut->is3D) {
          texel[0] = lut->rows[index][0];
          texel[1] = lut->rows[index][1];
          texel[2] = lut->rows[index][2];
        } else {
          texel[0] = lut->rows[r][0];
          texel[1] = lut->rows[g][1];
          texel[2] = lut->rows[b][2];
        }
        texel[3] = 1.0f;
      }
    }
  }
  soft::TextureDesc desc;
  desc.dimension = soft::Dimension::Texture3D;
  desc.width = desc.height = desc.depth = static_cast<std::uint32_t>(n);
  desc.format = soft::Format::R32G32B32A32Float;
  desc.usage = soft::Usage::Immutable;
  desc.bindFlags = soft::kBindShaderResource;
  const soft::SubresourceData data{texels.data(), n * 16, n * n * 16};
  std::shared_ptr<soft::Resource> texture;
  std::shared_ptr<soft::ShaderResourceView> view;
  if (soft::Failed(device->CreateTexture(desc, &data, &texture)) ||
      soft::Failed(device->CreateShaderResourceView(texture, nullptr, &view))) {
    return Fail("The shared GPU could not upload the output LUT.");
  }
  lutTexture = std::move(texture);
  lutView = std::move(view);
  lutSource = lut;
  ++counters.lutUploads;
  return true;
}

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::OutputLut(
    const std::shared_ptr<const crl::color::CubeLut>& lut,
    const std::shared_ptr<soft::ShaderResourceView>& input) {
  if (!UploadLut(lut)) return nullptr;
  const CompositorSurface* target = TakeOutputEffectSurface(input.get());
  if (target == nullptr) return nullptr;
  const EffectConstants k = PackEffectConstants(
      static_cast<std::uint32_t>(linearWidth), static_cast<std::uint32_t>(linearHeight),
      kEffectConversion, true, true, false, 0, 0.0f, nullptr, kTransferLinear, 0, 1.0f);
  if (!UpdateBlock(effectBlock, k, kEffectBlockMessage)) return nullptr;
  if (!UpdateBlock(lutBlock, PackLutConstants(*lut),
                   "The shared GPU could not update LUT parameters."))
    return nullptr;
  deferred->PSSetConstantBuffer(kBlockEffect, effectBlock);
  deferred->PSSetConstantBuffer(kBlockLut, lutBlock);
  deferred->PSSetShaderResource(kSlotOutputLut, lutView);
  deferred->PSSetShader(lutShader);
  Viewport(linearWidth, linearHeight);
  deferred->OMSetRenderTarget(target->rtv);
  deferred->PSSetShaderResource(kSlotSource, input);
  counters.lastEffectPasses.push_back(kEffectConversion);
  counters.lastShaders.push_back(kLutShaderId);
  deferred->Draw(3, 0);
  deferred->PSSetShaderResource(kSlotSource, nullptr);
  deferred->PSSetShaderResource(kSlotOutputLut, nullptr);
  deferred->OMSetRenderTarget(nullptr);
  return target->srv;
}

}  // namespace rhv::gfx
