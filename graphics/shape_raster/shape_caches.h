#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "graphics/shape_raster/shape_rasterizer.h"
#include "graphics/shapes/shape_keys.h"

namespace rhv::gfx {

// Finished shape rasters by their keys, so that an unchanged shape is drawn once. In use order
// with the oldest first; at most 32 entries and 48 MiB of cost (the key's own memory plus the
// raster's bytes). A hit swaps places with the newest entry.
template <typename Surface>
class ShapeRasterCache {
 public:
  static constexpr std::size_t kMostEntries = 32;
  static constexpr std::uint64_t kMostBytes = 50331648;

  struct Entry {
    GraphicShapeKey key;
    Surface surface;
    std::uint64_t cost = 0;
  };

  const Surface* Find(const GraphicShapeKey& key) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!(entries_[i].key == key)) continue;
      if (i + 1 != entries_.size()) std::swap(entries_[i], entries_.back());
      return &entries_.back().surface;
    }
    return nullptr;
  }

  // Nothing is kept for a surface without a texture or one costing more than the whole budget.
  void Insert(GraphicShapeKey key, Surface surface, bool hasTexture) {
    const std::uint64_t cost = ShapeKeyCost(key) + static_cast<std::uint64_t>(key.rasterWidth) *
                                                       static_cast<std::uint64_t>(key.rasterHeight) * 4;
    if (!hasTexture || cost > kMostBytes) return;
    while (!entries_.empty() && (entries_.size() >= kMostEntries || total_ + cost > kMostBytes)) {
      total_ -= std::min(total_, entries_.front().cost);
      entries_.erase(entries_.begin());
    }
    total_ += cost;
    entries_.push_back({std::move(key), std::move(surface), cost});
  }

  void Clear() {
    entries_.clear();
    total_ = 0;
  }
  std::size_t Size() const { return entries_.size(); }
  std::uint64_t TotalBytes() const { return total_; }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::uint64_t total_ = 0;
};

// Shapes filled on the CPU and uploaded, and shapes drawn by the vector rasteriser.
using CpuShapeCache = ShapeRasterCache<std::shared_ptr<crl::ui::GraphicsTexture>>;
using GpuShapeCache = ShapeRasterCache<ShapeSurface>;

}  // namespace rhv::gfx
