#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gpu/runtime/gpu_runtime.h"
#include "ui/gpu/frame_batch.h"
#include "ui/gpu/text_atlas.h"
#include "ui/gpu_paint/shape_coverage.h"

namespace crl::ui::render {

// A built frame batch in the form the GPU runtime's interface batch draws: quads only. Plain and
// outlined rectangles on whole device pixels become quads; rounded rectangles, circles, lines,
// polygons (the triangles of one fan together), other triangles and rectangles off the pixel
// grid become coverage sprites rasterised once into the text atlas; text and icons are already
// atlas sprites; the two colours of a pattern are two coverage sprites of complementary cells.
// Images with a colour matrix use the batch's colour transforms.
class UiFrame {
 public:
  // Instances the runtime cannot draw (transforms that rotate or skew, and sprites under a
  // scaling transform) are counted in Deferred().
  void Build(const FrameBatch& batch, TextAtlas& atlas, float scale);

  const std::vector<gpu::UiInstance>& Instances() const { return instances_; }
  const std::vector<gpu::UiRegion>& Regions() const { return regions_; }
  const std::vector<gpu::UiDraw>& Draws() const { return draws_; }
  // The first is the identity every instance without a colour matrix uses.
  const std::vector<gpu::UiTransform>& Transforms() const { return transforms_; }
  int32_t Deferred() const { return deferred_; }

 private:
  void Convert(const GpuInstance& g, const std::array<float, 8>& transform, TextAtlas& atlas);
  // The triangles of one convex polygon from `first` on (a fan whose first and last triangles
  // mark the outline edges at its first corner) drawn as one coverage sprite; the number of
  // instances taken, 0 when `first` starts no whole polygon before `end`.
  size_t ConvertPolygon(const std::vector<GpuInstance>& instances, size_t first, size_t end,
                        const std::array<float, 8>& transform, TextAtlas& atlas);
  // A coverage sprite of the box, rasterised by `fill` when the atlas does not hold `key`.
  void CoverageShape(Coverage box, const std::u16string& key,
                     const std::function<void(Coverage&)>& fill, uint32_t region, uint32_t color,
                     TextAtlas& atlas);
  void Quad(float x, float y, float width, float height, uint32_t region, uint32_t color);
  void Sprite(const AtlasSprite& sprite, float x, float y, uint32_t region, uint32_t color);
  // A quad showing the atlas or the draw's texture (flags of the runtime's batch).
  void Textured(const std::array<float, 4>& rect, const std::array<float, 4>& uv, uint32_t region,
                uint32_t color, uint32_t flags);
  uint32_t Region(const GpuInstance& g);
  uint32_t ColorTransform(const FrameBatch& batch, const GpuInstance& g);

  std::vector<gpu::UiInstance> instances_;
  std::vector<gpu::UiRegion> regions_;
  std::vector<gpu::UiDraw> draws_;
  std::map<std::array<float, 4>, uint32_t> regionIndex_;
  std::vector<gpu::UiTransform> transforms_;
  std::map<std::array<float, 21>, uint32_t> transformIndex_;
  float scale_ = 1;
  int32_t deferred_ = 0;
};

}  // namespace crl::ui::render
