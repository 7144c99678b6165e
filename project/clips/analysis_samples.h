#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace rhv::project {

// Where a tracked target was in one analysed frame, as fractions of the frame width and
// height. The two bytes are kept as the tracker wrote them.
struct TrackedTargetSample {
  float x = 0.0f;
  float y = 0.0f;
  std::uint8_t present = 0;
  std::uint8_t flags = 0;  // lowest bit: the tracker rejected this frame

  friend bool operator==(const TrackedTargetSample&, const TrackedTargetSample&) = default;
};

// The picture motion of one analysed frame against the frame before it, in pixels of the
// analysed picture. The third and fourth parameters belong to the similarity and homography
// models; pure translation leaves them 0.
struct StabilizationSample {
  float dx = 0.0f;
  float dy = 0.0f;
  float thirdParameter = 0.0f;
  float fourthParameter = 0.0f;
  std::uint8_t valid = 0;  // 0: the frame has no usable motion and is skipped

  friend bool operator==(const StabilizationSample&, const StabilizationSample&) = default;
};

// Analysis results are replaced whole, never edited, so copies of a media item share them.
using TrackedTargetSampleList = std::shared_ptr<const std::vector<TrackedTargetSample>>;
using StabilizationSampleList = std::shared_ptr<const std::vector<StabilizationSample>>;

}  // namespace rhv::project
