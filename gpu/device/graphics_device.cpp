#include "gpu/device/graphics_device.h"

#include <cstring>
#include <limits>
#include <utility>

#include "gpu/software/memory_budget.h"
#include "platform/threads/parallel_for_pool.h"

namespace crl::ui {
namespace {

namespace soft = gpu::soft;

constexpr std::int64_t kHandOffMicroseconds = 50'000;
constexpr std::chrono::milliseconds kHandOffWait{50};
// As long as a mapped read waits for the work before it.
constexpr std::chrono::seconds kReadBackWait{30};
constexpr std::uint32_t kSharedMisc = soft::kMiscShared | soft::kMiscSharedNtHandle;
// Feature level 11_1, as the software adapter reports it.
constexpr std::int32_t kFeatureLevel11_1 = 0xB100;

struct ProcessState {
  std::atomic<bool> sharingEnabled{false};
  std::atomic<soft::SharedHandle> uiFenceHandle{0};
  std::atomic<std::uint64_t> uiReleaseValue{0};
  std::mutex slotMutex;
  const GraphicsDevice* slotOwner = nullptr;
  GraphicsDevice::FenceSlot slot;
};

ProcessState& Process() {
  static ProcessState* state = new ProcessState();  // read by devices that outlive statics
  return *state;
}

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void RecursiveTimedLock::Lock() {
  std::unique_lock lock(mutex_);
  const auto self = std::this_thread::get_id();
  released_.wait(lock, [&] { return depth_ == 0 || owner_ == self; });
  owner_ = self;
  ++depth_;
}

bool RecursiveTimedLock::TryLock() {
  std::lock_guard lock(mutex_);
  const auto self = std::this_thread::get_id();
  if (depth_ != 0 && owner_ != self) return false;
  owner_ = self;
  ++depth_;
  return true;
}

bool RecursiveTimedLock::TryLockUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  const auto self = std::this_thread::get_id();
  if (!released_.wait_until(lock, deadline, [&] { return depth_ == 0 || owner_ == self; })) {
    return false;
  }
  owner_ = self;
  ++depth_;
  return true;
}

void RecursiveTimedLock::Unlock() {
  {
    std::lock_guard lock(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
  }
  released_.notify_all();
}

bool RecursiveTimedLock::OwnedByCaller() const {
  std::lock_guard lock(mutex_);
  return depth_ != 0 && owner_ == std::this_thread::get_id();
}

std::shared_ptr<GraphicsDevice> GraphicsDevice::Create(bool allowWarp, bool videoSupport,
                                                       std::uint64_t adapterLuid) {
  // Only the software adapter exists; any LUID, known or not, ends there, and only when WARP
  // is allowed.
  (void)adapterLuid;
  if (!allowWarp) return nullptr;
  std::shared_ptr<GraphicsDevice> device(new GraphicsDevice());
  device->device_ = soft::Device::Create("crl graphics device");
  device->hardware = false;
  device->featureLevel = kFeatureLevel11_1;
  device->atLeast11_0 = true;
  device->atLeast10_0 = true;
  device->videoDevice = videoSupport;
  device->adapterDescription = u"Software Adapter";
  return device;
}

GraphicsDevice::~GraphicsDevice() {
  {
    ProcessState& process = Process();
    std::lock_guard lock(process.slotMutex);
    if (process.slotOwner == this) {
      process.slotOwner = nullptr;
      process.slot = {};
    }
  }
  if (fenceHandle_ != 0) soft::CloseSharedHandle(fenceHandle_);
}

VideoMemoryInfo GraphicsDevice::QueryVideoMemory() const {
  if (!device_) return {};
  const soft::MemoryBudget& budget = soft::MemoryBudget::Process();
  return {true, budget.Usage(), budget.Budget()};
}

std::int64_t GraphicsDevice::NowMicroseconds() const {
  return clock_ ? clock_() : SteadyMicroseconds();
}

void GraphicsDevice::SetClockForTesting(MicrosecondClock clock) {
  clock_ = std::move(clock);
}

void GraphicsDevice::Lock() {
  // A thread that already holds the lock takes it again at once: it cannot hand the device
  // over while it holds it, so waiting for the hand-off would only stall everyone.
  if (handOff_.load(std::memory_order_acquire) && !lock_.OwnedByCaller()) {
    std::unique_lock handOff(handOffMutex_);
    const auto deadline = std::chrono::steady_clock::now() + kHandOffWait;
    while (handOff_.load(std::memory_order_acquire)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        handOff_.store(false, std::memory_order_release);
        handOff.unlock();
        handOffChanged_.notify_all();
        break;
      }
      handOffChanged_.wait_until(handOff, deadline);
    }
  }
  lock_.Lock();
}

void GraphicsDevice::Unlock() {
  lock_.Unlock();
}

bool GraphicsDevice::TryLock() {
  return TryLockFor(0);
}

bool GraphicsDevice::TryLockFor(std::int32_t microseconds) {
  uiAttemptStamp_.store(NowMicroseconds(), std::memory_order_release);
  bool taken;
  if (microseconds < 1) {
    taken = lock_.TryLock();
  } else {
    const auto now = std::chrono::steady_clock::now();
    const auto wait = std::chrono::nanoseconds(static_cast<std::int64_t>(microseconds) * 1000);
    const auto deadline = now > std::chrono::steady_clock::time_point::max() - wait
                              ? std::chrono::steady_clock::time_point::max()
                              : now + wait;
    taken = lock_.TryLockUntil(deadline);
  }
  if (!taken) {
    handOff_.store(true, std::memory_order_release);
    return false;
  }
  if (handOff_.load(std::memory_order_acquire)) {
    {
      std::lock_guard handOff(handOffMutex_);
      handOff_.store(false, std::memory_order_release);
    }
    handOffChanged_.notify_all();
  }
  return true;
}

bool GraphicsDevice::UiWantedRecently() const {
  const std::int64_t stamp = uiAttemptStamp_.load(std::memory_order_acquire);
  if (stamp <= 0) return false;
  const std::int64_t now = NowMicroseconds();
  return now >= stamp && now - stamp <= kHandOffMicroseconds;
}

soft::SharedHandle GraphicsDevice::EnsureSharedFence() {
  if (!device_ || !SharedTexturesEnabled()) return 0;
  GraphicsDeviceLock lock(*this);
  if (fenceAttempted_) return fenceHandle_;
  fenceAttempted_ = true;
  std::shared_ptr<soft::Fence> fence;
  if (soft::Failed(device_->CreateFence(0, &fence))) return 0;
  soft::SharedHandle handle = 0;
  if (soft::Failed(device_->CreateSharedHandle(fence, &handle)) || handle == 0) return 0;
  fence_ = std::move(fence);
  fenceHandle_ = handle;
  return fenceHandle_;
}

std::uint64_t GraphicsDevice::SignalFence() {
  const soft::SharedHandle handle = EnsureSharedFence();
  if (handle == 0) return 0;
  GraphicsDeviceLock lock(*this);
  const std::uint64_t value = ++lastSignalled_;
  if (soft::Failed(device_->Immediate().Signal(fence_, value))) return 0;
  device_->Immediate().Flush();
  ProcessState& process = Process();
  std::lock_guard slotLock(process.slotMutex);
  process.slotOwner = this;
  process.slot = {handle, value};
  return value;
}

bool GraphicsDevice::WaitForUiFence(std::uint64_t value) {
  const soft::SharedHandle published = UiFenceHandle();
  if (value == 0 || published == 0 || !device_) return false;
  GraphicsDeviceLock lock(*this);
  if (!uiFence_ || uiFenceOpenedFrom_ != published) {
    uiFence_.reset();
    uiFenceOpenedFrom_ = 0;
    std::shared_ptr<soft::Fence> opened;
    if (soft::Failed(device_->OpenSharedFence(published, &opened))) return false;
    uiFence_ = std::move(opened);
    uiFenceOpenedFrom_ = published;
  }
  return soft::Succeeded(device_->Immediate().Wait(uiFence_, value));
}

void GraphicsDevice::SetSharedTexturesEnabled(bool enabled) {
  Process().sharingEnabled.store(enabled, std::memory_order_release);
}

bool GraphicsDevice::SharedTexturesEnabled() {
  return Process().sharingEnabled.load(std::memory_order_acquire);
}

void GraphicsDevice::SetUiFenceHandle(soft::SharedHandle handle) {
  Process().uiFenceHandle.store(handle, std::memory_order_release);
}

soft::SharedHandle GraphicsDevice::UiFenceHandle() {
  return Process().uiFenceHandle.load(std::memory_order_acquire);
}

void GraphicsDevice::PublishUiReleaseValue(std::uint64_t value) {
  std::atomic<std::uint64_t>& release = Process().uiReleaseValue;
  std::uint64_t current = release.load(std::memory_order_relaxed);
  while (current < value && !release.compare_exchange_weak(current, value)) {
  }
}

std::uint64_t GraphicsDevice::UiReleaseValue() {
  return Process().uiReleaseValue.load(std::memory_order_acquire);
}

GraphicsDevice::FenceSlot GraphicsDevice::LatestSharedFence() {
  ProcessState& process = Process();
  std::lock_guard lock(process.slotMutex);
  return process.slot;
}

std::shared_ptr<GraphicsTexture> GraphicsDevice::UploadTexture(const void* pixels,
                                                               std::int32_t width,
                                                               std::int32_t height,
                                                               PixelKind kind) {
  if (!device_ || pixels == nullptr || width < 1 || height < 1) return nullptr;
  const std::uint64_t rowPitch =
      static_cast<std::uint64_t>(width) * (kind == PixelKind::RgbaHalf ? 8u : 4u);
  if (rowPitch > 0xFFFFFFFFull) return nullptr;
  soft::TextureDesc desc;
  desc.width = static_cast<std::uint32_t>(width);
  desc.height = static_cast<std::uint32_t>(height);
  desc.format =
      kind == PixelKind::RgbaHalf ? soft::Format::R16G16B16A16Float : soft::Format::B8G8R8A8Unorm;
  desc.usage = soft::Usage::Immutable;
  desc.bindFlags = soft::kBindShaderResource;
  const soft::SubresourceData data{pixels, static_cast<std::size_t>(rowPitch), 0};
  std::shared_ptr<soft::Resource> texture;
  if (SharedTexturesEnabled()) {
    soft::TextureDesc shared = desc;
    shared.usage = soft::Usage::Default;
    shared.miscFlags = kSharedMisc;
    if (soft::Succeeded(device_->CreateTexture(shared, &data, &texture))) {
      GraphicsDeviceLock lock(*this);
      device_->Immediate().Flush();
    }
  }
  if (!texture && soft::Failed(device_->CreateTexture(desc, &data, &texture))) return nullptr;
  auto result = std::make_shared<GraphicsTexture>();
  result->texture = std::move(texture);
  result->width = width;
  result->height = height;
  result->kind = kind;
  return result;
}

std::shared_ptr<GraphicsTexture> GraphicsDevice::CopyBgraTexture(
    const std::shared_ptr<soft::Resource>& source, std::int32_t width, std::int32_t height) {
  if (!device_ || !source || width < 1 || height < 1) return nullptr;
  const soft::TextureDesc& s = source->Desc();
  if (s.dimension != soft::Dimension::Texture2D || s.width != static_cast<std::uint32_t>(width) ||
      s.height != static_cast<std::uint32_t>(height) || s.format != soft::Format::B8G8R8A8Unorm ||
      s.sampleCount != 1 || s.arraySize != 1 || s.mipLevels != 1) {
    return nullptr;
  }
  soft::TextureDesc desc;
  desc.width = s.width;
  desc.height = s.height;
  desc.format = soft::Format::B8G8R8A8Unorm;
  desc.bindFlags = soft::kBindShaderResource;
  std::shared_ptr<soft::Resource> copy;
  bool shareable = false;
  if (SharedTexturesEnabled()) {
    soft::TextureDesc shared = desc;
    shared.miscFlags = kSharedMisc;
    shareable = soft::Succeeded(device_->CreateTexture(shared, nullptr, &copy));
  }
  if (!copy && soft::Failed(device_->CreateTexture(desc, nullptr, &copy))) return nullptr;
  {
    GraphicsDeviceLock lock(*this);
    device_->Immediate().CopyResource(copy, source);
    if (shareable) device_->Immediate().Flush();
  }
  auto result = std::make_shared<GraphicsTexture>();
  result->texture = std::move(copy);
  result->width = width;
  result->height = height;
  result->kind = PixelKind::Bgra8;
  return result;
}

bool GraphicsDevice::ReadBackBgra(const std::shared_ptr<soft::Resource>& texture,
                                  std::int32_t width, std::int32_t height,
                                  std::vector<std::uint8_t>& output) {
  if (!device_ || !texture || width < 1 || height < 1) return false;
  const soft::TextureDesc& t = texture->Desc();
  if (t.dimension != soft::Dimension::Texture2D || t.width != static_cast<std::uint32_t>(width) ||
      t.height != static_cast<std::uint32_t>(height) || t.format != soft::Format::B8G8R8A8Unorm ||
      t.sampleCount != 1) {
    return false;
  }
  // The texture's rows are read where they are, once every write issued before has run: the
  // device lock keeps new work from being issued meanwhile. A caller that passes the same buffer
  // each time gets no allocation after the first.
  GraphicsDeviceLock lock(*this);
  if (!texture->WaitForPendingWrite(kReadBackWait)) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  output.resize(rowBytes * static_cast<std::size_t>(height));
  // A 1080p frame is 8 MB: the rows are copied by the process's pool, as its passes drew them.
  crl::platform::ProcessParallelForPool().ParallelFor(
      static_cast<std::uint32_t>(height), 16, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y) {
          std::memcpy(output.data() + static_cast<std::size_t>(y) * rowBytes,
                      texture->RowPointer(0, y), rowBytes);
        }
      });
  return true;
}

}  // namespace crl::ui
