#include "gpu/compositor/video_compositor.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "gpu/compositor/compositor_shaders.h"
#include "gpu/compositor/video_compositor_impl.h"
#include "gpu/device/shared_texture_registry.h"

namespace rhv::gfx {
namespace {

constexpr std::uint64_t kEffectSetBudget = 402653184;  // 384 MiB
constexpr std::chrono::milliseconds kCompletionWait{5000};
constexpr std::uint32_t kSharedMisc = soft::kMiscShared | soft::kMiscSharedNtHandle;

std::uint64_t EffectSetBytes(std::int32_t width, std::int32_t height) {
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return 8 * pixels / 3 + 2 * (32 * pixels / 3);
}

}  // namespace

VideoCompositor::Impl::OutputSlot::~OutputSlot() {
  if (texture) crl::ui::SharedTextureRegistry::Instance().Remove(texture.get());
}

VideoCompositor::Impl::OutputLease::~OutputLease() {
  if (slot == nullptr) return;
  if (slot->shared) slot->releaseFenceValue = crl::ui::GraphicsDevice::UiReleaseValue();
  slot->inUse.store(false, std::memory_order_release);
}

VideoCompositor::VideoCompositor() : impl_(std::make_unique<Impl>()) {}

// Slots still leased live on through their leases.
VideoCompositor::~VideoCompositor() = default;

void VideoCompositor::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
  if (device != impl_->sharedDevice) {
    impl_->ReleaseSurfaces();
    impl_->ReleaseDeviceObjects();
    impl_->filmTexture.reset();
    impl_->filmView.reset();
    impl_->outputSlots.clear();
  }
  impl_->sharedDevice = std::move(device);
}

CompositeResult VideoCompositor::Compose(const CompositeRequest& request, bool waitForCompletion) {
  return impl_->Compose(request, waitForCompletion);
}

const std::string& VideoCompositor::LastError() const {
  return impl_->lastError;
}
const CompositorCounters& VideoCompositor::Counters() const {
  return impl_->counters;
}
std::size_t VideoCompositor::OutputSlotCount() const {
  return impl_->outputSlots.size();
}

std::size_t VideoCompositor::OccupiedEffectSets() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->effectSets.begin(), impl_->effectSets.end(),
                    [](const Impl::EffectSet& set) { return set.lastUse != 0; }));
}

std::size_t VideoCompositor::ParticleSurfaceCount() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->particleSurfaces.begin(), impl_->particleSurfaces.end(),
                    [](const Impl::ParticleSurface& s) { return s.surface.Exists(); }));
}

std::size_t VideoCompositor::HeldBackdropCount() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->heldBackdrops.begin(), impl_->heldBackdrops.end(),
                    [](const Impl::HeldBackdrop& h) { return h.surface.Exists(); }));
}

VideoCompositor::PoolSizes VideoCompositor::Pools() const {
  PoolSizes pools;
  for (const Impl::EffectSet& set : impl_->effectSets) {
    if (set.lastUse != 0) pools.effectSets.push_back({set.width, set.height});
  }
  for (const CompositorSurface& level : impl_->pyramid) {
    if (level.Exists()) pools.pyramidLevels.push_back({level.width, level.height});
  }
  for (const Impl::ParticleSurface& p : impl_->particleSurfaces) {
    if (p.surface.Exists()) pools.particleSurfaces.push_back({p.surface.width, p.surface.height});
  }
  for (const Impl::HeldBackdrop& h : impl_->heldBackdrops) {
    if (h.surface.Exists())
      pools.heldBackdrops.push_back(
          {static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height)});
  }
  pools.outputEffectWrites = impl_->outputEffectWrites;
  return pools;
}

bool VideoCompositor::Impl::Fail(std::string message) {
  lastError = std::move(message);
  return false;
}

void VideoCompositor::Impl::ReleaseDeviceObjects() {
  completionEvent.reset();
  completionFence.reset();
  completionValue = 0;
  eventQuery.reset();
  scissorRasterizer.reset();
  sampler.reset();
  layerBlock.reset();
  effectBlock.reset();
  lookBlock.reset();
  lutBlock.reset();
  outputColorBlock.reset();
  overlayBlock.reset();
  plainLayersBlock.reset();
  effectVariants.clear();
  fullScreenVertex.reset();
  layerShader.reset();
  genericShader.reset();
  presentShader.reset();
  plainLayersShader.reset();
  lookShader.reset();
  lutShader.reset();
  outputColorShader.reset();
  pyramidShader.reset();
  particleVertex.reset();
  particlePixel.reset();
  particleBlock.reset();
  particleOver.reset();
  particleAdditive.reset();
  particleRasterizer.reset();
  deferred.reset();
  immediate = nullptr;
  device.reset();
}

void VideoCompositor::Impl::ReleaseSurfaces() {
  for (auto& s : linear)
    s.Release();
  for (auto& s : outputEffect)
    s.Release();
  for (auto& set : effectSets)
    set = {};
  for (auto& p : particleSurfaces)
    p = {};
  for (auto& h : heldBackdrops)
    h = {};
  for (auto& level : pyramid)
    level.Release();
  pyramidBaseWidth = pyramidBaseHeight = 0;
  slowShutter.Release();
  placement.Release();
  lutTexture.reset();
  lutView.reset();
  lutSource.reset();
  linearWidth = linearHeight = 0;
}

bool VideoCompositor::Impl::EnsureDeviceObjects() {
  if (device && immediate != nullptr && deferred && eventQuery) return true;
  if (!sharedDevice) return Fail("No shared GPU device is configured.");
  const std::shared_ptr<soft::Device>& shared = sharedDevice->SharedDevice();
  soft::DeviceContext* context = sharedDevice->Context();
  if (!shared || context == nullptr) return Fail("The shared GPU does not expose a D3D11 context.");
  device = shared;
  immediate = context;
  const auto failed = [&](const char* message) {
    lastError = message;
    ReleaseDeviceObjects();
    return false;
  };
  if (soft::Failed(device->CreateDeferredContext(&deferred))) {
    return failed("The shared GPU could not create an asynchronous compositor context.");
  }
  const std::pair<const soft::ShaderBlob*, std::shared_ptr<soft::PixelShader>*> pixelShaders[] = {
      {&CompositorShaders::Layer(), &layerShader},
      {&CompositorShaders::GenericEffect(), &genericShader},
      {&CompositorShaders::Present(), &presentShader},
      {&CompositorShaders::Look(), &lookShader},
      {&CompositorShaders::Lut(), &lutShader},
      {&CompositorShaders::OutputColor(), &outputColorShader},
      {&CompositorShaders::Pyramid(), &pyramidShader},
  };
  if (soft::Failed(
          device->CreateVertexShader(CompositorShaders::FullScreenVertex(), &fullScreenVertex))) {
    return failed("The shared GPU could not create compositor shaders.");
  }
  for (const auto& [blob, shader] : pixelShaders) {
    if (soft::Failed(device->CreatePixelShader(*blob, shader))) {
      return failed("The shared GPU could not create compositor shaders.");
    }
  }
  effectVariants.clear();
  effectVariants.reserve(49);
  for (const std::uint32_t type : EffectVariantOrder()) {
    std::shared_ptr<soft::PixelShader> shader;
    if (soft::Failed(device->CreatePixelShader(*CompositorShaders::EffectVariant(type), &shader))) {
      return failed("The shared GPU could not create an effect shader variant.");
    }
    effectVariants.emplace_back(type, std::move(shader));
  }
  const std::tuple<std::uint32_t, std::shared_ptr<soft::Resource>*, const char*> blocks[] = {
      {304, &layerBlock, "The shared GPU could not create compositor constants."},
      {80, &effectBlock, "The shared GPU could not create effect constants."},
      {512, &lookBlock, "The shared GPU could not create look constants."},
      {32, &lutBlock, "The shared GPU could not create LUT constants."},
      {32, &outputColorBlock, "The shared GPU could not create output color constants."},
      {912, &overlayBlock, "The shared GPU could not create overlay constants."},
  };
  for (const auto& [size, buffer, message] : blocks) {
    const soft::BufferDesc desc{size, soft::Usage::Dynamic, soft::kBindConstantBuffer,
                                soft::kCpuAccessWrite, 0};
    if (soft::Failed(device->CreateBuffer(desc, nullptr, buffer))) return failed(message);
  }
  soft::SamplerDesc linearClamp;
  if (soft::Failed(device->CreateSamplerState(linearClamp, &sampler))) {
    return failed("The shared GPU could not create a compositor sampler.");
  }
  if (soft::Failed(device->CreateQuery(&eventQuery)))
    return failed("The shared GPU could not create a compositor fence.");
  // The fence path is optional: without it, waits poll the event query.
  if (soft::Succeeded(device->CreateFence(0, &completionFence))) {
    completionEvent = std::make_shared<soft::Event>();
  }
  ++counters.deviceObjectSetUps;
  return true;
}

bool VideoCompositor::Impl::CreateSurface(std::int32_t width, std::int32_t height,
                                          std::uint32_t mipLevels, bool generateMips,
                                          CompositorSurface& surface) {
  surface.Release();
  soft::TextureDesc desc;
  desc.width = static_cast<std::uint32_t>(std::max(width, 1));
  desc.height = static_cast<std::uint32_t>(std::max(height, 1));
  desc.mipLevels = mipLevels;
  desc.format = soft::Format::R16G16B16A16Float;
  desc.bindFlags = soft::kBindShaderResource | soft::kBindRenderTarget;
  desc.miscFlags = generateMips ? soft::kMiscGenerateMips : 0;
  CompositorSurface made;
  if (soft::Failed(device->CreateTexture(desc, nullptr, &made.texture))) return false;
  soft::ViewDesc top;
  top.mipLevels = 1;
  if (soft::Failed(device->CreateRenderTargetView(made.texture, &top, &made.rtv))) return false;
  if (soft::Failed(device->CreateShaderResourceView(made.texture, nullptr, &made.srv)))
    return false;
  made.width = width;
  made.height = height;
  surface = std::move(made);
  return true;
}

bool VideoCompositor::Impl::EnsureLinearSurfaces(std::int32_t width, std::int32_t height) {
  if (!EnsureDeviceObjects()) return false;
  if (linear[0].Exists() && linear[1].Exists() && linearWidth == width && linearHeight == height)
    return true;
  for (auto& s : linear)
    s.Release();
  for (auto& s : outputEffect)
    s.Release();
  for (auto& s : linear) {
    if (!CreateSurface(width, height, 1, false, s)) {
      for (auto& other : linear)
        other.Release();
      linearWidth = linearHeight = 0;
      return Fail("The shared GPU could not allocate linear compositor surfaces.");
    }
  }
  linearWidth = width;
  linearHeight = height;
  return true;
}

const CompositorSurface* VideoCompositor::Impl::TakeOutputEffectSurface(
    const soft::ShaderResourceView* input) {
  if (!outputEffect[0].Exists() || !outputEffect[1].Exists()) {
    for (auto& s : outputEffect) {
      if (!CreateSurface(linearWidth, linearHeight, 1, false, s)) {
        for (auto& other : outputEffect)
          other.Release();
        Fail("The shared GPU could not allocate output effect surfaces.");
        return nullptr;
      }
    }
  }
  const int member = input == outputEffect[0].srv.get() ? 1 : 0;
  outputEffectWrites.push_back(member);
  return &outputEffect[static_cast<std::size_t>(member)];
}

bool VideoCompositor::Impl::EnsureEffectSurfaces(std::int32_t width, std::int32_t height) {
  ++effectUseCounter;
  for (std::size_t i = 0; i < effectSets.size(); ++i) {
    EffectSet& set = effectSets[i];
    if (set.lastUse != 0 && set.width == width && set.height == height) {
      set.lastUse = effectUseCounter;
      currentSet = i;
      return true;
    }
  }
  std::size_t chosen = effectSets.size();
  for (std::size_t i = 0; i < effectSets.size() && chosen == effectSets.size(); ++i) {
    if (effectSets[i].lastUse == 0) chosen = i;
  }
  if (chosen == effectSets.size()) {
    chosen = 0;
    for (std::size_t i = 1; i < effectSets.size(); ++i) {
      if (effectSets[i].lastUse < effectSets[chosen].lastUse) chosen = i;
    }
  }
  EffectSet& set = effectSets[chosen];
  set = {};
  for (auto& surface : set.surfaces) {
    if (!CreateSurface(width, height, 0, true, surface)) {
      set = {};
      return Fail("The shared GPU could not allocate effect surfaces.");
    }
  }
  set.width = width;
  set.height = height;
  set.lastUse = effectUseCounter;
  currentSet = chosen;
  for (;;) {
    std::uint64_t total = 0;
    for (const EffectSet& s : effectSets) {
      if (s.lastUse != 0) total += EffectSetBytes(s.width, s.height);
    }
    if (total <= kEffectSetBudget) break;
    std::size_t oldest = effectSets.size();
    for (std::size_t i = 0; i < effectSets.size(); ++i) {
      if (i == chosen || effectSets[i].lastUse == 0) continue;
      if (oldest == effectSets.size() || effectSets[i].lastUse < effectSets[oldest].lastUse)
        oldest = i;
    }
    if (oldest == effectSets.size()) break;
    effectSets[oldest] = {};
  }
  return true;
}

bool VideoCompositor::Impl::EnsurePlacementSurface(std::int32_t width, std::int32_t height) {
  if (placement.Exists() && placement.width == width && placement.height == height) return true;
  if (!CreateSurface(width, height, 1, false, placement)) {
    placement.Release();
    return Fail("The shared GPU could not allocate a placement surface.");
  }
  return true;
}

bool VideoCompositor::Impl::EnsureSlowShutterSurface(std::int32_t width, std::int32_t height) {
  if (slowShutter.Exists() && slowShutter.width == width && slowShutter.height == height)
    return true;
  if (!CreateSurface(width, height, 0, true, slowShutter)) {
    slowShutter.Release();
    return Fail("The shared GPU could not allocate a Slow Shutter surface.");
  }
  return true;
}

std::shared_ptr<VideoCompositor::Impl::OutputSlot> VideoCompositor::Impl::AcquireOutputSlot() {
  std::shared_ptr<OutputSlot> slot;
  for (const auto& candidate : outputSlots) {
    bool expected = false;
    if (candidate->inUse.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
      slot = candidate;
      break;
    }
  }
  if (!slot) {
    slot = std::make_shared<OutputSlot>();
    slot->inUse.store(true, std::memory_order_relaxed);
    outputSlots.push_back(slot);
  }
  if (slot->texture && slot->width == linearWidth && slot->height == linearHeight &&
      slot->format == outputFormat) {
    return slot;
  }
  slot->rtv.reset();
  if (slot->texture) {
    crl::ui::SharedTextureRegistry::Instance().Remove(slot->texture.get());
    slot->texture.reset();
  }
  slot->shared = false;
  slot->releaseFenceValue = 0;
  soft::TextureDesc desc;
  desc.width = static_cast<std::uint32_t>(linearWidth);
  desc.height = static_cast<std::uint32_t>(linearHeight);
  desc.format = outputFormat;
  desc.bindFlags = soft::kBindShaderResource | soft::kBindRenderTarget;
  if (crl::ui::GraphicsDevice::SharedTexturesEnabled()) {
    soft::TextureDesc shared = desc;
    shared.miscFlags = kSharedMisc;
    if (soft::Succeeded(device->CreateTexture(shared, nullptr, &slot->texture))) {
      slot->shared = true;
      soft::SharedHandle handle = 0;
      if (soft::Succeeded(device->CreateSharedHandle(slot->texture, &handle)) && handle != 0) {
        crl::ui::SharedTextureRegistry::Instance().Register(
            slot->texture.get(), handle, linearWidth, linearHeight,
            outputFormat == soft::Format::B8G8R8A8Unorm);
      }
    }
  }
  const auto fail = [&] {
    if (slot->texture) crl::ui::SharedTextureRegistry::Instance().Remove(slot->texture.get());
    slot->texture.reset();
    slot->rtv.reset();
    slot->shared = false;
    slot->inUse.store(false, std::memory_order_release);
    Fail("The shared GPU could not allocate a compositor output surface.");
    return nullptr;
  };
  if (!slot->texture && soft::Failed(device->CreateTexture(desc, nullptr, &slot->texture)))
    return fail();
  if (soft::Failed(device->CreateRenderTargetView(slot->texture, nullptr, &slot->rtv)))
    return fail();
  slot->width = linearWidth;
  slot->height = linearHeight;
  slot->format = outputFormat;
  ++counters.outputTexturesCreated;
  return slot;
}

bool VideoCompositor::Impl::Submit(bool wait, std::uint64_t releaseFenceValue,
                                   const std::shared_ptr<OutputSlot>& slot) {
  std::shared_ptr<soft::CommandList> list;
  if (soft::Failed(deferred->FinishCommandList(false, &list)) || !list) {
    return Fail("The GPU compositor could not finish its command list.");
  }
  crl::ui::GraphicsDevice& shared = *sharedDevice;
  shared.Lock();
  shared.WaitForUiFence(releaseFenceValue);
  immediate->ExecuteCommandList(list, false);
  const std::uint64_t signalled = shared.SignalFence();
  if (signalled != 0 && slot && slot->shared && slot->texture) {
    // The interface waits for this device's fence before it draws the output.
    crl::ui::SharedTextureRegistry::Instance().SetFence(slot->texture.get(),
                                                        shared.EnsureSharedFence(), signalled);
  }
  list.reset();
  if (!wait) {
    shared.Unlock();
    return true;
  }
  if (completionFence && completionEvent) {
    const std::uint64_t value = ++completionValue;
    const bool signalledCompletion = soft::Succeeded(immediate->Signal(completionFence, value));
    shared.Unlock();
    if (!signalledCompletion) return false;
    completionFence->SetEventOnCompletion(value, completionEvent);
    return completionEvent->Wait(kCompletionWait);
  }
  immediate->End(eventQuery);
  immediate->Flush();
  shared.Unlock();
  const auto deadline = std::chrono::steady_clock::now() + kCompletionWait;
  while (std::chrono::steady_clock::now() < deadline) {
    shared.Lock();
    const soft::Hresult state = immediate->GetData(eventQuery);
    shared.Unlock();
    if (state == soft::kOk) return true;
    if (state != soft::kFalse) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace rhv::gfx
