#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/clips/media_item.h"
#include "project/records/mask.h"

namespace rhv::media {

// The source frame the mask dialog draws on: at most 1024 pixels on its long side, BGRA rows
// without padding, alpha 255. Immutable once made.
struct MaskSelectionFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t sourceWidth = 0;
  std::int32_t sourceHeight = 0;
  std::int64_t time = 0;  // the source time asked for
  std::vector<std::uint8_t> pixels;
};

struct MaskSelectionPreview {
  std::vector<std::uint8_t> pixels;           // BGRA of the frame's size; empty on failure
  std::vector<std::array<float, 4>> outline;  // x0, y0, x1, y1 in frame fractions
  std::string message;                        // the mask stage's failure; empty otherwise
};

using MaskSelectionCancel = std::function<bool()>;

inline constexpr std::int32_t kMaskSelectionLongSide = 1024;
inline constexpr std::size_t kMaskOutlineSegments = 4096;

// The frame of the media's own file (never its optimized copy) that shows at the source time,
// scaled down by nearest neighbour. Empty with `message` (may be null) saying why, or empty and
// silent when `cancel` answered true.
std::shared_ptr<const MaskSelectionFrame> DecodeMaskSelectionFrame(
    rhv::project::MediaItem item, std::int64_t sourceTime, std::string* message,
    const MaskSelectionCancel& cancel);

// The frame dimmed outside the mask and tinted inside it (or the bare matte), with the mask's
// outline as segments between pixels on either side of half coverage.
MaskSelectionPreview RenderMaskSelectionPreview(const MaskSelectionFrame& frame,
                                                rhv::project::Mask mask,
                                                const std::array<float, 3>& tint, bool matteOnly,
                                                const MaskSelectionCancel& cancel);

}  // namespace rhv::media
