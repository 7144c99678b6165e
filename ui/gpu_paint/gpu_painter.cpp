#include "ui/gpu_paint/gpu_painter.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace crl::ui::render {
namespace {

std::atomic<uint64_t> preferredAdapter{0};

// Passed through unchanged: their meaning belongs to the runtime.
constexpr uint32_t kTextureUsage = 33;
constexpr gpu::BudgetClass kTextureBudget = 1;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

void SetPreferredAdapter(uint64_t luid) {
  preferredAdapter.store(luid);
}

void TimingRing::Add(double ms, size_t writeIndex) {
  if (samples_.size() < kCapacity) {
    samples_.push_back(ms);
  } else {
    samples_[writeIndex % kCapacity] = ms;
  }
}

TimingSummary TimingRing::Summary() const {
  TimingSummary s;
  s.samples = samples_.size();
  if (samples_.empty()) return s;
  std::vector<double> sorted = samples_;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  s.median = sorted[std::min(n / 2, n - 1)];
  s.p99 = sorted[std::min(static_cast<size_t>(std::floor(static_cast<double>(n) * 0.99)), n - 1)];
  s.maximum = sorted.back();
  return s;
}

GpuPainter::GpuPainter() : atlas_(std::make_unique<TextAtlas>()) {}

bool GpuPainter::Initialize(std::shared_ptr<gpu::PresentationTarget> window, uint32_t width,
                            uint32_t height) {
  if (!window || width == 0 || height == 0) return false;
  gpu::RuntimeOptions options;
  options.enableDred = 1;
  if (const uint64_t luid = preferredAdapter.load(); luid != 0) {
    for (const gpu::AdapterInfo& adapter : gpu::ListAdapters()) {
      if (adapter.luid == luid) {
        options.adapterIndex = adapter.index;
        break;
      }
    }
  }
  std::shared_ptr<gpu::GpuRuntime> runtime = gpu::CreateRuntime(options);
  if (!runtime && options.adapterIndex == -1) {
    // The software adapter, which the runtime hands out only while "--gpu-warp" (or its
    // environment switch) allows it.
    options.adapterPreference = 2;
    runtime = gpu::CreateRuntime(options);
  }
  return InitializeOn(std::move(runtime), std::move(window), width, height);
}

bool GpuPainter::InitializeOn(std::shared_ptr<gpu::GpuRuntime> runtime,
                              std::shared_ptr<gpu::PresentationTarget> window, uint32_t width,
                              uint32_t height) {
  Close();
  if (!runtime || !window || width == 0 || height == 0) return false;
  gpu::SurfaceDesc desc;
  desc.width = width;
  desc.height = height;
  desc.bufferCount = 3;
  desc.maxFrameLatency = 1;
  desc.debugName = "crli window";
  std::shared_ptr<gpu::WindowSurface> surface =
      gpu::CreateWindowSurface(runtime, std::move(window), desc);
  if (!surface) return false;
  gpu::TextureDesc atlas;
  atlas.width = atlas.height = TextAtlas::kSize;
  atlas.format = gpu::TextureFormat::R8Unorm;
  atlas.usage = kTextureUsage;
  atlas.budgetClass = kTextureBudget;
  atlas.ownerTag = "crli_ui";
  atlas.debugName = "glyph atlas";
  gpu::ResourceHandle texture = runtime->CreateTexture(atlas);
  if (!texture.IsUsable()) return false;  // no text or icons would ever show: stay on Cairo
  fences_ = gpu::CreateFenceBridge(runtime);
  runtime_ = std::move(runtime);
  surface_ = std::move(surface);
  atlasTexture_ = std::move(texture);
  uploadedGeneration_ = 0;
  return true;
}

void GpuPainter::Close() {
  fences_.reset();
  lastWaitedFence_ = 0;
  lastWaitedValue_ = lastSignalled_ = 0;
  atlasTexture_ = {};
  surface_.reset();
  runtime_.reset();
}

bool GpuPainter::IsUsable() const {
  return runtime_ && runtime_->IsDeviceHealthy() && surface_ && surface_->IsValid() && !failed_;
}

bool GpuPainter::Failure() {
  ++refused_;
  if (++consecutiveFailures_ >= kFailureLimit) failed_ = true;
  return false;
}

DisplayList* GpuPainter::BeginFrame() {
  if (!IsUsable()) return nullptr;
  if (!latencySatisfied_) {
    if (!surface_->WaitForFrame(0)) {
      ++pacedOut_;
      const auto now = std::chrono::steady_clock::now();
      if (!pacedSince_) pacedSince_ = now;
      // A completion that never comes would skip every frame while the path still looks usable;
      // past the deadline each skipped frame counts toward the fallback.
      if (now - *pacedSince_ >= latencyDeadline_) Failure();
      return nullptr;
    }
    latencySatisfied_ = true;
    pacedSince_.reset();
  }
  DisplayList* list = pool_.Acquire();
  if (!list) {
    // An exhausted pool again and again means frames are not coming back: count toward the
    // fallback as refused frames do.
    ++consecutiveFailures_;
    if (consecutiveFailures_ >= kFailureLimit) failed_ = true;
  }
  return list;
}

bool GpuPainter::SubmitFrame(DisplayList* list, const std::array<float, 4>& clearColor,
                             float scale) {
  if (!IsUsable() || !list) return false;
  const auto start = std::chrono::steady_clock::now();
  if (!list->Finalized()) list->Finalize();
  pool_.Submit(list);
  DisplayList* taken = pool_.TakeReady();
  if (!taken) return false;
  struct Release {
    DisplayListPool& pool;
    DisplayList* list;
    ~Release() { pool.Release(list); }
  } release{pool_, taken};

  atlas_->BeginFrame();
  RetireImages();
  if (!(scale > 0)) scale = 1;
  const auto batchStart = std::chrono::steady_clock::now();
  batch_.Build(*taken, atlas_.get(), scale);
  frame_.Build(batch_, *atlas_, scale);
  const double batchMs = MillisecondsSince(batchStart);
  ++frameCounter_;
  deferredLast_ = batch_.Deferred() + frame_.Deferred();
  deferredTotal_ += static_cast<uint64_t>(deferredLast_);
  unsupportedTotal_ += static_cast<uint64_t>(std::max(taken->unsupported, 0));

  double uploadMs = 0;
  if (atlasTexture_.IsUsable() && atlas_->Generation() != uploadedGeneration_) {
    const auto uploadStart = std::chrono::steady_clock::now();
    const gpu::SubmitTicket ticket = runtime_->UploadTexture(atlasTexture_, atlas_->Pixels().data(),
                                                             TextAtlas::kSize, TextAtlas::kSize);
    if (!ticket.IsValid()) return Failure();  // stale glyphs would show: refuse the frame
    uploadedGeneration_ = atlas_->Generation();
    ++atlasUploads_;
    uploadMs = MillisecondsSince(uploadStart);
  }

  const gpu::ResourceHandle target = surface_->CurrentBuffer();
  if (!target.IsUsable()) return Failure();
  gpu::SubmitTicket drawn;
  if (frame_.Draws().empty()) {
    drawn = runtime_->ClearTexture(target, clearColor);
  } else {
    gpu::UiBatch ui;
    ui.instances = frame_.Instances().data();
    ui.instanceCount = frame_.Instances().size();
    ui.atlas = atlasTexture_;
    bindings_.clear();
    for (const ImageSlot& slot : slots_)
      bindings_.push_back(slot.texture);
    ui.textures = bindings_.data();
    ui.textureCount = bindings_.size();
    ui.transforms = frame_.Transforms().data();
    ui.transformCount = frame_.Transforms().size();
    ui.regions = frame_.Regions().data();
    ui.regionCount = frame_.Regions().size();
    ui.draws = frame_.Draws().data();
    ui.drawCount = frame_.Draws().size();
    ui.scale = scale;
    drawn = runtime_->SubmitUiBatch(target, clearColor, ui);
  }
  if (!drawn.IsValid()) return Failure();

  if (captureRequested_) {
    captureRequested_ = false;
    std::vector<std::byte> pixels;
    if (runtime_->ReadbackTexture(target, pixels, kCaptureTimeoutMs) && !pixels.empty()) {
      const uint64_t size = surface_->Size();
      capture_ = std::move(pixels);
      captureWidth_ = static_cast<uint32_t>(size & 0xFFFFFFFFu);
      captureHeight_ = static_cast<uint32_t>(size >> 32);
      captureReady_ = true;
    } else {
      ++captureFailures_;
      capture_.clear();
    }
  }

  const auto presentStart = std::chrono::steady_clock::now();
  const gpu::SubmitTicket presented = surface_->Present();
  const double presentMs = MillisecondsSince(presentStart);
  if (!presented.IsValid()) return Failure();
  latencySatisfied_ = false;
  consecutiveFailures_ = 0;
  lastSignalled_ = fences_ ? fences_->SignalExportFence() : 0;
  batchRing_.Add(batchMs, writeIndex_);
  uploadRing_.Add(uploadMs, writeIndex_);
  presentRing_.Add(presentMs, writeIndex_);
  submitRing_.Add(std::max(0.0, MillisecondsSince(start) - presentMs), writeIndex_);
  ++writeIndex_;
  return true;
}

size_t GpuPainter::KeyHash::operator()(uint64_t key) const {
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < 8; ++i) {
    hash ^= (key >> (8 * i)) & 0xFF;
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

bool GpuPainter::ImageSlotOccupied(int32_t slot) const {
  return slot >= 0 && static_cast<size_t>(slot) < slots_.size() &&
         slots_[static_cast<size_t>(slot)].texture.IsUsable();
}

void GpuPainter::EmptySlot(uint32_t index) {
  slots_[index] = {};
  freeSlots_.push_back(index);
}

void GpuPainter::RetireImages() {
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    const uint64_t retire = slots_[i].retireFrame;
    if (retire != 0 && retire <= frameCounter_) {
      EmptySlot(i);
      ++retiredImages_;
    }
  }
}

bool GpuPainter::CanTakeImage(uint64_t key, bool havePixels, uint32_t width,
                              uint32_t height) const {
  return IsUsable() && key != 0 && havePixels && width != 0 && height != 0 &&
         slots_.size() < 0xFFFFFFFEu;
}

int32_t GpuPainter::FillSlot(uint64_t key, gpu::ResourceHandle texture, uint64_t version,
                             uint32_t width, uint32_t height, bool premultiplied,
                             bool highPrecision) {
  uint32_t index = 0;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[index] = {std::move(texture), version, width, height, premultiplied, highPrecision, 0};
  images_[key] = index;
  return static_cast<int32_t>(index);
}

int32_t GpuPainter::UploadImage(uint64_t key, const void* pixels, uint32_t width, uint32_t height,
                                uint64_t version, bool premultiplied, bool highPrecision) {
  if (!CanTakeImage(key, pixels != nullptr, width, height)) return -1;
  const uint64_t pitch = uint64_t{width} * (highPrecision ? 8 : 4);
  if (const auto known = images_.find(key); known != images_.end()) {
    const uint32_t index = known->second;
    ImageSlot& slot = slots_[index];
    const bool same = slot.width == width && slot.height == height &&
                      slot.premultiplied == premultiplied && slot.highPrecision == highPrecision;
    if (slot.texture.IsUsable() && same) {
      if (slot.version == version) return static_cast<int32_t>(index);
      if (runtime_->UploadTexture(slot.texture, pixels, pitch, height).IsValid()) {
        slot.version = version;
        return static_cast<int32_t>(index);
      }
    }
    EmptySlot(index);
    images_.erase(known);
  }
  gpu::TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format =
      highPrecision ? gpu::TextureFormat::R16G16B16A16Float : gpu::TextureFormat::B8G8R8A8Unorm;
  desc.usage = kTextureUsage;
  desc.budgetClass = kTextureBudget;
  desc.ownerTag = "crli_ui";
  desc.debugName = "ui image";
  gpu::ResourceHandle texture = runtime_->CreateTexture(desc);
  if (!texture.IsUsable() || !runtime_->UploadTexture(texture, pixels, pitch, height).IsValid())
    return -1;
  return FillSlot(key, std::move(texture), version, width, height, premultiplied, highPrecision);
}

int32_t GpuPainter::RegisterSharedTexture(uint64_t key, gpu::soft::SharedHandle handle,
                                          uint32_t width, uint32_t height) {
  if (!CanTakeImage(key, handle != 0, width, height)) return -1;
  if (const auto known = images_.find(key); known != images_.end()) {
    if (slots_[known->second].texture.IsUsable()) return static_cast<int32_t>(known->second);
    EmptySlot(known->second);
    images_.erase(known);
  }
  gpu::ResourceHandle texture = gpu::OpenSharedTexture(
      runtime_, handle, gpu::PackSize(width, height), gpu::TextureFormat::B8G8R8A8Unorm);
  if (!texture.IsUsable()) return -1;
  return FillSlot(key, std::move(texture), 1, width, height, false, false);
}

bool GpuPainter::WaitForFence(gpu::soft::SharedHandle fence, uint64_t value) {
  if (!fences_ || fence == 0 || value == 0) return false;
  // Values only grow on one fence; a new fence starts its own count.
  if (fence == lastWaitedFence_ && value <= lastWaitedValue_) return true;
  if (!fences_->WaitSharedFence(fence, value)) return false;
  lastWaitedFence_ = fence;
  lastWaitedValue_ = value;
  return true;
}

gpu::soft::SharedHandle GpuPainter::FenceSharedHandle() {
  return fences_ ? fences_->ExportFenceHandle() : 0;
}

std::optional<std::vector<std::byte>> GpuPainter::CaptureBackBuffer(uint32_t& width,
                                                                    uint32_t& height) {
  if (!IsUsable()) return std::nullopt;
  const gpu::ResourceHandle target = surface_->CurrentBuffer();
  std::vector<std::byte> pixels;
  if (!target.IsUsable() || !runtime_->ReadbackTexture(target, pixels, kCaptureTimeoutMs) ||
      pixels.empty()) {
    return std::nullopt;
  }
  const uint64_t size = surface_->Size();
  width = static_cast<uint32_t>(size & 0xFFFFFFFFu);
  height = static_cast<uint32_t>(size >> 32);
  return pixels;
}

void GpuPainter::ReleaseImage(uint64_t key) {
  const auto known = images_.find(key);
  if (known == images_.end()) return;
  slots_[known->second].retireFrame = frameCounter_ + 4;
  images_.erase(known);
}

std::optional<std::vector<std::byte>> GpuPainter::TakeCapture(uint32_t& width, uint32_t& height) {
  if (!captureReady_) return std::nullopt;
  captureReady_ = false;
  width = captureWidth_;
  height = captureHeight_;
  return std::move(capture_);
}

bool GpuPainter::Resize(uint32_t width, uint32_t height) {
  if (!IsUsable()) return false;
  return surface_->Resize(gpu::PackSize(std::max(width, 1u), std::max(height, 1u)));
}

void GpuPainter::ResetTextAtlas() {
  atlas_->Reset();
  uploadedGeneration_ = 0;
}

void GpuPainter::MarkRuntimeLost() {
  if (runtime_) runtime_->MarkDeviceLost();
}

uint64_t GpuPainter::PresentedFrames() const {
  return surface_ ? surface_->PresentCount() : 0;
}

}  // namespace crl::ui::render
