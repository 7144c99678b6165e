#include "engine/render/alpha_masks.h"

#include <algorithm>
#include <cmath>

#include "gpu/device/graphics_device.h"
#include "graphics/masks/mask_rasterizer.h"

namespace rhv::engine {

void AlphaMaskRasterSize(std::int32_t width, std::int32_t height, std::int32_t& rasterWidth,
                         std::int32_t& rasterHeight) {
  rasterWidth = std::max(width, 1);
  rasterHeight = std::max(height, 1);
  const std::int64_t limit = rhv::project::kMaxMaskRasterPixels;
  const std::int32_t side = rhv::project::kMaxMaskRasterSide;
  const std::int64_t pixels = static_cast<std::int64_t>(rasterWidth) * rasterHeight;
  if (pixels <= limit && rasterWidth <= side && rasterHeight <= side) return;
  double scale = std::sqrt(static_cast<double>(limit) / static_cast<double>(pixels));
  scale = std::min({scale, static_cast<double>(side) / rasterWidth,
                    static_cast<double>(side) / rasterHeight});
  rasterWidth = std::max(1, static_cast<std::int32_t>(std::floor(rasterWidth * scale)));
  rasterHeight = std::max(1, static_cast<std::int32_t>(std::floor(rasterHeight * scale)));
  while (static_cast<std::int64_t>(rasterWidth) * rasterHeight > limit) {
    if (rasterWidth >= rasterHeight) {
      --rasterWidth;
    } else {
      --rasterHeight;
    }
  }
}

void AttachAlphaMask(rhv::gfx::CompositeLayer& layer, const rhv::project::Clip& clip,
                     std::int64_t clipTime, std::int64_t sourceTime, std::int32_t width,
                     std::int32_t height, const std::shared_ptr<crl::ui::GraphicsDevice>& device,
                     std::vector<AlphaMaskCacheEntry>& cache) {
  for (const rhv::project::Effect& effect : clip.effects) {
    if (effect.enabled && effect.maskId != 0) {
      layer.error = "Per-effect mask rendering is not available in this build.";
      return;
    }
  }
  if (clip.alphaMaskId == 0) return;
  const rhv::project::Mask* found = clip.FindMask(clip.alphaMaskId);
  if (found == nullptr) {
    layer.error = "The clip references a missing mask.";
    return;
  }
  if (found->ParameterValue(u"Enabled", clipTime) < 0.5) return;
  rhv::project::Mask frozen = *found;
  frozen.VisitCurves([clipTime](rhv::project::Curve& curve) {
    curve = rhv::project::Curve(curve.ValueAt(clipTime));
  });
  if (!rhv::project::ApplyMaskTracking(frozen, sourceTime, &layer.error)) return;

  std::erase_if(cache, [&](const AlphaMaskCacheEntry& entry) {
    const auto owner = entry.device.lock();
    return !owner || owner != device;
  });
  if (width <= 0) width = layer.sourceWidth;
  if (height <= 0) height = layer.sourceHeight;
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::int32_t rasterWidth = 0;
  std::int32_t rasterHeight = 0;
  AlphaMaskRasterSize(layer.sourceWidth > 0 ? layer.sourceWidth : width,
                      layer.sourceHeight > 0 ? layer.sourceHeight : height, rasterWidth,
                      rasterHeight);
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->sourceWidth == width && it->sourceHeight == height &&
        it->rasterWidth == rasterWidth && it->rasterHeight == rasterHeight &&
        it->mask == frozen) {
      AlphaMaskCacheEntry entry = std::move(*it);
      cache.erase(it);
      layer.mask = rhv::gfx::LayerTexture(entry.texture.get(), entry.texture);
      cache.push_back(std::move(entry));
      return;
    }
  }
  rhv::project::MaskRaster raster;
  if (!rhv::project::RasterizeMask(frozen, 0, width, height, rasterWidth, rasterHeight, &raster,
                                   &layer.error)) {
    return;
  }
  std::vector<std::uint8_t> pixels(raster.pixels.size() * 4);
  for (std::size_t i = 0; i < raster.pixels.size(); ++i) {
    const std::uint8_t c = raster.pixels[i];
    pixels[i * 4] = c;
    pixels[i * 4 + 1] = c;
    pixels[i * 4 + 2] = c;
    pixels[i * 4 + 3] = 255;
  }
  const std::shared_ptr<crl::ui::GraphicsTexture> texture =
      device ? device->UploadBgraTexture(pixels.data(), raster.width, raster.height) : nullptr;
  if (!texture || !texture->texture) {
    layer.error = "The graphics device could not upload the clip mask.";
    return;
  }
  layer.mask = rhv::gfx::LayerTexture(texture->texture.get(), texture->texture);
  const std::uint64_t bytes = static_cast<std::uint64_t>(raster.width) * raster.height * 4;
  auto total = [&cache] {
    std::uint64_t sum = 0;
    for (const AlphaMaskCacheEntry& entry : cache) sum += entry.bytes;
    return sum;
  };
  while (!cache.empty() && (total() + bytes > kMaxAlphaMaskBytes ||
                            cache.size() >= kMaxAlphaMaskEntries)) {
    cache.erase(cache.begin());
  }
  if (bytes > kMaxAlphaMaskBytes) return;
  cache.push_back({std::move(frozen), width, height, raster.width, raster.height, device,
                   texture->texture, bytes});
}

}  // namespace rhv::engine
