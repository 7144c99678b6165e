#include <utility>

#include "project/tracks/track.h"
#include "project/tracks/track_ticks.h"

namespace rhv::project {

using track_detail::Int128;
using track_detail::IsAcceptedRate;

namespace {

using crl::ticks::kTickMax;
constexpr std::int64_t kTickMin = crl::ticks::kTickMin;

bool FitsTicks(Int128 value) {
  return value >= kTickMin && value <= kTickMax;
}

}  // namespace

std::uint64_t Track::SplitClipAt(std::int64_t tick, std::uint64_t newId, crl::Rational frameRate) {
  if (!IsAcceptedRate(frameRate)) return 0;
  const std::int32_t index = ClipIndexAt(tick);
  if (index < 0) return 0;
  const std::size_t at = static_cast<std::size_t>(index);
  const Clip uncut = *(*data_->clips)[at];
  if (uncut.timelineStart >= tick) return 0;

  const std::int64_t offset = tick - uncut.timelineStart;
  const std::int64_t end = ClipEnd(uncut);
  const SplitSourceRange ranges = uncut.SplitSourceRanges(offset);

  // The right part keeps the tail of the source; its keyframes move with its content.
  auto right = std::make_shared<Clip>(uncut);
  right->id = newId;
  right->sourceIn = ranges.secondIn;
  right->sourceOut = ranges.secondOut;
  right->timelineStart = tick;
  // Each part stays within its side of the cut, also where no source length fills it exactly.
  if (!right->SetTimelineDurationWithin(end - tick, false, frameRate))
    right->timelineDuration = end - tick;
  right->ShiftAnimation(-offset, uncut.timelineDuration);
  right->InheritFades(uncut, offset, uncut.timelineDuration);

  Clip& left = MutableClipAt(at);
  left.ShiftAnimation(0, uncut.timelineDuration);
  left.sourceIn = ranges.firstIn;
  left.sourceOut = ranges.firstOut;
  if (!left.SetTimelineDurationWithin(offset, true, frameRate)) left.timelineDuration = offset;
  left.InheritFades(uncut, 0, offset);

  ClipList& clips = DetachClips();
  clips.insert(clips.begin() + index + 1, std::move(right));
  RebuildClipIndex();

  // A transition at the old clip's end now belongs to the right part.
  const auto movesToRight = [&](const Transition& t) {
    return t.cutPoint > tick && t.outgoingClipId == uncut.id;
  };
  bool anyMoves = false;
  for (const Transition& t : *data_->transitions)
    anyMoves = anyMoves || movesToRight(t);
  if (anyMoves) {
    for (Transition& t : DetachTransitions()) {
      if (movesToRight(t)) t.outgoingClipId = newId;
    }
  }
  return newId;
}

void Track::InsertTime(std::int64_t tick, std::int64_t length, std::uint64_t newId,
                       crl::Rational frameRate) {
  if (length <= 0 || !IsAcceptedRate(frameRate)) return;
  // Refused whole, before anything moves, when a moved clip or cut would pass the last tick:
  // a saturated start would no longer keep its clip's length.
  for (const ClipHandle& clip : *data_->clips) {
    if (clip->id == 0 || ClipEnd(*clip) <= tick) continue;
    if (!FitsTicks(Int128{clip->timelineStart} + clip->timelineDuration + length)) return;
  }
  for (const Transition& t : *data_->transitions) {
    if (t.cutPoint >= tick && !FitsTicks(Int128{t.cutPoint} + length)) return;
  }

  const std::int32_t covering = ClipIndexAt(tick);
  if (covering >= 0 && (*data_->clips)[static_cast<std::size_t>(covering)]->timelineStart < tick) {
    SplitClipAt(tick, newId, frameRate);
  }
  for (std::size_t i = 0; i < data_->clips->size(); ++i) {
    const Clip& clip = *(*data_->clips)[i];
    if (clip.id != 0 && clip.timelineStart >= tick) MutableClipAt(i).timelineStart += length;
  }
  bool anyCut = false;
  for (const Transition& t : *data_->transitions)
    anyCut = anyCut || t.cutPoint >= tick;
  if (anyCut) {
    for (Transition& t : DetachTransitions()) {
      if (t.cutPoint >= tick) t.cutPoint += length;
    }
  }
}

bool Track::ShiftClipsFrom(std::int64_t tick, std::int64_t offset, std::uint64_t exceptClipId,
                           bool inclusive) {
  if (offset == 0) return true;
  const auto moves = [&](const Clip& clip) {
    if (clip.id == exceptClipId) return false;
    return inclusive ? clip.timelineStart >= tick : clip.timelineStart > tick;
  };
  // Only the clips from the first that starts at the tick on can move: the cost follows the
  // clips that move, not the length of the track.
  const auto first = static_cast<std::size_t>(LowerBoundIndex(tick));
  const ClipList& clips = *data_->clips;
  // Refused whole when a moved clip would leave the tick range, so no clip loses its length.
  for (std::size_t i = first; i < clips.size(); ++i) {
    const Clip& clip = *clips[i];
    if (!moves(clip)) continue;
    const Int128 start = Int128{clip.timelineStart} + offset;
    if (!FitsTicks(start) || !FitsTicks(start + clip.timelineDuration)) return false;
  }
  for (std::size_t i = first; i < data_->clips->size(); ++i) {
    if (moves(*(*data_->clips)[i])) MutableClipAt(i).timelineStart += offset;
  }
  return true;
}

}  // namespace rhv::project
