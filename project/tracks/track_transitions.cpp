#include <algorithm>
#include <vector>

#include "project/records/transition_timing.h"
#include "project/tracks/track.h"
#include "project/tracks/track_ticks.h"

namespace rhv::project {

using track_detail::SaturatingAdd;

namespace {

using crl::ticks::kTickMax;

std::int64_t TransitionEnd(const Transition& transition) {
  return SaturatingAdd(TransitionStart(transition), transition.duration);
}

bool IsKnownAlignment(TransitionAlignment alignment) {
  return alignment == TransitionAlignment::Centered ||
         alignment == TransitionAlignment::StartAtCut || alignment == TransitionAlignment::EndAtCut;
}

// Twice a clip length, pinned to the tick range.
std::int64_t Doubled(std::int64_t length) {
  if (length <= 0) return 0;
  if (length > (std::int64_t{1} << 62) - 1) return kTickMax;
  return length * 2;
}

void SortByStart(TransitionList& transitions) {
  std::stable_sort(transitions.begin(), transitions.end(),
                   [](const Transition& a, const Transition& b) {
                     return TransitionStart(a) < TransitionStart(b);
                   });
}

}  // namespace

const Transition* Track::FindTransition(std::uint64_t transitionId) const {
  for (const Transition& t : *data_->transitions) {
    if (t.id == transitionId) return &t;
  }
  return nullptr;
}

Transition* Track::MutableTransition(std::uint64_t transitionId) {
  if (FindTransition(transitionId) == nullptr) return nullptr;
  for (Transition& t : DetachTransitions()) {
    if (t.id == transitionId) return &t;
  }
  return nullptr;
}

std::pair<std::int32_t, std::int32_t> Track::TransitionRangeBetween(std::int64_t a,
                                                                    std::int64_t b) const {
  const TransitionList& list = *data_->transitions;
  if (a >= b || list.empty()) return {0, 0};
  auto first = std::partition_point(list.begin(), list.end(),
                                    [a](const Transition& t) { return TransitionStart(t) < a; });
  while (first != list.begin() && TransitionEnd(*std::prev(first)) > a)
    --first;
  const auto last = std::partition_point(
      first, list.end(), [b](const Transition& t) { return TransitionStart(t) < b; });
  return {static_cast<std::int32_t>(first - list.begin()),
          static_cast<std::int32_t>(last - list.begin())};
}

const Transition* Track::TransitionAt(std::int64_t tick) const {
  if (tick == kTickMax) return nullptr;
  const auto [first, last] = TransitionRangeBetween(tick, tick + 1);
  for (std::int32_t i = first; i < last; ++i) {
    const Transition& t = (*data_->transitions)[static_cast<std::size_t>(i)];
    if (TransitionStart(t) <= tick && tick < TransitionEnd(t)) return &t;
  }
  return nullptr;
}

std::optional<std::int64_t> Track::TransitionCutPoint(const Transition& transition) const {
  const Clip* outgoing = nullptr;
  const Clip* incoming = nullptr;
  if (transition.outgoingClipId != 0) {
    const std::int32_t i = ClipIndexOf(transition.outgoingClipId);
    if (i < 0) return std::nullopt;
    outgoing = (*data_->clips)[static_cast<std::size_t>(i)].get();
  }
  if (transition.incomingClipId != 0) {
    const std::int32_t i = ClipIndexOf(transition.incomingClipId);
    if (i < 0) return std::nullopt;
    incoming = (*data_->clips)[static_cast<std::size_t>(i)].get();
  }
  if (outgoing != nullptr && incoming != nullptr) {
    if (ClipEnd(*outgoing) != incoming->timelineStart) return std::nullopt;
    return incoming->timelineStart;
  }
  if (outgoing != nullptr) return ClipEnd(*outgoing);
  if (incoming != nullptr) return incoming->timelineStart;
  return std::nullopt;
}

bool Track::PlaceTransition(Transition transition) {
  const std::int64_t cut = transition.cutPoint;
  const std::int64_t duration = transition.duration;
  if (duration <= 0 || !IsKnownAlignment(transition.alignment)) return false;
  switch (data_->kind) {
    case TrackKind::Audio:
      if (!IsAudioCrossfadeTransition(transition.type)) return false;
      break;
    case TrackKind::Video:
      if (IsAudioCrossfadeTransition(transition.type)) return false;
      break;
    default:
      return false;
  }
  const ClipList& clips = *data_->clips;
  if (clips.empty()) return false;

  const std::size_t next = static_cast<std::size_t>(LowerBoundIndex(cut));
  const Clip* incoming =
      next < clips.size() && clips[next]->timelineStart == cut ? clips[next].get() : nullptr;
  const Clip* outgoing =
      next > 0 && ClipEnd(*clips[next - 1]) == cut ? clips[next - 1].get() : nullptr;
  if (outgoing == nullptr && incoming == nullptr) return false;

  std::int64_t before = duration / 2;
  std::int64_t after = duration / 2;
  if (transition.alignment == TransitionAlignment::StartAtCut) {
    before = 0;
    after = duration;
  } else if (transition.alignment == TransitionAlignment::EndAtCut) {
    before = duration;
    after = 0;
  }
  if (outgoing != nullptr && outgoing->timelineDuration < before) return false;
  if (incoming != nullptr && incoming->timelineDuration < after) return false;
  for (const Transition& t : *data_->transitions) {
    if (t.cutPoint == cut) return false;
  }

  transition.outgoingClipId = outgoing != nullptr ? outgoing->id : 0;
  transition.incomingClipId = incoming != nullptr ? incoming->id : 0;
  TransitionList& list = DetachTransitions();
  list.push_back(std::move(transition));
  SortByStart(list);
  return true;
}

bool Track::RemoveTransition(std::uint64_t transitionId) {
  if (FindTransition(transitionId) == nullptr) return false;
  TransitionList& list = DetachTransitions();
  const auto it = std::find_if(list.begin(), list.end(), [transitionId](const Transition& t) {
    return t.id == transitionId;
  });
  list.erase(it);
  return true;
}

void Track::ClampTransitionDuration(Transition& transition) const {
  const auto durationOf = [this](std::uint64_t clipId) -> std::optional<std::int64_t> {
    if (clipId == 0) return std::nullopt;
    const std::int32_t i = ClipIndexOf(clipId);
    if (i < 0) return std::nullopt;
    return (*data_->clips)[static_cast<std::size_t>(i)]->timelineDuration;
  };
  const std::optional<std::int64_t> outgoing = durationOf(transition.outgoingClipId);
  const std::optional<std::int64_t> incoming = durationOf(transition.incomingClipId);

  std::optional<std::int64_t> limit;
  switch (transition.alignment) {
    case TransitionAlignment::StartAtCut:
      limit = incoming;
      break;
    case TransitionAlignment::EndAtCut:
      limit = outgoing;
      break;
    case TransitionAlignment::Centered:
      if (outgoing && incoming) {
        limit = Doubled(std::min(*outgoing, *incoming));
      } else if (outgoing || incoming) {
        limit = Doubled(outgoing ? *outgoing : *incoming);
      }
      break;
    default:
      transition.duration = 0;
      return;
  }
  if (!limit) return;
  if (*limit <= 0) {
    transition.duration = 0;
  } else if (*limit < transition.duration) {
    transition.duration = *limit;
  }
}

void Track::RepairTransitions() {
  const TransitionList& list = *data_->transitions;
  // Repaired on a copy of the cut and length only; the list is replaced just when something
  // changed, so an edit elsewhere on the sequence does not copy this track.
  struct Repaired {
    std::size_t from;
    Transition shape;  // alignment, cut and duration after repair
  };
  std::vector<Repaired> kept;
  kept.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::optional<std::int64_t> cut = TransitionCutPoint(list[i]);
    if (!cut) continue;
    Transition shape;
    shape.alignment = list[i].alignment;
    shape.outgoingClipId = list[i].outgoingClipId;
    shape.incomingClipId = list[i].incomingClipId;
    shape.cutPoint = *cut;
    shape.duration = list[i].duration;
    ClampTransitionDuration(shape);
    if (shape.duration > 0) kept.push_back({i, std::move(shape)});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Repaired& a, const Repaired& b) {
    return TransitionStart(a.shape) < TransitionStart(b.shape);
  });

  bool unchanged = kept.size() == list.size();
  for (std::size_t i = 0; unchanged && i < kept.size(); ++i) {
    const Transition& before = list[kept[i].from];
    unchanged = kept[i].from == i && before.cutPoint == kept[i].shape.cutPoint &&
                before.duration == kept[i].shape.duration;
  }
  if (unchanged) return;

  auto repaired = std::make_shared<TransitionList>();
  repaired->reserve(kept.size());
  for (const Repaired& r : kept) {
    Transition t = list[r.from];
    t.cutPoint = r.shape.cutPoint;
    t.duration = r.shape.duration;
    repaired->push_back(std::move(t));
  }
  Detach().transitions = std::move(repaired);
}

}  // namespace rhv::project
