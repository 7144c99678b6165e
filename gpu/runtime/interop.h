#pragma once

#include <cstdint>
#include <memory>

#include "gpu/runtime/gpu_runtime.h"
#include "gpu/software/device.h"
#include "gpu/software/handles.h"

namespace crl::gpu {

class RuntimeSoftware;

// Orders the runtime's Direct queue against work on other devices: it exports a shared fence
// that the Direct queue signals, and makes the Direct queue wait on a fence shared by another
// device. Used from the interface renderer's thread.
class FenceBridge {
 public:
  explicit FenceBridge(std::shared_ptr<GpuRuntime> runtime);
  ~FenceBridge();
  FenceBridge(const FenceBridge&) = delete;
  FenceBridge& operator=(const FenceBridge&) = delete;

  // The exported fence's shared handle, made on first use; 0 when it cannot be made (a failed
  // export is not tried again).
  soft::SharedHandle ExportFenceHandle();
  // Signals the next value on the Direct queue; 0 when there is no exported fence or the
  // signal fails (the value is used up all the same).
  std::uint64_t SignalExportFence();
  // Makes the Direct queue wait until the shared fence reaches the value. The fence is opened
  // again only when the handle differs from the last one.
  bool WaitSharedFence(soft::SharedHandle handle, std::uint64_t value);

 private:
  soft::SharedHandle Export();

  std::shared_ptr<GpuRuntime> runtime_;
  RuntimeSoftware* software_ = nullptr;
  std::shared_ptr<soft::Fence> imported_;
  soft::SharedHandle importedHandle_ = 0;
  std::shared_ptr<soft::Fence> exported_;
  soft::SharedHandle exportedHandle_ = 0;
  bool exportAttempted_ = false;
  std::uint64_t exportValue_ = 0;
};

std::unique_ptr<FenceBridge> CreateFenceBridge(std::shared_ptr<GpuRuntime> runtime);

// A decoded picture made elsewhere, with whatever keeps it valid.
struct ExternalTextureDesc {
  std::shared_ptr<soft::Resource> resource;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::None;
  std::uint64_t byteSize = 0;  // what the owner accounts for the picture
  std::shared_ptr<const void> owner;
};

// Opens a texture another device shared as a runtime texture. `packedSize` holds the width in
// its low and the height in its high 32 bits.
ResourceHandle OpenSharedTexture(const std::shared_ptr<GpuRuntime>& runtime,
                                 soft::SharedHandle handle, std::uint64_t packedSize,
                                 TextureFormat format);
// Wraps an outside texture; its owner lives until the last copy of the handle is dropped.
ResourceHandle WrapExternalTexture(const std::shared_ptr<GpuRuntime>& runtime,
                                   const ExternalTextureDesc& desc);
// The runtime's device for decoders that make their pictures on it; null for another kind of
// runtime.
soft::Device* GetRuntimeDevice(const std::shared_ptr<GpuRuntime>& runtime);

}  // namespace crl::gpu
