#pragma once

#include <array>
#include <cstdint>

#include "project/model/project.h"
#include "project/sequences/sequence.h"

// Where a clip's picture lies on the sequence canvas, for pointing at clips in a monitor.
namespace rhv::engine {

struct CanvasPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// The visible source rectangle of a clip on the canvas: top-left, top-right, bottom-right,
// bottom-left before rotation, in canvas pixels.
struct ClipCanvasQuad {
  std::array<CanvasPoint, 4> corners{};
  std::uint8_t visible = 0;  // covers at least one square pixel
};

float QuadArea(const ClipCanvasQuad& quad);

// The clip's outline at the sequence time: its placement, crop and the margin of its borders.
ClipCanvasQuad ComputeClipCanvasQuad(const rhv::project::Project& project,
                                     const rhv::project::Sequence& sequence,
                                     const rhv::project::Clip& clip, std::int64_t time);

// The topmost clip of an enabled, unlocked video track whose outline holds the point (on the
// outline counts); audio clips only when asked for. 0 for none.
std::uint64_t HitTestClipAt(const rhv::project::Project& project,
                            const rhv::project::Sequence& sequence, std::int64_t time,
                            CanvasPoint point, bool audioClips);

}  // namespace rhv::engine
