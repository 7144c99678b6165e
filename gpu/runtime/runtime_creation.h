#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gpu/runtime/gpu_runtime.h"
#include "gpu/vocabulary/gpu_vocabulary.h"

namespace crl::gpu {

// Everything CreateRuntime asks of the machine, so that its choices and refusals can be walked
// with any set of adapters.
struct CreationEnvironment {
  std::vector<AdapterInfo> adapters;  // in enumeration order
  bool softwareAllowed = false;       // CRL_GPU_ALLOW_WARP=1 or --gpu-warp
  bool debugInterfaceAvailable = false;
  bool packagedRuntimeLoaded = true;
  // Makes the device on the adapter; `attempt` is 1, or 2 for the retry after a debug layer.
  std::function<bool(const AdapterInfo& adapter, int attempt)> createDevice;
  // What the adapter's device can do, once it exists.
  std::function<AdapterCapabilities(const AdapterInfo& adapter)> probe;
};

std::shared_ptr<GpuRuntime> CreateRuntimeIn(const CreationEnvironment& environment,
                                            const RuntimeOptions& options, RuntimeError* error);

// Marks every pair of hardware adapters with equal vendor, device and dedicated memory as
// duplicates; neither is removed.
void MarkDuplicateAdapters(std::vector<AdapterInfo>& adapters);

// This machine's one adapter, the software device, and what it can do.
AdapterInfo SoftwareAdapterInfo();
AdapterCapabilities SoftwareAdapterCapabilities(const AdapterInfo& adapter);

}  // namespace crl::gpu
