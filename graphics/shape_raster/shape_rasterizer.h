#pragma once

#include <cstdint>
#include <memory>

#include "gpu/device/graphics_device.h"
#include "graphics/shape_raster/shape_raster_record.h"

namespace rhv::gfx {

// A shape drawn into a texture of the shared device; the texture lives while any copy of the
// lifetime does. Only ok carries a texture.
struct ShapeSurface {
  crl::gpu::soft::Resource* texture = nullptr;
  std::shared_ptr<const void> lifetime;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool ok = false;
};

// Draws one shape (fill, stroke or the pieces of a dashed stroke) with Cairo's vector
// rasteriser and uploads it as a premultiplied BGRA texture. Owned by one graphic renderer and
// used from its thread; a failure is no error to its caller, which fills the shape on the CPU
// instead.
struct ShapeRasterizer {
  std::shared_ptr<crl::ui::GraphicsDevice> device;
};

std::unique_ptr<ShapeRasterizer> CreateShapeRasterizer();
// Another device drops what belonged to the old one; the same device changes nothing.
void SetShapeRasterizerDevice(ShapeRasterizer& rasterizer,
                              std::shared_ptr<crl::ui::GraphicsDevice> device);
ShapeSurface RasterizeShape(ShapeRasterizer& rasterizer, const ShapeRasterRecord& record);
// The same drawing into premultiplied BGRA bytes (rows of width x 4), without a device; empty
// for a size below 1.
std::vector<std::uint8_t> DrawShapePixels(const ShapeRasterRecord& record);

}  // namespace rhv::gfx
