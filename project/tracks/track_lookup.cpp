#include <algorithm>
#include <cstdlib>

#include "project/tracks/track.h"
#include "project/tracks/track_ticks.h"

namespace rhv::project {

using track_detail::Int128;

namespace {

std::int32_t Position(const ClipList& clips, ClipList::const_iterator it) {
  return static_cast<std::int32_t>(it - clips.begin());
}

// The first clip whose start is after the tick.
ClipList::const_iterator FirstStartingAfter(const ClipList& clips, std::int64_t tick) {
  return std::partition_point(clips.begin(), clips.end(),
                              [tick](const ClipHandle& c) { return c->timelineStart <= tick; });
}

// The first clip whose start is at or after the tick.
ClipList::const_iterator FirstStartingFrom(const ClipList& clips, std::int64_t tick) {
  return std::partition_point(clips.begin(), clips.end(),
                              [tick](const ClipHandle& c) { return c->timelineStart < tick; });
}

// The first clip whose end is after the tick; ends are ordered like starts on a valid track.
ClipList::const_iterator FirstEndingAfter(const ClipList& clips, Int128 tick) {
  return std::partition_point(clips.begin(), clips.end(),
                              [tick](const ClipHandle& c) { return ClipEnd(*c) <= tick; });
}

Int128 Distance(std::int64_t a, std::int64_t b) {
  const Int128 d = Int128{a} - b;
  return d < 0 ? -d : d;
}

}  // namespace

const Clip* Track::FindClip(std::uint64_t clipId) const {
  const ClipList& clips = *data_->clips;
  const ClipIndexMap& index = *data_->clipIndex;
  const auto entry = index.find(clipId);
  if (entry != index.end()) {
    const std::size_t at = static_cast<std::size_t>(entry->second);
    if (entry->second >= 0 && at < clips.size() && clips[at]->id == clipId) return clips[at].get();
  } else if (index.size() == clips.size()) {
    // An index with one entry per clip that does not know the id: no clip has it.
    return nullptr;
  }
  // The index is out of step with the list (changed through DetachClips and not rebuilt yet).
  for (const ClipHandle& clip : clips) {
    if (clip->id == clipId) return clip.get();
  }
  return nullptr;
}

Clip* Track::MutableClip(std::uint64_t clipId) {
  const std::int32_t index = ClipIndexOf(clipId);
  if (index < 0) return nullptr;
  return &MutableClipAt(static_cast<std::size_t>(index));
}

std::int32_t Track::ClipIndexOf(std::uint64_t clipId) const {
  const auto it = data_->clipIndex->find(clipId);
  if (it == data_->clipIndex->end()) return -1;
  // An index that fell out of step with the list never hands out a position past its end.
  if (it->second < 0 || static_cast<std::size_t>(it->second) >= data_->clips->size()) return -1;
  return it->second;
}

std::int32_t Track::ClipIndexAt(std::int64_t tick) const {
  const ClipList& clips = *data_->clips;
  const auto after = FirstStartingAfter(clips, tick);
  if (after == clips.begin()) return -1;
  const auto covering = std::prev(after);
  if ((*covering)->timelineStart <= tick && tick < ClipEnd(**covering)) {
    return Position(clips, covering);
  }
  return -1;
}

const Clip* Track::ClipAtTime(std::int64_t tick) const {
  const std::int32_t index = ClipIndexAt(tick);
  return index < 0 ? nullptr : (*data_->clips)[static_cast<std::size_t>(index)].get();
}

Clip* Track::MutableClipAtTime(std::int64_t tick) {
  const std::int32_t index = ClipIndexAt(tick);
  return index < 0 ? nullptr : &MutableClipAt(static_cast<std::size_t>(index));
}

std::int32_t Track::LowerBoundIndex(std::int64_t tick) const {
  const ClipList& clips = *data_->clips;
  return Position(clips, FirstStartingFrom(clips, tick));
}

std::pair<std::int32_t, std::int32_t> Track::ClipRangeBetween(std::int64_t a,
                                                              std::int64_t b) const {
  const ClipList& clips = *data_->clips;
  if (a >= b || clips.empty()) return {0, 0};
  const auto first = FirstEndingAfter(clips, a);
  const auto last = std::partition_point(first, clips.end(),
                                         [b](const ClipHandle& c) { return c->timelineStart < b; });
  return {Position(clips, first), Position(clips, last)};
}

ClipList Track::ClipsRelativeTo(std::int64_t tick, bool after) const {
  ClipList result;
  for (const ClipHandle& clip : *data_->clips) {
    if (after ? ClipEnd(*clip) > tick : clip->timelineStart <= tick) result.push_back(clip);
  }
  return result;
}

std::optional<TickInterval> Track::GapAt(std::int64_t tick) const {
  const ClipList& clips = *data_->clips;
  if (tick < 0 || ClipIndexAt(tick) >= 0) return std::nullopt;
  const auto next = FirstStartingFrom(clips, tick);
  if (next == clips.end()) return std::nullopt;
  const std::int64_t gapStart = next == clips.begin() ? 0 : ClipEnd(**std::prev(next));
  const std::int64_t gapEnd = (*next)->timelineStart;
  if (tick < gapEnd && gapStart < gapEnd) return TickInterval{gapStart, gapEnd};
  return std::nullopt;
}

std::optional<std::int64_t> Track::AdjacentEditPoint(std::int64_t tick, bool forward) const {
  const ClipList& clips = *data_->clips;
  if (clips.empty()) return std::nullopt;
  if (forward) {
    const auto next = FirstStartingAfter(clips, tick);
    std::optional<std::int64_t> candidate;
    if (next != clips.end()) candidate = (*next)->timelineStart;
    if (next != clips.begin()) {
      const std::int64_t end = ClipEnd(**std::prev(next));
      if (end > tick && (!candidate || end < *candidate)) candidate = end;
    }
    return candidate;
  }
  const auto next = FirstStartingFrom(clips, tick);
  if (next == clips.begin()) return std::nullopt;
  const Clip& previous = **std::prev(next);
  const std::int64_t end = ClipEnd(previous);
  const std::int64_t candidate = end < tick ? end : previous.timelineStart;
  if (candidate < tick) return candidate;
  return std::nullopt;
}

std::optional<ClipEdge> Track::NearestClipEdge(std::int64_t tick, std::int64_t tolerance) const {
  const ClipList& clips = *data_->clips;
  if (clips.empty()) return std::nullopt;
  tolerance = std::max<std::int64_t>(tolerance, 0);

  // The window is formed in 128 bits: a tolerance near the tick range would wrap round.
  auto first = FirstEndingAfter(clips, Int128{tick} - tolerance);
  if (first != clips.begin()) --first;
  const Int128 windowEnd = Int128{tick} + tolerance + 1;
  auto last = std::partition_point(clips.begin(), clips.end(), [windowEnd](const ClipHandle& c) {
    return c->timelineStart < windowEnd;
  });
  if (last != clips.end()) ++last;  // one clip after the last that starts inside the window
  if (last < first) last = first;

  Int128 best = Int128{tolerance} + 1;
  std::optional<ClipEdge> result;
  const auto consider = [&](std::int64_t edge) {
    const Int128 distance = Distance(tick, edge);
    if (distance > tolerance || distance >= best) return;
    best = distance;
    ClipEdge found{edge, 0, 0};
    for (auto it = first; it != last; ++it) {
      if (ClipEnd(**it) == edge) found.endingClipId = (*it)->id;
      if ((*it)->timelineStart == edge) found.startingClipId = (*it)->id;
    }
    result = found;
  };
  for (auto it = first; it != last; ++it) {
    consider((*it)->timelineStart);
    consider(ClipEnd(**it));
  }
  return result;
}

bool Track::IsRangeFree(std::int64_t start, std::int64_t length, std::uint64_t exceptClipId) const {
  if (length < 1) return false;
  const Int128 end = Int128{start} + length;
  for (const ClipHandle& clip : *data_->clips) {
    if (clip->id == exceptClipId) continue;
    if (clip->timelineStart >= end) break;
    if (ClipEnd(*clip) > start) return false;
  }
  return true;
}

}  // namespace rhv::project
