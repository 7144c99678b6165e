#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "gpu/plates/visualization_plate_painter.h"

namespace rhv::gfx {

// A plate that stands in for a clip's picture, with whatever keeps its texture alive.
struct PlateResult {
  crl::gpu::soft::Resource* texture = nullptr;
  std::shared_ptr<const void> holder;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool ok = false;
};

// Makes solid colour plates and music-visualization plates for a program frame queue, on its
// worker thread.
class PlateRenderer {
 public:
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device);
  // The colour (red, green, blue, alpha, nominally 0 to 1) as premultiplied 8-bit BGRA.
  PlateResult MakeColourPlate(const std::array<float, 4>& colour, std::int32_t width,
                              std::int32_t height);
  PlateResult MakeVisualizationPlate(const VisualizationFrame& frame, std::int32_t width,
                                     std::int32_t height);
  // The reason of the last failure; a success leaves it as it was.
  const std::string& LastError() const { return lastError_; }

  // The four bytes of a colour plate pixel, blue first.
  static std::array<std::uint8_t, 4> ColourPlatePixel(const std::array<float, 4>& colour);

 private:
  bool Refuse(std::int32_t width, std::int32_t height);

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  VisualizationPlatePainter painter_;
  std::vector<std::uint8_t> pixels_;
  std::string lastError_;
};

}  // namespace rhv::gfx
