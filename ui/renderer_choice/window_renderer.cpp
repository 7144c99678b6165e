#include "ui/renderer_choice/window_renderer.h"

#include <algorithm>

#include "ui/cairo/cairo_renderer.h"
#include "ui/gpu_paint/gpu_renderer.h"
#include "ui/gpu_presentation/window_presentation.h"
#include "ui/window/window.h"

namespace crl::ui {

WindowRenderer::WindowRenderer(bool useGpu)
    : useGpu_(useGpu), renderer_(std::make_unique<CairoRenderer>()), active_(renderer_.get()) {}

WindowRenderer::~WindowRenderer() = default;

bool WindowRenderer::Initialize(const NativeSurface& surface, bool allowGpu) {
  surface_ = surface;
  width_ = std::max(surface.pixelWidth, 1u);
  height_ = std::max(surface.pixelHeight, 1u);
  pictures_.clear();
  gpu_ = nullptr;
  if (useGpu_ && allowGpu) {
    auto gpu = std::make_unique<GpuRenderer>(MakeSurfacePresentation);
    if (gpu->Initialize(surface, true)) {
      gpu_ = gpu.get();
      renderer_ = std::move(gpu);
      active_ = renderer_.get();
      active_->SetGraphicsDeviceProvider(provider_);
      active_->SetDrawCounting(counting_);
      return true;
    }
    // The GPU path could not start: Cairo, without a word.
  }
  return StartCairo();
}

bool WindowRenderer::StartCairo() {
  gpu_ = nullptr;
  renderer_ = std::make_unique<CairoRenderer>();
  active_ = renderer_.get();
  if (!active_->Initialize(surface_, false)) return false;
  active_->SetGraphicsDeviceProvider(provider_);
  active_->SetDrawCounting(counting_);
  active_->SetDpi(dpi_);
  active_->Resize(width_, height_);
  return true;
}

bool WindowRenderer::FallBack() {
  std::unordered_map<uint32_t, Picture> pictures = std::move(pictures_);
  pictures_.clear();
  ++recoveries_;
  if (!StartCairo()) return false;
  for (auto& [id, picture] : pictures) {
    const uint32_t inner = active_->RegisterImage(picture.pixels.data(), picture.width,
                                                  picture.height, picture.alphaMode);
    // Cairo keeps its own copy; ours is needed no more.
    if (inner != 0) pictures_[id] = {inner, picture.width, picture.height, picture.alphaMode, {}};
  }
  return true;
}

bool WindowRenderer::Resize(uint32_t pixelWidth, uint32_t pixelHeight) {
  width_ = std::max(pixelWidth, 1u);
  height_ = std::max(pixelHeight, 1u);
  return active_->Resize(width_, height_);
}

void WindowRenderer::SetDpi(float dpi) {
  dpi_ = dpi;
  active_->SetDpi(dpi);
}

bool WindowRenderer::BeginFrame() {
  if (gpu_ && !gpu_->IsReady() && !FallBack()) return false;
  return active_->BeginFrame();
}

bool WindowRenderer::Present(const std::filesystem::path* pngPath, FrameCapture* capture) {
  return active_->Present(pngPath, capture);
}

void WindowRenderer::SetDrawCounting(bool on) {
  counting_ = on;
  active_->SetDrawCounting(on);
}

RendererStats WindowRenderer::Stats() const {
  RendererStats stats = active_->Stats();
  stats.gpuRecoveries += recoveries_;
  return stats;
}

uint32_t WindowRenderer::RegisterImage(const uint32_t* pixels, int32_t width, int32_t height,
                                       int32_t alphaMode) {
  const uint32_t inner = active_->RegisterImage(pixels, width, height, alphaMode);
  if (inner == 0) return 0;
  Picture picture{inner, width, height, alphaMode, {}};
  if (gpu_) {
    picture.pixels.assign(pixels,
                          pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  }
  const uint32_t id = nextPicture_++;
  pictures_[id] = std::move(picture);
  return id;
}

void WindowRenderer::DrawRegisteredImage(uint32_t id, const Rect& rect,
                                         const std::optional<Rect>& source, float opacity,
                                         int32_t sampling) {
  if (const auto it = pictures_.find(id); it != pictures_.end())
    active_->DrawRegisteredImage(it->second.inner, rect, source, opacity, sampling);
}

Size WindowRenderer::ImageSize(uint32_t id) const {
  const auto it = pictures_.find(id);
  return it == pictures_.end() ? Size{} : active_->ImageSize(it->second.inner);
}

void WindowRenderer::ReleaseImage(uint32_t id) {
  const auto it = pictures_.find(id);
  if (it == pictures_.end()) return;
  active_->ReleaseImage(it->second.inner);
  pictures_.erase(it);
}

std::unique_ptr<Renderer> MakeWindowRenderer() {
  return std::make_unique<WindowRenderer>(ResolveGpuRenderer());
}

void InstallWindowRenderers() {
  SetRendererFactory(MakeWindowRenderer);
}

}  // namespace crl::ui
