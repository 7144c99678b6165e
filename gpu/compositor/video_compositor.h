#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/compositor/composite_layer.h"
#include "gpu/device/graphics_device.h"

namespace rhv::gfx {

// What a compositor did, for tests and diagnostics: counts since construction, and the passes
// of the last composition.
struct CompositorCounters {
  std::uint64_t compositions = 0;
  std::uint64_t outputTexturesCreated = 0;
  std::uint64_t lutUploads = 0;
  std::uint64_t heldBackdropHits = 0;
  std::uint64_t heldBackdropMisses = 0;
  std::uint64_t pyramidBuilds = 0;
  std::uint64_t largeBlurs = 0;
  std::uint64_t particleDraws = 0;
  std::uint64_t directDraws = 0;
  std::uint64_t deviceObjectSetUps = 0;
  // The effect passes (by their pass type) and the shaders chosen for them (a type, 1000 or
  // -1 for the generic shader) in the last composition, output stage passes included.
  std::vector<std::uint32_t> lastEffectPasses;
  std::vector<std::int32_t> lastShaders;
  // The pyramid levels each large blur of the last composition went through.
  std::vector<int> lastLargeBlurLevels;
};

// Shader ids in `lastShaders` besides effect types, 1000 and the generic shader (-1).
inline constexpr std::int32_t kPyramidShaderId = -2;
inline constexpr std::int32_t kOutputColorShaderId = -3;
inline constexpr std::int32_t kLutShaderId = -4;

// Turns a composite request into a finished picture on the shared graphics device: each layer
// through its effect chain, placed, masked, bordered and blended over what lies below, the
// output stage applied at its boundary, and the result converted into an output surface of the
// requested depth that the interface can draw without a copy through the CPU. All work of a
// frame is recorded on the compositor's own deferred context and submitted at the end, under
// the device lock. A compositor is used by one thread at a time; results may be released on
// any thread.
class VideoCompositor {
 public:
  VideoCompositor();
  ~VideoCompositor();
  VideoCompositor(const VideoCompositor&) = delete;
  VideoCompositor& operator=(const VideoCompositor&) = delete;

  // A different device drops every device object and surface; they are made again on the next
  // composition. Outputs still leased live on through their leases.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device);
  // With `waitForCompletion` the call returns once the work has run (at most 5 s), otherwise
  // once it is submitted.
  CompositeResult Compose(const CompositeRequest& request, bool waitForCompletion);
  // Empty after a successful composition.
  const std::string& LastError() const;

  const CompositorCounters& Counters() const;
  // How many output surfaces the compositor keeps (in use or free).
  std::size_t OutputSlotCount() const;
  // How many effect surface sets hold surfaces now.
  std::size_t OccupiedEffectSets() const;
  // How many particle surfaces and held Backdrops hold textures now.
  std::size_t ParticleSurfaceCount() const;
  std::size_t HeldBackdropCount() const;

  // Sizes of the pooled surfaces, for tests and diagnostics.
  struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };
  struct PoolSizes {
    std::vector<Size> effectSets;  // occupied sets
    std::vector<Size> pyramidLevels;
    std::vector<Size> particleSurfaces;
    std::vector<Size> heldBackdrops;
    // The output effect pair members written by the last composition, in order (0 or 1).
    std::vector<int> outputEffectWrites;
  };
  PoolSizes Pools() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rhv::gfx
