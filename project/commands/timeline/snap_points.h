#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "project/sequences/sequence.h"

// The ticks that the timeline's gestures snap to, with what each stands for.
namespace rhv::project {

// Kinds of snap targets, as bits.
inline constexpr std::uint32_t kSnapClipEdge = 1;
inline constexpr std::uint32_t kSnapPlayhead = 2;
inline constexpr std::uint32_t kSnapMarker = 4;
inline constexpr std::uint32_t kSnapPreviewRange = 8;
inline constexpr std::uint32_t kSnapSequenceStart = 16;
inline constexpr std::uint32_t kSnapBeat = 32;

struct SnapPoint {
  std::int64_t tick = 0;
  std::uint32_t kinds = 0;

  friend bool operator==(const SnapPoint&, const SnapPoint&) = default;
};

struct SnapResult {
  std::int64_t snapped = 0;
  std::int64_t delta = 0;  // snapped minus asked
  bool found = false;
  SnapPoint point;  // zero when not found

  friend bool operator==(const SnapResult&, const SnapResult&) = default;
};

// Snap targets sorted by tick, one point per tick carrying every kind put there. Negative ticks
// are never targets.
class SnapPointList {
 public:
  // The sequence start, playhead, marker starts and ends, preview range ends and clip edges
  // (clips listed in `excluded` left out), each only when its bit is asked for.
  static SnapPointList Build(const Sequence& sequence, std::uint32_t kinds,
                             const std::vector<std::uint64_t>& excluded);

  // Adds the ticks with the kind; nothing for no ticks or kind 0.
  void AddTimes(std::span<const std::int64_t> ticks, std::uint32_t kind);

  // The point nearest the tick within the tolerance; the earlier one when two are as near.
  SnapResult Nearest(std::int64_t tick, std::int64_t tolerance) const;
  // The point nearest any of base + offset (the first offset winning ties): a moved or trimmed
  // selection snaps by whichever of its edges lands closest, and moves by the result's delta.
  SnapResult NearestForOffsets(std::span<const std::int64_t> offsets, std::int64_t base,
                               std::int64_t tolerance) const;

  const std::vector<SnapPoint>& Points() const { return points_; }

 private:
  void Add(std::int64_t tick, std::uint32_t kind);
  void Normalize();
  // The nearest candidate to the tick within the tolerance, or null.
  const SnapPoint* Closest(std::int64_t tick, std::int64_t tolerance) const;

  std::vector<SnapPoint> points_;
};

}  // namespace rhv::project
