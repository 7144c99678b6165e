#include "media/analyses/converter/gpu_video_converter.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "gpu/device/shared_texture_registry.h"
#include "media/analyses/converter/decoder_surface.h"
#include "media/analyses/converter/video_processor.h"

namespace rhv::media {

namespace soft = crl::gpu::soft;

namespace {

constexpr std::uint32_t kConverterSharedMisc = soft::kMiscShared | soft::kMiscSharedNtHandle;
constexpr char kNotYuvSurface[] = "The decoded frame is not a GPU YUV surface.";

}  // namespace

struct GpuVideoConverter::Impl {
  struct Slot {
    std::shared_ptr<soft::Resource> texture;
    std::shared_ptr<soft::RenderTargetView> outputView;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t generation = 0;
    soft::Format format = soft::Format::Unknown;
    std::atomic<std::uint8_t> inUse{0};
    bool shared = false;
    std::uint64_t releaseFenceValue = 0;

    ~Slot() {
      if (texture) crl::ui::SharedTextureRegistry::Instance().Remove(texture.get());
    }
    void DropTexture() {
      outputView.reset();
      if (texture) crl::ui::SharedTextureRegistry::Instance().Remove(texture.get());
      texture.reset();
      shared = false;
      releaseFenceValue = 0;
    }
    void Free() { inUse.store(0, std::memory_order_release); }
  };

  // Held by every converted frame: the surface is not written again while a frame shows it.
  struct Lease {
    std::shared_ptr<Slot> slot;
    ~Lease() {
      if (!slot) return;
      if (slot->shared) slot->releaseFenceValue = crl::ui::GraphicsDevice::UiReleaseValue();
      slot->Free();
    }
  };

  std::optional<VideoFrame> Fail(std::string sentence) {
    error = std::move(sentence);
    return std::nullopt;
  }
  bool EnsureVideoContext();
  void NoteSizes(std::int32_t inWidth, std::int32_t inHeight, std::int32_t outWidth,
                 std::int32_t outHeight);
  std::shared_ptr<Slot> AcquireSlot(bool outputView);
  // Entered with the shared device's lock held; always leaves it released.
  bool FinishPresentation(bool wait, const Slot& slot);
  std::optional<VideoFrame> ConvertYuv(const VideoFrame& frame, bool wait, std::int32_t maxWidth,
                                       std::int32_t maxHeight);
  std::optional<VideoFrame> Upload(const VideoFrame& frame, bool wait);
  VideoFrame Present(const VideoFrame& input, const std::shared_ptr<Slot>& slot) const;

  std::shared_ptr<crl::ui::GraphicsDevice> device;
  std::string error;
  std::vector<std::shared_ptr<Slot>> slots;
  soft::Device* d3d = nullptr;
  soft::DeviceContext* context = nullptr;
  std::unique_ptr<VideoProcessor> processor;
  std::shared_ptr<soft::Query> eventQuery;
  std::shared_ptr<soft::Fence> fence;
  std::shared_ptr<soft::Event> event;
  std::uint64_t fenceCounter = 0;
  std::int32_t outputWidth = 0;
  std::int32_t outputHeight = 0;
  std::int32_t inputWidth = 0;
  std::int32_t inputHeight = 0;
  std::uint64_t generation = 0;
  soft::Format outputFormat = soft::Format::B8G8R8A8Unorm;
  std::vector<std::uint8_t> staging;
  std::chrono::milliseconds completionWait{5000};
};

bool GpuVideoConverter::Impl::EnsureVideoContext() {
  if (!device) return false;
  if (d3d != nullptr && eventQuery) return true;
  if (device->Device() == nullptr || !device->videoDevice) {
    error = "The shared GPU has no video processing context.";
    return false;
  }
  d3d = device->Device();
  context = device->Context();
  if (soft::Failed(d3d->CreateQuery(&eventQuery)) || !eventQuery) {
    d3d = nullptr;
    context = nullptr;
    error = "The shared GPU could not create a completion fence.";
    return false;
  }
  // A fence with an event is preferred; without one, completion is polled through the query.
  if (soft::Succeeded(d3d->CreateFence(0, &fence)) && fence) {
    event = std::make_shared<soft::Event>();
  } else {
    fence.reset();
  }
  return true;
}

void GpuVideoConverter::Impl::NoteSizes(std::int32_t inWidth, std::int32_t inHeight,
                                        std::int32_t outWidth, std::int32_t outHeight) {
  if (inWidth == inputWidth && inHeight == inputHeight && outWidth == outputWidth &&
      outHeight == outputHeight) {
    return;
  }
  processor.reset();
  inputWidth = inWidth;
  inputHeight = inHeight;
  outputWidth = outWidth;
  outputHeight = outHeight;
  ++generation;
}

std::shared_ptr<GpuVideoConverter::Impl::Slot> GpuVideoConverter::Impl::AcquireSlot(
    bool outputView) {
  std::shared_ptr<Slot> slot;
  for (const std::shared_ptr<Slot>& candidate : slots) {
    std::uint8_t expected = 0;
    if (candidate->inUse.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      slot = candidate;
      break;
    }
  }
  if (!slot) {
    slot = std::make_shared<Slot>();
    slot->inUse.store(1, std::memory_order_relaxed);
    slots.push_back(slot);
  }
  if (!slot->texture || slot->width != outputWidth || slot->height != outputHeight ||
      slot->generation != generation || slot->format != outputFormat) {
    slot->DropTexture();
    soft::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(outputWidth);
    desc.height = static_cast<std::uint32_t>(outputHeight);
    desc.format = outputFormat;
    desc.bindFlags = soft::kBindRenderTarget | soft::kBindShaderResource;
    if (crl::ui::GraphicsDevice::SharedTexturesEnabled()) {
      soft::TextureDesc shared = desc;
      shared.miscFlags = kConverterSharedMisc;
      if (soft::Succeeded(d3d->CreateTexture(shared, nullptr, &slot->texture)) && slot->texture) {
        slot->shared = true;
        soft::SharedHandle handle = 0;
        if (soft::Succeeded(d3d->CreateSharedHandle(slot->texture, &handle)) && handle != 0) {
          crl::ui::SharedTextureRegistry::Instance().Register(
              slot->texture.get(), handle, outputWidth, outputHeight,
              outputFormat == soft::Format::B8G8R8A8Unorm);
        }
      } else {
        slot->texture.reset();
      }
    }
    if (!slot->texture &&
        (soft::Failed(d3d->CreateTexture(desc, nullptr, &slot->texture)) || !slot->texture)) {
      slot->DropTexture();
      slot->Free();
      error = "The shared GPU could not allocate a presentation surface.";
      return nullptr;
    }
    slot->width = outputWidth;
    slot->height = outputHeight;
    slot->generation = generation;
    slot->format = outputFormat;
  }
  if (outputView && !slot->outputView) {
    const char* failure = nullptr;
    if (!processor) {
      failure = "The shared GPU has no video converter binding.";
    } else if (soft::Failed(d3d->CreateRenderTargetView(slot->texture, nullptr,
                                                        &slot->outputView)) ||
               !slot->outputView) {
      failure = "The shared GPU could not bind a presentation surface.";
    }
    if (failure != nullptr) {
      slot->outputView.reset();
      slot->Free();
      error = failure;
      return nullptr;
    }
  }
  return slot;
}

bool GpuVideoConverter::Impl::FinishPresentation(bool wait, const Slot& slot) {
  crl::ui::GraphicsDevice& shared = *device;
  const std::uint64_t signalled = shared.SignalFence();
  if (signalled != 0 && slot.shared && slot.texture) {
    // The interface waits for this device's fence before it draws the surface.
    crl::ui::SharedTextureRegistry::Instance().SetFence(slot.texture.get(),
                                                        shared.EnsureSharedFence(), signalled);
  }
  if (!wait) {
    shared.Unlock();
    return true;
  }
  bool done = false;
  if (fence && event) {
    const std::uint64_t value = ++fenceCounter;
    const bool queued = soft::Succeeded(context->Signal(fence, value));
    shared.Unlock();
    if (queued) {
      fence->SetEventOnCompletion(value, event);
      done = event->Wait(completionWait);
    }
  } else {
    context->End(eventQuery);
    context->Flush();
    shared.Unlock();
    const auto deadline = std::chrono::steady_clock::now() + completionWait;
    for (;;) {
      shared.Lock();
      const soft::Hresult state = context->GetData(eventQuery);
      shared.Unlock();
      if (state == soft::kOk) {
        done = true;
        break;
      }
      if (state != soft::kFalse || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (!done) error = "The shared GPU presentation fence timed out.";
  return done;
}

VideoFrame GpuVideoConverter::Impl::Present(const VideoFrame& input,
                                            const std::shared_ptr<Slot>& slot) const {
  VideoFrame out;
  out.time = input.time;
  out.duration = input.duration;
  out.width = slot->width;
  out.height = slot->height;
  out.displayWidth = input.displayWidth;
  out.displayHeight = input.displayHeight;
  if (out.width != input.width || out.height != input.height) {
    out.displayWidth = input.displayWidth > 0 ? input.displayWidth : input.width;
    out.displayHeight = input.displayHeight > 0 ? input.displayHeight : input.height;
  }
  out.onGpu = true;
  out.layout = kLayoutBgra8;
  out.texture = slot->texture;
  out.color.matrix = rhv::project::ColorMatrix::Rgb;
  out.color.range = rhv::project::ColorRange::Full;
  out.color.transfer = input.color.transfer;
  out.color.primaries = input.color.primaries;
  out.color.bitDepth = slot->format == soft::Format::R10G10B10A2Unorm ? 10 : 8;
  auto lease = std::make_shared<Lease>();
  lease->slot = slot;
  out.keepAlive = std::move(lease);
  return out;
}

std::optional<VideoFrame> GpuVideoConverter::Impl::ConvertYuv(const VideoFrame& frame, bool wait,
                                                              std::int32_t maxWidth,
                                                              std::int32_t maxHeight) {
  if (!frame.texture || frame.layout != kLayoutDecoderSurface || frame.width <= 0 ||
      frame.height <= 0) {
    return Fail(kNotYuvSurface);
  }
  outputFormat = frame.color.bitDepth > 8 ? soft::Format::R10G10B10A2Unorm
                                          : soft::Format::B8G8R8A8Unorm;
  std::int32_t width = frame.width;
  std::int32_t height = frame.height;
  if (maxWidth > 0 && maxHeight > 0) {
    width = std::max(1, std::min(width, maxWidth));
    height = std::max(1, std::min(height, maxHeight));
  }
  if (!EnsureVideoContext()) return std::nullopt;
  NoteSizes(frame.width, frame.height, width, height);
  if (!processor) {
    try {
      processor = std::make_unique<VideoProcessor>(frame.width, frame.height, width, height);
    } catch (const std::bad_alloc&) {
      return Fail("The shared GPU could not create a video converter.");
    }
  }
  std::shared_ptr<Slot> slot = AcquireSlot(true);
  if (!slot) return std::nullopt;
  const auto texture = std::static_pointer_cast<soft::Resource>(frame.texture);
  if (frame.textureSlice < 0 ||
      static_cast<std::uint32_t>(frame.textureSlice) >= texture->Desc().arraySize) {
    slot->Free();
    return Fail("The decoded GPU surface slice is invalid.");
  }
  std::shared_ptr<soft::ShaderResourceView> inputView;
  const std::optional<YuvPlanes> planes = DecoderSurfacePlanes(
      *texture, static_cast<std::uint32_t>(frame.textureSlice), frame.width, frame.height);
  if (!planes || soft::Failed(d3d->CreateShaderResourceView(texture, nullptr, &inputView)) ||
      !texture->WaitForPendingWrite(completionWait)) {
    slot->Free();
    return Fail("The shared GPU could not bind a decoded surface.");
  }
  const std::size_t pitch = static_cast<std::size_t>(width) * 4;
  try {
    staging.resize(pitch * static_cast<std::size_t>(height));
    const rhv::project::ColorMatrix matrix = frame.color.matrix;
    processor->Run(*planes,
                   matrix == rhv::project::ColorMatrix::Bt601    ? YuvMatrix::Bt601
                   : matrix == rhv::project::ColorMatrix::Bt2020 ? YuvMatrix::Bt2020
                                                                 : YuvMatrix::Bt709,
                   frame.color.range == rhv::project::ColorRange::Full,
                   outputFormat == soft::Format::R10G10B10A2Unorm ? PresentFormat::Rgb10a2
                                                                  : PresentFormat::Bgra8,
                   staging.data(), pitch);
  } catch (const std::exception&) {
    slot->Free();
    return Fail("The shared GPU video conversion failed.");
  }
  device->Lock();
  // A surface the interface may still be drawing is not overwritten before it is done.
  device->WaitForUiFence(slot->releaseFenceValue);
  context->UpdateSubresource(slot->texture, 0, staging.data(), pitch, 0);
  if (!FinishPresentation(wait, *slot)) {
    slot->Free();
    return std::nullopt;
  }
  return Present(frame, slot);
}

std::optional<VideoFrame> GpuVideoConverter::Impl::Upload(const VideoFrame& frame, bool wait) {
  const std::int64_t rowBytes = static_cast<std::int64_t>(frame.width) * 4;
  if (frame.layout != kLayoutBgra8 || !frame.pixels || frame.width <= 0 || frame.height <= 0 ||
      frame.rowPitch < rowBytes ||
      frame.pixels->size() / static_cast<std::size_t>(frame.height) <
          static_cast<std::size_t>(frame.rowPitch)) {
    return Fail(kNotYuvSurface);
  }
  outputFormat = soft::Format::B8G8R8A8Unorm;
  if (!EnsureVideoContext()) {
    if (error.empty()) error = "The shared GPU could not prepare a software-frame upload.";
    return std::nullopt;
  }
  NoteSizes(frame.width, frame.height, frame.width, frame.height);
  std::shared_ptr<Slot> slot = AcquireSlot(false);
  if (!slot) return std::nullopt;
  device->Lock();
  device->WaitForUiFence(slot->releaseFenceValue);
  context->UpdateSubresource(slot->texture, 0, frame.pixels->data(),
                             static_cast<std::size_t>(frame.rowPitch), 0);
  if (!FinishPresentation(wait, *slot)) {
    slot->Free();
    return std::nullopt;
  }
  return Present(frame, slot);
}

GpuVideoConverter::GpuVideoConverter() : impl_(std::make_unique<Impl>()) {}

GpuVideoConverter::~GpuVideoConverter() = default;

void GpuVideoConverter::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
  impl_->device = std::move(device);
}

std::optional<VideoFrame> GpuVideoConverter::Convert(const VideoFrame& frame,
                                                     bool waitForCompletion,
                                                     std::int32_t maxWidth,
                                                     std::int32_t maxHeight) {
  impl_->error.clear();
  return frame.onGpu ? impl_->ConvertYuv(frame, waitForCompletion, maxWidth, maxHeight)
                     : impl_->Upload(frame, waitForCompletion);
}

const std::string& GpuVideoConverter::LastError() const {
  return impl_->error;
}

std::size_t GpuVideoConverter::SlotCount() const {
  return impl_->slots.size();
}

std::size_t GpuVideoConverter::SlotsInUse() const {
  return static_cast<std::size_t>(std::count_if(
      impl_->slots.begin(), impl_->slots.end(),
      [](const std::shared_ptr<Impl::Slot>& slot) { return slot->inUse.load() != 0; }));
}

void GpuVideoConverter::SetCompletionWaitForTesting(std::chrono::milliseconds wait) {
  impl_->completionWait = wait;
}

}  // namespace rhv::media
