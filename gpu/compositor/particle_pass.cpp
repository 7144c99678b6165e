#include <algorithm>

#include "gpu/compositor/compositor_shaders.h"
#include "gpu/compositor/video_compositor_impl.h"

namespace rhv::gfx {
namespace {

constexpr std::uint64_t kParticleBudget = 50331648;  // 48 MiB

}  // namespace

bool VideoCompositor::Impl::EnsureParticleObjects() {
  if (!particleVertex || !particlePixel) {
    if (soft::Failed(
            device->CreateVertexShader(CompositorShaders::ParticleVertex(), &particleVertex)) ||
        soft::Failed(
            device->CreatePixelShader(CompositorShaders::ParticlePixel(), &particlePixel))) {
      particleVertex.reset();
      particlePixel.reset();
      return Fail("The graphics device could not create the particle shaders.");
    }
  }
  if (!particleBlock) {
    const soft::BufferDesc desc{432, soft::Usage::Dynamic, soft::kBindConstantBuffer,
                                soft::kCpuAccessWrite, 0};
    if (soft::Failed(device->CreateBuffer(desc, nullptr, &particleBlock))) {
      return Fail("The graphics device could not allocate particle parameters.");
    }
  }
  if (!particleOver || !particleAdditive) {
    if (soft::Failed(device->CreateBlendState(soft::PremultipliedOverBlend(), &particleOver)) ||
        soft::Failed(device->CreateBlendState(soft::PremultipliedAddBlend(), &particleAdditive))) {
      particleOver.reset();
      particleAdditive.reset();
      return Fail("The graphics device could not create the particle blend states.");
    }
  }
  if (!particleRasterizer) {
    soft::RasterizerDesc desc;
    desc.cullBack = false;
    if (soft::Failed(device->CreateRasterizerState(desc, &particleRasterizer))) {
      return Fail("The graphics device could not create the particle rasterizer state.");
    }
  }
  return true;
}

const CompositorSurface* VideoCompositor::Impl::TakeParticleSurface(std::int32_t width,
                                                                    std::int32_t height) {
  ++particleUseCounter;
  for (ParticleSurface& entry : particleSurfaces) {
    if (entry.surface.Exists() && entry.surface.width == width && entry.surface.height == height) {
      entry.lastUse = particleUseCounter;
      return &entry.surface;
    }
  }
  ParticleSurface* chosen = nullptr;
  for (ParticleSurface& entry : particleSurfaces) {
    if (!entry.surface.Exists()) {
      chosen = &entry;
      break;
    }
  }
  if (chosen == nullptr) {
    chosen = &particleSurfaces[0];
    for (ParticleSurface& entry : particleSurfaces) {
      if (entry.lastUse < chosen->lastUse) chosen = &entry;
    }
  }
  *chosen = {};
  if (!CreateSurface(width, height, 1, false, chosen->surface)) {
    *chosen = {};
    Fail("The graphics device could not allocate a particle surface.");
    return nullptr;
  }
  chosen->lastUse = particleUseCounter;
  std::uint64_t total = 0;
  for (const ParticleSurface& entry : particleSurfaces) {
    if (entry.surface.Exists()) {
      total += static_cast<std::uint64_t>(entry.surface.width) *
               static_cast<std::uint64_t>(entry.surface.height) * 8;
    }
  }
  if (total > kParticleBudget) {
    for (ParticleSurface& entry : particleSurfaces) {
      if (&entry != chosen) entry = {};
    }
  }
  return &chosen->surface;
}

std::shared_ptr<soft::ShaderResourceView> VideoCompositor::Impl::RenderParticles(
    const CompositeParticles& particles, std::int32_t width, std::int32_t height) {
  if (!EnsureParticleObjects()) return nullptr;
  const CompositorSurface* surface = TakeParticleSurface(width, height);
  if (surface == nullptr) return nullptr;
  const ParticleConstants k = PackParticleConstants(particles, static_cast<std::uint32_t>(width),
                                                    static_cast<std::uint32_t>(height));
  if (!UpdateBlock(particleBlock, k, "The graphics device could not update particle parameters."))
    return nullptr;
  deferred->ClearRenderTargetView(surface->rtv, soft::Float4{});
  deferred->OMSetRenderTarget(surface->rtv);
  Viewport(width, height);
  if (k.particleMeta[0] == 0) return surface->srv;
  const bool additive =
      particles.blendMode == 2 || particles.blendMode == 6 || particles.blendMode == 12;
  deferred->OMSetBlendState(additive ? particleAdditive : particleOver);
  deferred->RSSetState(particleRasterizer);
  deferred->VSSetConstantBuffer(0, particleBlock);
  deferred->PSSetConstantBuffer(0, particleBlock);
  deferred->VSSetShader(particleVertex);
  deferred->PSSetShader(particlePixel);
  deferred->IASetPrimitiveTopology(soft::Topology::TriangleList);
  deferred->DrawInstanced(6, k.particleMeta[0], 0, 0);
  ++counters.particleDraws;
  // Back to the state every other pass of the compositor expects.
  deferred->OMSetBlendState(nullptr);
  deferred->RSSetState(nullptr);
  deferred->VSSetShader(fullScreenVertex);
  deferred->VSSetConstantBuffer(0, nullptr);
  deferred->PSSetConstantBuffer(kBlockLayer, layerBlock);
  deferred->OMSetRenderTarget(nullptr);
  return surface->srv;
}

}  // namespace rhv::gfx
