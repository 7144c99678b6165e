#include "gpu/runtime/runtime_creation.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>

#include "gpu/adapters/adapter_descriptions.h"
#include "gpu/runtime/runtime_software.h"
#include "gpu/software/device.h"
#include "gpu/software/memory_budget.h"

namespace crl::gpu {

namespace {

std::atomic<bool> g_softwareSwitch{false};

bool SoftwareAllowedByEnvironment() {
  static const bool allowed = [] {
    const char* value = std::getenv("CRL_GPU_ALLOW_WARP");
    return value != nullptr && value[0] == '1';
  }();
  return allowed;
}

bool Fail(RuntimeError* error, std::uint8_t code, std::string message,
          std::vector<std::string> details = {}, AdapterInfo adapter = {}) {
  if (error != nullptr) {
    error->code = code;
    error->message = std::move(message);
    error->details = std::move(details);
    error->adapter = std::move(adapter);
  }
  return false;
}

}  // namespace

void SetSoftwareAdapterSwitch(bool on) {
  g_softwareSwitch.store(on);
}

void MarkDuplicateAdapters(std::vector<AdapterInfo>& adapters) {
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    for (std::size_t j = i + 1; j < adapters.size(); ++j) {
      AdapterInfo& a = adapters[i];
      AdapterInfo& b = adapters[j];
      if (a.kind == AdapterKind::Software || b.kind == AdapterKind::Software) continue;
      if (a.vendorId == b.vendorId && a.deviceId == b.deviceId &&
          a.dedicatedVideoMemory == b.dedicatedVideoMemory) {
        a.duplicate = true;
        b.duplicate = true;
      }
    }
  }
}

AdapterInfo SoftwareAdapterInfo() {
  AdapterInfo adapter;
  adapter.index = 0;
  adapter.name = "Software Adapter";
  adapter.kind = AdapterKind::Software;
  adapter.sharedSystemMemory = soft::MemoryBudget::Process().Budget();
  adapter.luid = 1;
  return adapter;
}

AdapterCapabilities SoftwareAdapterCapabilities(const AdapterInfo& adapter) {
  AdapterCapabilities capabilities;
  static_cast<AdapterInfo&>(capabilities) = adapter;
  capabilities.featureLevelMajor = 12;
  capabilities.featureLevelMinor = 1;
  capabilities.shaderModelMajor = 6;
  capabilities.shaderModelMinor = 6;
  capabilities.bindingTier = 3;
  capabilities.rootSignature11 = true;
  capabilities.resourceHeapTier = 2;
  capabilities.bindlessCapable = true;
  capabilities.uma = true;
  capabilities.cacheCoherentUma = true;
  // The kernels are part of the program, so the runtime counts as packaged with it.
  capabilities.agilityVersionBuilt = 619;
  capabilities.agilityVersionLoaded = 619;
  capabilities.packagedRuntime = true;
  return capabilities;
}

std::vector<AdapterInfo> ListAdapters() {
  std::vector<AdapterInfo> adapters{SoftwareAdapterInfo()};
  MarkDuplicateAdapters(adapters);
  return adapters;
}

std::shared_ptr<GpuRuntime> CreateRuntimeIn(const CreationEnvironment& environment,
                                            const RuntimeOptions& options, RuntimeError* error) {
  const bool softwareRequested = options.adapterPreference == 2;
  if (softwareRequested && !environment.softwareAllowed) {
    Fail(error, 1,
         "A software adapter was requested but is not enabled. Set CRL_GPU_ALLOW_WARP=1 or pass "
         "--gpu-warp to run on the software renderer deliberately.");
    return nullptr;
  }
  const bool debugInterface = options.enableDebugLayer != 0 && environment.debugInterfaceAvailable;
  const std::vector<AdapterInfo>& adapters = environment.adapters;
  if (adapters.empty()) {
    Fail(error, 1,
         "No graphics adapter was found. The software adapter, which renders on the processor, "
         "could not be set up; restarting the editor is the usual fix.");
    return nullptr;
  }
  const AdapterInfo* chosen = nullptr;
  if (options.adapterIndex == -1) {
    for (const AdapterInfo& adapter : adapters) {
      if ((adapter.kind == AdapterKind::Software) != softwareRequested) continue;
      if (options.adapterPreference == 1 && adapter.kind == AdapterKind::Discrete &&
          adapters.size() > 1) {
        continue;
      }
      chosen = &adapter;
      break;
    }
    if (chosen == nullptr) {
      Fail(error, 1,
           softwareRequested ? "No software adapter is available."
                             : "No hardware graphics adapter was found. The software adapter "
                               "is used only when CRL_GPU_ALLOW_WARP=1 or --gpu-warp allows it.");
      return nullptr;
    }
  } else {
    for (const AdapterInfo& adapter : adapters) {
      if (adapter.index == options.adapterIndex) {
        chosen = &adapter;
        break;
      }
    }
    if (chosen == nullptr) {
      Fail(error, 4, "The requested adapter no longer exists.");
      return nullptr;
    }
  }

  bool made = environment.createDevice && environment.createDevice(*chosen, 1);
  bool madeBySecondAttempt = false;
  if (!made && debugInterface) {
    made = environment.createDevice && environment.createDevice(*chosen, 2);
    madeBySecondAttempt = made;
  }
  if (!made) {
    if (environment.packagedRuntimeLoaded) {
      Fail(error, 1, "This adapter could not make a graphics device at feature level 12_0.",
           {"Feature level 12_0 is required."}, *chosen);
    } else {
      Fail(error, 7,
           "The graphics runtime could not be initialized. This program draws through the "
           "software renderer built into it, but that renderer could not start. Reinstalling the "
           "application restores it.",
           {}, *chosen);
    }
    return nullptr;
  }

  AdapterCapabilities capabilities =
      environment.probe ? environment.probe(*chosen) : SoftwareAdapterCapabilities(*chosen);
  capabilities.debugLayerRequested = options.enableDebugLayer != 0;
  capabilities.debugLayerActive = debugInterface && !madeBySecondAttempt;
  if (chosen->kind != AdapterKind::Software) {
    std::vector<std::string> failures = RequirementFailures(capabilities);
    if (!failures.empty()) {
      Fail(error, 1, "This graphics adapter does not meet the minimum requirements.",
           std::move(failures), *chosen);
      return nullptr;
    }
  }
  auto runtime =
      RuntimeSoftware::Make(soft::Device::Create("crl::gpu runtime"), capabilities, options);
  runtime->SetDebugName("crl::gpu::GpuRuntime");
  if (error != nullptr) error->code = 0;
  return runtime;
}

std::shared_ptr<GpuRuntime> CreateRuntime(const RuntimeOptions& options, RuntimeError* error) {
  CreationEnvironment environment;
  environment.adapters = ListAdapters();
  environment.softwareAllowed = SoftwareAllowedByEnvironment() || g_softwareSwitch.load();
  // The software device has no debug layer; it never fails to be made.
  environment.createDevice = [](const AdapterInfo&, int) { return true; };
  environment.probe = SoftwareAdapterCapabilities;
  return CreateRuntimeIn(environment, options, error);
}

}  // namespace crl::gpu
