#include "gpu/compositor/compositor_shaders.h"
#include "gpu/compositor/shader_blocks.h"
#include "gpu/compositor/video_compositor_impl.h"

namespace rhv::gfx {

bool VideoCompositor::Impl::DrawPlainLayers(const CompositeRequest& request,
                                            const std::vector<std::size_t>& layers,
                                            float clearedAlpha, OutputSlot& slot) {
  // Made on first use, so that compositors that never meet such a frame do without them.
  if (!plainLayersShader && soft::Failed(device->CreatePixelShader(CompositorShaders::PlainLayers(),
                                                                   &plainLayersShader))) {
    return Fail("The shared GPU could not create compositor shaders.");
  }
  if (!plainLayersBlock) {
    const soft::BufferDesc desc{sizeof(PlainLayersConstants), soft::Usage::Dynamic,
                                soft::kBindConstantBuffer, soft::kCpuAccessWrite, 0};
    if (soft::Failed(device->CreateBuffer(desc, nullptr, &plainLayersBlock)))
      return Fail("The shared GPU could not create compositor constants.");
  }
  PlainLayersConstants k;
  std::memset(&k, 0, sizeof k);
  k.layerCount = static_cast<std::uint32_t>(layers.size());
  k.clearedAlpha = clearedAlpha;
  const LayerConstants present = PackPresentConstants(request);
  k.ditherSeed = present.ditherSeed;
  k.ditherScale = present.ditherScale;
  k.outputTransfer = present.outputTransfer;
  k.outputPrimaries = present.outputPrimaries;
  std::vector<std::shared_ptr<soft::ShaderResourceView>> views;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const CompositeLayer& layer = request.layers[layers[i]];
    std::shared_ptr<soft::ShaderResourceView> view = ViewOf(layer.source);
    if (!view) return Fail("The shared GPU could not bind a compositor layer.");
    views.push_back(std::move(view));
    // The layer pass's own reading of the layer.
    k.layers[i] = PackPlainLayerConstants(PackLayerConstants(layer, request, false, false));
  }
  if (!UpdateBlock(plainLayersBlock, k, "The shared GPU could not update compositor parameters."))
    return false;
  Viewport(request.width, request.height);
  deferred->PSSetConstantBuffer(kBlockPlainLayers, plainLayersBlock);
  deferred->PSSetShader(plainLayersShader);
  deferred->OMSetRenderTarget(slot.rtv);
  for (std::size_t i = 0; i < views.size(); ++i)
    deferred->PSSetShaderResource(kSlotPlainLayer0 + i, views[i]);
  deferred->Draw(3, 0);
  for (std::size_t i = 0; i < views.size(); ++i)
    deferred->PSSetShaderResource(kSlotPlainLayer0 + i, nullptr);
  deferred->OMSetRenderTarget(nullptr);
  return true;
}

}  // namespace rhv::gfx
