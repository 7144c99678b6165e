#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gpu/compositor/composite_layer.h"
#include "gpu/compositor/shader_blocks.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "gpu/software/device.h"

namespace rhv::gfx {

// What a compose says when it cannot write an effect's parameter block.
inline constexpr const char* kEffectBlockMessage = "The shared GPU could not update effect parameters.";

namespace soft = crl::gpu::soft;

// A surface of the compositor: texture with its target and resource views.
struct CompositorSurface {
  std::shared_ptr<soft::Resource> texture;
  std::shared_ptr<soft::RenderTargetView> rtv;
  std::shared_ptr<soft::ShaderResourceView> srv;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool Exists() const { return texture != nullptr; }
  void Release() { *this = {}; }
};

struct VideoCompositor::Impl {
  struct OutputSlot {
    std::shared_ptr<soft::Resource> texture;
    std::shared_ptr<soft::RenderTargetView> rtv;
    std::int32_t width = 0;
    std::int32_t height = 0;
    soft::Format format = soft::Format::Unknown;
    std::atomic<bool> inUse{false};
    bool shared = false;
    // Written by the thread that ends a lease before it frees the slot, read by the compositor
    // after it takes the slot again.
    std::uint64_t releaseFenceValue = 0;
    // A slot that goes away takes its texture out of the shared texture registry.
    ~OutputSlot();
  };

  // Keeps an output slot for whoever holds a composition's result.
  struct OutputLease {
    OutputSlot* slot = nullptr;
    std::shared_ptr<OutputSlot> keep;
    ~OutputLease();
  };

  struct EffectSet {
    std::array<CompositorSurface, 2> surfaces;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t lastUse = 0;  // 0: empty
  };

  struct ParticleSurface {
    CompositorSurface surface;
    std::uint64_t lastUse = 0;
  };

  struct HeldBackdrop {
    std::uint64_t key = 0;
    std::uint64_t lastUse = 0;
    std::uint64_t bytes = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool filled = false;
    CompositorSurface surface;
  };

  // --- state (in the order of the compositor's record) ---
  soft::Format outputFormat = soft::Format::B8G8R8A8Unorm;
  std::shared_ptr<crl::ui::GraphicsDevice> sharedDevice;
  std::shared_ptr<crl::ui::GraphicsTexture> filmTexture;
  std::shared_ptr<soft::ShaderResourceView> filmView;
  std::shared_ptr<soft::Device> device;
  soft::DeviceContext* immediate = nullptr;
  std::shared_ptr<soft::DeviceContext> deferred;
  std::shared_ptr<soft::VertexShader> fullScreenVertex;
  std::shared_ptr<soft::PixelShader> layerShader;
  std::shared_ptr<soft::PixelShader> genericShader;
  std::vector<std::pair<std::uint32_t, std::shared_ptr<soft::PixelShader>>> effectVariants;
  std::shared_ptr<soft::PixelShader> presentShader;
  std::shared_ptr<soft::PixelShader> plainLayersShader;
  std::shared_ptr<soft::PixelShader> lookShader;
  std::shared_ptr<soft::PixelShader> lutShader;
  std::shared_ptr<soft::PixelShader> outputColorShader;
  std::shared_ptr<soft::PixelShader> pyramidShader;
  std::shared_ptr<soft::Resource> layerBlock;
  std::shared_ptr<soft::Resource> effectBlock;
  std::shared_ptr<soft::Resource> lookBlock;
  std::shared_ptr<soft::Resource> lutBlock;
  std::shared_ptr<soft::Resource> outputColorBlock;
  std::shared_ptr<soft::Resource> overlayBlock;
  std::shared_ptr<soft::Resource> plainLayersBlock;
  std::uint32_t blendSpace = 0;
  std::shared_ptr<soft::SamplerState> sampler;
  std::shared_ptr<soft::VertexShader> particleVertex;
  std::shared_ptr<soft::PixelShader> particlePixel;
  std::shared_ptr<soft::Resource> particleBlock;
  std::shared_ptr<soft::BlendState> particleOver;
  std::shared_ptr<soft::BlendState> particleAdditive;
  std::shared_ptr<soft::RasterizerState> particleRasterizer;
  std::shared_ptr<soft::RasterizerState> scissorRasterizer;
  std::array<ParticleSurface, 2> particleSurfaces;
  std::uint64_t particleUseCounter = 0;
  std::array<CompositorSurface, 2> linear;
  std::array<EffectSet, 4> effectSets;
  std::uint64_t effectUseCounter = 0;
  std::size_t currentSet = 0;
  std::array<HeldBackdrop, 4> heldBackdrops;
  std::uint64_t heldUseCounter = 0;
  CompositorSurface slowShutter;
  CompositorSurface placement;
  std::array<CompositorSurface, 2> outputEffect;
  std::shared_ptr<soft::Resource> lutTexture;
  std::shared_ptr<soft::ShaderResourceView> lutView;
  std::shared_ptr<const crl::color::CubeLut> lutSource;
  std::array<CompositorSurface, 7> pyramid;
  std::int32_t pyramidBaseWidth = 0;
  std::int32_t pyramidBaseHeight = 0;
  std::vector<std::shared_ptr<OutputSlot>> outputSlots;
  std::shared_ptr<soft::Query> eventQuery;
  std::shared_ptr<soft::Fence> completionFence;
  std::shared_ptr<soft::Event> completionEvent;
  std::uint64_t completionValue = 0;
  std::int32_t linearWidth = 0;
  std::int32_t linearHeight = 0;
  std::string lastError;
  CompositorCounters counters;
  std::vector<int> outputEffectWrites;  // of the last composition

  // --- device objects and surfaces (video_compositor.cpp) ---
  bool Fail(std::string message);
  void ReleaseDeviceObjects();
  void ReleaseSurfaces();
  bool EnsureDeviceObjects();
  bool EnsureLinearSurfaces(std::int32_t width, std::int32_t height);
  // The member of the output effect pair that is not the input.
  const CompositorSurface* TakeOutputEffectSurface(const soft::ShaderResourceView* input);
  bool EnsureEffectSurfaces(std::int32_t width, std::int32_t height);
  bool EnsurePlacementSurface(std::int32_t width, std::int32_t height);
  bool EnsureSlowShutterSurface(std::int32_t width, std::int32_t height);
  std::shared_ptr<OutputSlot> AcquireOutputSlot();
  bool Submit(bool wait, std::uint64_t releaseFenceValue, const std::shared_ptr<OutputSlot>& slot);
  bool CreateSurface(std::int32_t width, std::int32_t height, std::uint32_t mipLevels,
                     bool generateMips, CompositorSurface& surface);

  // Blocks: write the whole block with write-discard on the deferred context.
  template <typename T>
  bool UpdateBlock(const std::shared_ptr<soft::Resource>& buffer, const T& value,
                   const char* message);

  // --- passes (effect_chain.cpp) ---
  std::int32_t ShaderChoice(std::uint32_t type) const;
  std::shared_ptr<soft::PixelShader> ShaderFor(std::uint32_t type) const;
  std::shared_ptr<soft::PixelShader> VariantShader(std::uint32_t type) const;
  void Viewport(std::int32_t width, std::int32_t height);
  bool EffectPass(const CompositeLayer& layer, std::int32_t width, std::int32_t height,
                  std::uint32_t type, bool inputLinear, bool inputPremultiplied,
                  float frameBlendWeight, const float* params,
                  const std::shared_ptr<soft::ShaderResourceView>& source,
                  const std::shared_ptr<soft::ShaderResourceView>& frameBlend,
                  const std::shared_ptr<soft::RenderTargetView>& target, float mix);
  std::shared_ptr<soft::ShaderResourceView> EffectChain(
      const CompositeLayer& layer, const std::shared_ptr<soft::ShaderResourceView>& input,
      const std::shared_ptr<soft::ShaderResourceView>& frameBlend);
  std::shared_ptr<soft::ShaderResourceView> ViewOf(const LayerTexture& texture);

  // --- blur pyramids, Slow Shutter, held Backdrops (pyramids.cpp) ---
  bool EnsurePyramid(std::int32_t width, std::int32_t height);
  bool BuildPyramid(const CompositeLayer& layer,
                    const std::shared_ptr<soft::ShaderResourceView>& input,
                    const std::shared_ptr<soft::ShaderResourceView>& frameBlend, bool inputLinear,
                    bool inputPremultiplied, float threshold);
  std::shared_ptr<soft::ShaderResourceView> LargeBlur(
      const CompositeLayer& layer, const std::shared_ptr<soft::ShaderResourceView>& input,
      const std::shared_ptr<soft::ShaderResourceView>& frameBlend, bool inputLinear,
      bool inputPremultiplied, const CompositeEffect& blur, std::size_t index);
  std::shared_ptr<soft::ShaderResourceView> SlowShutter(
      const CompositeLayer& layer, const std::shared_ptr<soft::ShaderResourceView>& source,
      const std::vector<std::shared_ptr<soft::ShaderResourceView>>& frames);
  HeldBackdrop* LookUpHeldBackdrop(const CompositeEffect& effect, std::uint32_t width,
                                   std::uint32_t height, bool& hit);
  void BindPyramid(bool built);

  // --- particles (particle_pass.cpp) ---
  bool EnsureParticleObjects();
  const CompositorSurface* TakeParticleSurface(std::int32_t width, std::int32_t height);
  std::shared_ptr<soft::ShaderResourceView> RenderParticles(const CompositeParticles& particles,
                                                            std::int32_t width,
                                                            std::int32_t height);

  // --- output stage (output_stage.cpp) ---
  std::shared_ptr<soft::ShaderResourceView> OutputStage(
      const CompositeRequest& request, const std::shared_ptr<soft::ShaderResourceView>& input);
  std::shared_ptr<soft::ShaderResourceView> ColorConversion(
      const ToneMapping* toneMapping, const SdrConform* conform,
      const std::shared_ptr<soft::ShaderResourceView>& input);
  std::shared_ptr<soft::ShaderResourceView> OutputLook(
      const CompositeEffect& look, const std::shared_ptr<soft::ShaderResourceView>& input);
  std::shared_ptr<soft::ShaderResourceView> OutputLut(
      const std::shared_ptr<const crl::color::CubeLut>& lut,
      const std::shared_ptr<soft::ShaderResourceView>& input);
  bool UploadLut(const std::shared_ptr<const crl::color::CubeLut>& lut);

  // --- a frame of plain pictures in one pass (plain_frame.cpp) ---
  // Draws the layers (indices into the request, bottom first, at most kMaxPlainLayers, each one
  // ReadsOneToOne with nothing but opacity) over the cleared colour into the slot's output.
  bool DrawPlainLayers(const CompositeRequest& request, const std::vector<std::size_t>& layers,
                       float clearedAlpha, OutputSlot& slot);

  // --- one frame (compose.cpp) ---
  CompositeResult Compose(const CompositeRequest& request, bool wait);
};

template <typename T>
bool VideoCompositor::Impl::UpdateBlock(const std::shared_ptr<soft::Resource>& buffer,
                                        const T& value, const char* message) {
  soft::MappedSubresource mapped;
  if (!buffer || soft::Failed(deferred->Map(buffer, 0, soft::MapType::WriteDiscard, &mapped))) {
    return Fail(message);
  }
  std::memcpy(mapped.data, &value, sizeof(T));
  deferred->Unmap(buffer, 0);
  return true;
}

}  // namespace rhv::gfx
