#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "project/records/graphic_definition.h"

namespace rhv::gfx {

// A picture bound to a media parameter of the package.
struct GraphicSlotFrame {
  crl::gpu::soft::Resource* texture = nullptr;
  std::shared_ptr<const void> lifetime;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t transfer = 0;   // compositor transfer code 0..5
  std::int32_t primaries = 0;  // compositor primaries code 0..3
  bool premultiplied = false;
};

struct GraphicSlotBinding {
  std::string parameterId;
  GraphicSlotFrame frame;
  bool offline = false;
};

struct GraphicRenderRequest {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t time = 0;  // ticks inside the graphic
  std::uint32_t noTextCache = 0;
  bool gpuShapes = false;  // shapes may be drawn by the vector rasteriser
  const rhv::project::GraphicDefinition* definition = nullptr;
  const rhv::project::GraphicInstance* instance = nullptr;
  std::vector<GraphicSlotBinding> mediaSlots;
  bool transparentBackground = false;
};

// BGRA with premultiplied alpha; valid while any copy of the lifetime is held.
struct GraphicSurface {
  crl::gpu::soft::Resource* texture = nullptr;
  std::shared_ptr<const void> lifetime;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::array<std::uint8_t, 4> color{1, 2, 1, 2};  // matrix, range, transfer, primaries
  std::uint8_t bitDepth = 8;
};

// Counters since the renderer was made; the timed ones in whole microseconds.
struct GraphicRenderStats {
  std::uint64_t cpu_shapes = 0;
  std::uint64_t gpu_shapes = 0;
  std::uint64_t gpu_shape_hits = 0;
  std::uint64_t shape_bounds_us = 0;
  std::uint64_t shape_resolve_us = 0;
  std::uint64_t shape_lookup_us = 0;
  std::uint64_t shape_record_us = 0;
  std::uint64_t shape_flush_us = 0;
  std::uint64_t shape_cpufill_us = 0;
  std::uint64_t group_comp_us = 0;
  std::uint64_t final_comp_us = 0;
};

// Turns one placed graphic into one surface at one moment: nodes resolved at the time, placed,
// text through the title rasteriser, shapes through the shape caches and rasterisers, video slots
// from their pictures, groups that must blend on their own gathered into intermediate surfaces,
// all composited by its own video compositor. Used by one thread at a time; every failure leaves
// a sentence in LastError and an empty result.
class GraphicRenderer {
 public:
  GraphicRenderer();
  ~GraphicRenderer();
  GraphicRenderer(GraphicRenderer&&) noexcept;
  GraphicRenderer& operator=(GraphicRenderer&&) noexcept;

  // Another device empties the caches and passes the device on; the same one changes nothing.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device);
  std::optional<GraphicSurface> Render(const GraphicRenderRequest& request);
  const std::string& LastError() const;
  GraphicRenderStats Stats() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rhv::gfx
