#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "gpu/software/device.h"
#include "gpu/transitions/transition_plan.h"
#include "gpu/transitions/transition_programs.h"
#include "gpu/transitions/transition_slots.h"
#include "project/records/transition.h"

namespace rhv::gfx {

// One supplied picture: a role and time, its texture on the shared device and whatever keeps it
// alive, its size and colour description (only premultiplied linear BT.709 is accepted: colour
// code 3, second code 0).
struct SmartTransitionInputFrame {
  std::uint32_t role = 0;
  std::uint32_t timeKind = 0;
  double time = 0.0;
  crl::gpu::soft::Resource* texture = nullptr;
  std::shared_ptr<const void> keepAlive;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t colorCode = 3;
  std::uint32_t secondColorCode = 0;
  bool premultiplied = true;
};

struct SmartTransitionRequest {
  const BuiltinTransition* package = nullptr;
  std::vector<float> parameterValues;
  const rhv::project::Transition* transition = nullptr;
  std::int64_t tick = 0;
  double progress = 0.0;
  std::uint64_t seed = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<SmartTransitionInputFrame> inputFrames;
};

// A GPU picture of a transition: intermediate surface or output.
struct TransitionSurface {
  std::shared_ptr<crl::gpu::soft::Resource> texture;
  std::shared_ptr<crl::gpu::soft::RenderTargetView> rtv;
  std::shared_ptr<crl::gpu::soft::ShaderResourceView> srv;
  std::int32_t width = 0;
  std::int32_t height = 0;
  crl::gpu::soft::Format format = crl::gpu::soft::Format::Unknown;
};

struct SmartTransitionResult {
  crl::gpu::soft::Resource* texture = nullptr;
  TransitionSurface* surface = nullptr;
  // While held, the output counts as in use and is not handed out again.
  std::shared_ptr<TransitionSurface> keepAlive;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::array<std::uint8_t, 4> description{};
  std::uint8_t bitDepth = 0;
  bool ok = false;
};

// Renders Smart Transition frames on the shared graphics device: plans and checks a request,
// claims a frame slot with its surfaces and an output, makes sure the shaders exist, records
// every pass on its own deferred context and executes them under the device lock. One per render
// worker; not shared between threads.
class SmartTransitionRuntime {
 public:
  struct Counters {
    std::uint64_t deviceObjectSetUps = 0;
    std::uint64_t shadersCreated = 0;
    std::uint64_t surfacesCreated = 0;
    // The targets of the last render and how often each was cleared (index 6 the output).
    std::array<std::uint32_t, 7> lastClears{};
    std::uint32_t lastPasses = 0;
  };

  SmartTransitionRuntime();
  ~SmartTransitionRuntime();
  SmartTransitionRuntime(const SmartTransitionRuntime&) = delete;
  SmartTransitionRuntime& operator=(const SmartTransitionRuntime&) = delete;

  const std::shared_ptr<crl::ui::GraphicsDevice>& GraphicsDevice() const;
  const Counters& GetCounters() const;
  const TransitionSlotCache& SlotCache() const;
  std::size_t ShaderCacheSize() const;
  // How many outputs a slot keeps.
  std::size_t SlotOutputCount(std::size_t slot) const;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

std::unique_ptr<SmartTransitionRuntime> CreateSmartTransitionRuntime();
// A different device (by pointer) replaces the whole runtime; the same device changes nothing.
void SetGraphicsDevice(std::unique_ptr<SmartTransitionRuntime>& runtime,
                       std::shared_ptr<crl::ui::GraphicsDevice> device);
SmartTransitionResult RenderSmartTransition(SmartTransitionRuntime& runtime,
                                            const SmartTransitionRequest& request);
const std::string& LastError(const SmartTransitionRuntime& runtime);
// Called once for every request the worker handles: retires slots idle for 30 cycles.
void RetireIdleSlots(SmartTransitionRuntime& runtime);

}  // namespace rhv::gfx
