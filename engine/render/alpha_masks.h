#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/compositor/composite_layer.h"
#include "project/clips/clip.h"
#include "project/records/mask.h"

namespace crl::ui {
class GraphicsDevice;
}

// A clip's active alpha mask as the coverage texture of its composite layer.
namespace rhv::engine {

// One mask raster kept on the device, with the frozen mask it was drawn from.
struct AlphaMaskCacheEntry {
  rhv::project::Mask mask;
  std::int32_t sourceWidth = 0;
  std::int32_t sourceHeight = 0;
  std::int32_t rasterWidth = 0;
  std::int32_t rasterHeight = 0;
  std::weak_ptr<crl::ui::GraphicsDevice> device;
  std::shared_ptr<crl::gpu::soft::Resource> texture;
  std::uint64_t bytes = 0;
};

inline constexpr std::size_t kMaxAlphaMaskEntries = 8;
inline constexpr std::uint64_t kMaxAlphaMaskBytes = 67108864;

// The raster a mask is drawn at for a surface: the surface's size, scaled down evenly to the
// rasteriser's working limit, since coverage is sampled over the layer at any raster size.
void AlphaMaskRasterSize(std::int32_t width, std::int32_t height, std::int32_t& rasterWidth,
                         std::int32_t& rasterHeight);

// Sets the layer's mask texture from the clip's active mask at the clip time (tracked shapes at
// the source time), or its error text, which fails the frame. Width and height are the layer's
// media size (the surface's when not positive).
void AttachAlphaMask(rhv::gfx::CompositeLayer& layer, const rhv::project::Clip& clip,
                     std::int64_t clipTime, std::int64_t sourceTime, std::int32_t width,
                     std::int32_t height, const std::shared_ptr<crl::ui::GraphicsDevice>& device,
                     std::vector<AlphaMaskCacheEntry>& cache);

}  // namespace rhv::engine
