#include "project/commands/timeline/snap_points.h"

#include <algorithm>
#include <set>

#include "platform/time/saturating_ticks.h"

namespace rhv::project {
namespace {

// The distance between two ticks, never overflowing.
std::uint64_t SnapDistance(std::int64_t a, std::int64_t b) {
  return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
               : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

}  // namespace

SnapPointList SnapPointList::Build(const Sequence& sequence, std::uint32_t kinds,
                                   const std::vector<std::uint64_t>& excluded) {
  SnapPointList list;
  if (kinds & kSnapSequenceStart) list.Add(0, kSnapSequenceStart);
  if (kinds & kSnapPlayhead) list.Add(sequence->playhead, kSnapPlayhead);
  if (kinds & kSnapMarker) {
    for (const Marker& marker : *sequence->markers) {
      list.Add(marker.time, kSnapMarker);
      if (marker.duration > 0)
        list.Add(crl::ticks::SaturatingAdd(marker.time, marker.duration), kSnapMarker);
    }
  }
  if ((kinds & kSnapPreviewRange) && sequence->workAreaIn < sequence->workAreaOut) {
    list.Add(sequence->workAreaIn, kSnapPreviewRange);
    list.Add(sequence->workAreaOut, kSnapPreviewRange);
  }
  if (kinds & kSnapClipEdge) {
    const std::set<std::uint64_t> left(excluded.begin(), excluded.end());
    for (const Track* track : sequence.Tracks()) {
      for (const ClipHandle& clip : *(*track)->clips) {
        if (left.contains(clip->id)) continue;
        list.Add(clip->timelineStart, kSnapClipEdge);
        list.Add(crl::ticks::SaturatingAdd(clip->timelineStart, clip->timelineDuration),
                 kSnapClipEdge);
      }
    }
  }
  list.Normalize();
  return list;
}

void SnapPointList::AddTimes(std::span<const std::int64_t> ticks, std::uint32_t kind) {
  if (ticks.empty() || kind == 0) return;
  for (const std::int64_t tick : ticks)
    Add(tick, kind);
  Normalize();
}

void SnapPointList::Add(std::int64_t tick, std::uint32_t kind) {
  if (tick >= 0) points_.push_back({tick, kind});
}

void SnapPointList::Normalize() {
  std::sort(points_.begin(), points_.end(),
            [](const SnapPoint& a, const SnapPoint& b) { return a.tick < b.tick; });
  std::vector<SnapPoint> merged;
  merged.reserve(points_.size());
  for (const SnapPoint& point : points_) {
    if (!merged.empty() && merged.back().tick == point.tick) {
      merged.back().kinds |= point.kinds;
    } else {
      merged.push_back(point);
    }
  }
  points_ = std::move(merged);
}

const SnapPoint* SnapPointList::Closest(std::int64_t tick, std::int64_t tolerance) const {
  if (points_.empty() || tolerance <= 0) return nullptr;
  const auto limit = static_cast<std::uint64_t>(tolerance);
  const auto next = std::lower_bound(points_.begin(), points_.end(), tick,
                                     [](const SnapPoint& p, std::int64_t t) { return p.tick < t; });
  const SnapPoint* best = nullptr;
  std::uint64_t bestDistance = 0;
  if (next != points_.end() && SnapDistance(next->tick, tick) <= limit) {
    best = &*next;
    bestDistance = SnapDistance(next->tick, tick);
  }
  if (next != points_.begin()) {
    const SnapPoint& previous = *(next - 1);
    const std::uint64_t distance = SnapDistance(tick, previous.tick);
    if (distance <= limit && (best == nullptr || distance <= bestDistance)) best = &previous;
  }
  return best;
}

SnapResult SnapPointList::Nearest(std::int64_t tick, std::int64_t tolerance) const {
  const SnapPoint* point = Closest(tick, tolerance);
  if (point == nullptr) return {tick, 0, false, {}};
  return {point->tick, crl::ticks::SaturatingSub(point->tick, tick), true, *point};
}

SnapResult SnapPointList::NearestForOffsets(std::span<const std::int64_t> offsets,
                                            std::int64_t base, std::int64_t tolerance) const {
  SnapResult result{base, 0, false, {}};
  if (points_.empty() || offsets.empty() || tolerance <= 0) return result;
  std::uint64_t bestDistance = 0;
  for (const std::int64_t offset : offsets) {
    const std::int64_t edge = crl::ticks::SaturatingAdd(base, offset);
    const SnapPoint* point = Closest(edge, tolerance);
    if (point == nullptr) continue;
    const std::uint64_t distance = SnapDistance(point->tick, edge);
    if (result.found && distance >= bestDistance) continue;
    bestDistance = distance;
    const std::int64_t delta = crl::ticks::SaturatingSub(point->tick, edge);
    result = {crl::ticks::SaturatingAdd(base, delta), delta, true, *point};
  }
  return result;
}

}  // namespace rhv::project
