#include "gpu/runtime/interop.h"

#include <utility>

#include "gpu/adapters/adapter_descriptions.h"
#include "gpu/runtime/runtime_software.h"

namespace crl::gpu {

FenceBridge::FenceBridge(std::shared_ptr<GpuRuntime> runtime)
    : runtime_(std::move(runtime)), software_(AsSoftware(runtime_.get())) {}

FenceBridge::~FenceBridge() {
  if (exportedHandle_ != 0) soft::CloseSharedHandle(exportedHandle_);
  exported_.reset();
  imported_.reset();
  runtime_.reset();
}

std::unique_ptr<FenceBridge> CreateFenceBridge(std::shared_ptr<GpuRuntime> runtime) {
  return std::make_unique<FenceBridge>(std::move(runtime));
}

soft::SharedHandle FenceBridge::Export() {
  if (software_ == nullptr) return 0;
  if (exportAttempted_) return exportedHandle_;
  exportAttempted_ = true;
  exported_.reset();
  std::shared_ptr<soft::Fence> fence;
  if (soft::Failed(software_->Device().CreateFence(0, &fence)) || !fence) return 0;
  soft::SharedHandle handle = 0;
  if (soft::Failed(software_->Device().CreateSharedHandle(fence, &handle)) || handle == 0) return 0;
  exported_ = std::move(fence);
  exportedHandle_ = handle;
  return handle;
}

soft::SharedHandle FenceBridge::ExportFenceHandle() {
  return Export();
}

std::uint64_t FenceBridge::SignalExportFence() {
  if (Export() == 0 || !software_->HasQueue(QueueKind::Direct)) return 0;
  const std::uint64_t value = ++exportValue_;
  if (software_->Device().Faults().Take(soft::FaultKind::FenceSignal)) return 0;
  return software_->QueueSignalFence(QueueKind::Direct, exported_, value) ? value : 0;
}

bool FenceBridge::WaitSharedFence(soft::SharedHandle handle, std::uint64_t value) {
  if (software_ == nullptr || handle == 0 || value == 0 ||
      !software_->HasQueue(QueueKind::Direct)) {
    return false;
  }
  if (!imported_ || handle != importedHandle_) {
    imported_.reset();
    importedHandle_ = 0;
    std::shared_ptr<soft::Fence> fence;
    if (soft::Failed(software_->Device().OpenSharedFence(handle, &fence)) || !fence) return false;
    imported_ = std::move(fence);
    importedHandle_ = handle;
  }
  return software_->QueueWaitFence(QueueKind::Direct, imported_, value);
}

ResourceHandle OpenSharedTexture(const std::shared_ptr<GpuRuntime>& runtime,
                                 soft::SharedHandle handle, std::uint64_t packedSize,
                                 TextureFormat format) {
  const auto width = static_cast<std::uint32_t>(packedSize);
  const auto height = static_cast<std::uint32_t>(packedSize >> 32);
  RuntimeSoftware* software = AsSoftware(runtime.get());
  if (software == nullptr || handle == 0 || width == 0 || height == 0) return {};
  std::shared_ptr<soft::Resource> resource;
  if (soft::Failed(software->Device().OpenSharedResource(handle, &resource)) || !resource)
    return {};
  if (!software->Alive()) return {};
  ResourceHandle texture;
  texture.id = software->TextureId(software->NextTextureNumber());
  texture.lease = std::make_shared<const TextureLease>(
      software->Identity(), std::move(resource),
      static_cast<std::uint64_t>(BytesPerPixel(format)) * width * height);
  return texture;
}

ResourceHandle WrapExternalTexture(const std::shared_ptr<GpuRuntime>& runtime,
                                   const ExternalTextureDesc& desc) {
  RuntimeSoftware* software = AsSoftware(runtime.get());
  if (software == nullptr || !desc.resource || desc.width == 0 || desc.height == 0) return {};
  if (!software->Alive()) return {};
  ResourceHandle texture;
  texture.id = software->TextureId(software->NextTextureNumber());
  texture.lease =
      std::make_shared<const ExternalTextureLease>(software->Identity(), desc.resource, desc.owner);
  return texture;
}

soft::Device* GetRuntimeDevice(const std::shared_ptr<GpuRuntime>& runtime) {
  RuntimeSoftware* software = AsSoftware(runtime.get());
  return software != nullptr ? &software->Device() : nullptr;
}

}  // namespace crl::gpu
