#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ui/gpu/display_list.h"
#include "ui/gpu/text_atlas.h"

namespace crl::ui::render {

// Primitive kinds of the GPU pipeline.
enum InstanceKind : uint32_t {
  kInstanceRect = 0,
  kInstanceRoundedRect = 1,
  kInstanceCircle = 2,
  kInstanceLine = 3,
  kInstanceSprite = 4,
  kInstanceImage = 5,
  kInstanceTriangle = 6,
  kInstancePattern = 7,
};

// One drawn primitive as the pipeline reads it (80 bytes).
struct GpuInstance {
  std::array<float, 4> rect{};
  std::array<float, 4> clip{};  // left, top, right, bottom
  std::array<float, 4> extra{};
  uint32_t color = 0;  // ARGB, not premultiplied
  uint32_t kind = 0;
  float param0 = 0;
  float param1 = 0;
  uint32_t transform = 0;
  uint32_t colorMatrix = 0;
  std::array<uint32_t, 2> reserved{};
};
static_assert(sizeof(GpuInstance) == 80);

struct DrawRange {
  uint8_t batchClass = 0;
  int32_t first = 0;
  int32_t count = 0;
  int32_t image = -1;
};

// A finalised display list replayed into instances in paint order and draw ranges: one range per
// run of one batch class, plus one per image change inside image runs.
class FrameBatch {
 public:
  // `atlas` may be null (text and icons are then deferred); a scale of 0 or less counts as 1.
  void Build(const DisplayList& list, TextAtlas* atlas, float scale);

  const std::vector<GpuInstance>& Instances() const { return instances_; }
  const std::vector<DrawRange>& Ranges() const { return ranges_; }
  const std::vector<std::array<float, 8>>& Transforms() const { return transforms_; }
  const std::vector<ColorMatrix>& ColorMatrices() const { return colorMatrices_; }
  int32_t Deferred() const { return deferred_; }
  bool Built() const { return built_; }

 private:
  void Shape(const DisplayList& list, const DisplayCommand& c);
  void Sprite(const DisplayList& list, const DisplayCommand& c, TextAtlas& atlas, float scale);
  GpuInstance Start(const DisplayList& list, const DisplayCommand& c) const;

  std::vector<GpuInstance> instances_;
  std::vector<DrawRange> ranges_;
  std::vector<std::array<float, 8>> transforms_;
  std::vector<ColorMatrix> colorMatrices_;
  int32_t deferred_ = 0;
  bool built_ = false;
};

}  // namespace crl::ui::render
