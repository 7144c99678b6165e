#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "gpu/runtime/swap_chain.h"

namespace crl::gpu {

bool HeadlessPresentation::SupportsTearing() const {
  std::lock_guard lock(mutex_);
  return tearing_;
}

bool HeadlessPresentation::IsOccluded() const {
  std::lock_guard lock(mutex_);
  return occluded_;
}

void HeadlessPresentation::Show(const std::byte* pixels, std::uint32_t width, std::uint32_t height,
                                std::size_t rowPitch) {
  std::lock_guard lock(mutex_);
  frame_.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(frame_.data() + static_cast<std::size_t>(y) * width * 4, pixels + y * rowPitch,
                static_cast<std::size_t>(width) * 4);
  }
  width_ = width;
  height_ = height;
  ++shown_;
}

void HeadlessPresentation::SetTearingSupported(bool supported) {
  std::lock_guard lock(mutex_);
  tearing_ = supported;
}

void HeadlessPresentation::SetOccluded(bool occluded) {
  std::lock_guard lock(mutex_);
  occluded_ = occluded;
}

std::uint64_t HeadlessPresentation::FramesShown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::byte> HeadlessPresentation::LastFrame(std::uint32_t* width,
                                                       std::uint32_t* height) const {
  std::lock_guard lock(mutex_);
  if (width != nullptr) *width = width_;
  if (height != nullptr) *height = height_;
  return frame_;
}

namespace {

constexpr std::uint32_t kBufferSlotBase = 0xF0000000u;

}  // namespace

SwapChainSoftware::SwapChainSoftware(std::shared_ptr<GpuRuntime> runtime, RuntimeSoftware* software,
                                     std::shared_ptr<PresentationTarget> window,
                                     const SurfaceDesc& desc, bool tearing)
    : runtime_(std::move(runtime)),
      software_(software),
      window_(std::move(window)),
      latency_(std::make_shared<Latency>()),
      size_(PackSize(desc.width, desc.height)),
      bufferCount_(std::max<std::uint32_t>(desc.bufferCount, 2)),
      desc_(desc),
      tearing_(tearing) {
  latency_->limit = std::max<std::uint32_t>(desc.maxFrameLatency, 1);
  latency_->available = latency_->limit;
}

SwapChainSoftware::~SwapChainSoftware() {
  // Buffers first, then the chain; the runtime outlives both.
  buffers_.clear();
  images_.clear();
  window_.reset();
  runtime_.reset();
}

bool SwapChainSoftware::FetchBuffers() {
  buffers_.clear();
  images_.clear();
  if (window_ == nullptr || software_ == nullptr) return false;
  const auto width = static_cast<std::uint32_t>(size_);
  const auto height = static_cast<std::uint32_t>(size_ >> 32);
  for (std::uint32_t i = 0; i < bufferCount_; ++i) {
    soft::TextureDesc texture;
    texture.width = width;
    texture.height = height;
    texture.format = soft::Format::B8G8R8A8Unorm;
    texture.bindFlags = soft::kBindRenderTarget | soft::kBindShaderResource;
    std::shared_ptr<soft::Resource> image;
    if (soft::Failed(software_->Device().CreateTexture(texture, nullptr, &image)) || !image) {
      buffers_.clear();
      images_.clear();
      return false;
    }
    const RuntimeIdentity identity = software_->Identity();
    ResourceHandle handle;
    handle.id = {identity.runtimeId, identity.epoch, identity.adapterIndex, kBufferSlotBase + i, 1};
    handle.lease = std::make_shared<const TextureLease>(
        identity, image, static_cast<std::uint64_t>(width) * height * 4);
    images_.push_back(std::move(image));
    buffers_.push_back(std::move(handle));
  }
  current_ = 0;
  return true;
}

ResourceHandle SwapChainSoftware::CurrentBuffer() const {
  if (buffers_.empty() || current_ >= buffers_.size()) return {};
  return buffers_[current_];
}

SubmitTicket SwapChainSoftware::Present() {
  if (!IsValid() || current_ >= images_.size()) return SubmitTicket::Invalid();
  lastSyncInterval_ = tearing_ ? 0 : 1;
  if (software_->Device().Faults().Take(soft::FaultKind::Present)) return SubmitTicket::Invalid();
  const std::shared_ptr<soft::Executor>& direct = software_->QueueExecutor(QueueKind::Direct);
  if (!direct) return SubmitTicket::Invalid();
  if (window_->IsOccluded()) ++occludedCount_;
  ++presentCount_;
  soft::Command show;
  show.reads = {images_[current_]};
  show.run = [image = images_[current_], window = window_, latency = latency_] {
    const soft::Subresource& top = image->Sub(0);
    window->Show(image->Data(0), top.width, top.height, top.rowPitch);
    std::lock_guard lock(latency->mutex);
    latency->available = std::min(latency->available + 1, latency->limit);
    latency->changed.notify_all();
  };
  std::vector<soft::Command> commands;
  commands.push_back(std::move(show));
  soft::SubmitCommands(direct, std::move(commands));
  current_ = (current_ + 1) % static_cast<std::uint32_t>(images_.size());
  return software_->Signal(QueueKind::Direct);
}

bool SwapChainSoftware::WaitForFrame(std::uint32_t milliseconds) {
  std::unique_lock lock(latency_->mutex);
  if (!latency_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [&] { return latency_->available > 0; })) {
    return false;
  }
  --latency_->available;
  return true;
}

bool SwapChainSoftware::Resize(std::uint64_t packedSize) {
  if (window_ == nullptr || static_cast<std::uint32_t>(packedSize) == 0 ||
      static_cast<std::uint32_t>(packedSize >> 32) == 0) {
    return false;
  }
  if (packedSize == size_) return true;
  software_->Wait(software_->Signal(QueueKind::Direct), 2000);
  buffers_.clear();
  // Buffers still held by a caller (or by queued work) keep the chain from resizing.
  const bool held = std::any_of(images_.begin(), images_.end(),
                                [](const auto& image) { return image.use_count() > 1; });
  if (held || software_->Device().Faults().Take(soft::FaultKind::SwapChain)) {
    FetchBuffers();
    return false;
  }
  size_ = packedSize;
  return FetchBuffers();
}

std::shared_ptr<WindowSurface> CreateWindowSurface(std::shared_ptr<GpuRuntime> runtime,
                                                   std::shared_ptr<PresentationTarget> window,
                                                   const SurfaceDesc& desc) {
  if (!runtime || !window || desc.width == 0 || desc.height == 0) return nullptr;
  RuntimeSoftware* software = AsSoftware(runtime.get());
  if (software == nullptr || !software->HasQueue(QueueKind::Direct)) return nullptr;
  const bool tearing = desc.allowTearing != 0 && window->SupportsTearing();
  if (software->Device().Faults().Take(soft::FaultKind::SwapChain)) return nullptr;
  auto surface = std::make_shared<SwapChainSoftware>(std::move(runtime), software,
                                                     std::move(window), desc, tearing);
  if (!surface->FetchBuffers()) return nullptr;
  return surface;
}

}  // namespace crl::gpu
