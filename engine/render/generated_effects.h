#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/plans/program_frame_plan.h"
#include "engine/render/timecode_overlay.h"
#include "gpu/compositor/composite_layer.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::gfx {
class VideoCompositor;
class VisualizationPlatePainter;
}  // namespace rhv::gfx

// Pictures that a clip's effects draw from but that no decoder makes: its music visualizations,
// painted every frame, and the texts of its Captions effects, composed alone when their box
// moves or fades.
namespace rhv::engine {

inline constexpr std::int32_t kMaxGeneratedEffects = 4;
inline constexpr std::size_t kMaxGeneratedEffectEntries = 32;
inline constexpr std::uint64_t kMaxGeneratedEffectBytes = 64ull << 20;
inline constexpr char kGeneratedEffectLimit[] =
    "This clip exceeds the generated effect limit. Remove a generated effect or use another "
    "transparent clip.";

// A composed surface of one generated effect, kept under a key of its content.
struct GeneratedEffectEntry {
  std::uint64_t key = 0;
  std::uint64_t lastUse = 0;
  std::shared_ptr<void> texture;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t bytes = 0;
};
using GeneratedEffectCache = std::map<std::uint64_t, GeneratedEffectEntry>;

// What the generated effects of one layer are drawn with; all of it the worker's.
struct GeneratedEffectTools {
  crl::ui::GraphicsDevice* device = nullptr;
  rhv::gfx::TitleRasterizer* titles = nullptr;
  TitleRasterCache* titleRasters = nullptr;
  // A compositor of its own, so that composing a caption never disturbs the frame's.
  rhv::gfx::VideoCompositor* compositor = nullptr;
  GeneratedEffectCache* cache = nullptr;
  // The transparent plate a caption without text stands on; made on first use.
  std::shared_ptr<void>* clearPlate = nullptr;
  std::uint64_t frameSerial = 0;
  std::uint32_t* titleRasterizes = nullptr;
  rhv::gfx::VisualizationPlatePainter* painter = nullptr;
};

// Fills the layer's plates from its enabled generated effects, in order. A fifth one, or a
// caption that cannot be drawn, fails the frame through the layer's error (and `error`); a
// visualization that cannot be painted only leaves its message in `error`.
void AttachGeneratedEffects(rhv::gfx::CompositeLayer& layer, const ProgramLayer& planLayer,
                            std::int64_t clipTime, std::int64_t sourceTime,
                            GeneratedEffectTools& tools, std::string& error);

// The raster key of a caption burned onto a layer whose frame is `width` × `height`; 0 without
// text.
std::uint64_t CaptionOverlayKey(const CaptionOverlay& overlay, std::int32_t width,
                                std::int32_t height);

// Stores a surface under the effect's id: its old entry goes, then the oldest entries while 32
// are held or the bytes would pass 64 MiB; a surface over 64 MiB alone is not kept.
void StoreGeneratedEffect(GeneratedEffectCache& cache, std::uint64_t effectId,
                          GeneratedEffectEntry entry);

}  // namespace rhv::engine
