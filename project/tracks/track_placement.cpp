#include <algorithm>
#include <utility>

#include "project/tracks/track.h"
#include "project/tracks/track_ticks.h"

namespace rhv::project {

using track_detail::Int128;
using track_detail::IsAcceptedRate;
using track_detail::SaturatingSub;

namespace {

// A clip whose end would pass the last tick cannot be ordered against the others.
bool HasPlaceableLength(const Clip& clip) {
  return clip.timelineDuration >= 1 &&
         Int128{clip.timelineStart} + clip.timelineDuration <= crl::ticks::kTickMax;
}

bool StartsEarlier(const ClipHandle& a, const ClipHandle& b) {
  return a->timelineStart < b->timelineStart;
}

// The part of a cut clip on one side of the cut. Keyframes stay where they were; where no source
// length gives the part's length exactly the piece keeps the frames that fit within it, and
// the duration is set directly when not even one does.
// pieceStart and pieceEnd are clip-local; start is where the piece lies on the timeline.
ClipHandle CutPiece(const Clip& uncut, std::int64_t pieceStart, std::int64_t pieceEnd,
                    std::int64_t start, std::uint64_t id, crl::Rational rate) {
  const bool left = pieceStart == 0;
  const SplitSourceRange ranges = uncut.SplitSourceRanges(left ? pieceEnd : pieceStart);
  auto piece = std::make_shared<Clip>(uncut);
  piece->id = id;
  piece->sourceIn = left ? ranges.firstIn : ranges.secondIn;
  piece->sourceOut = left ? ranges.firstOut : ranges.secondOut;
  piece->timelineStart = start;
  const std::int64_t length = pieceEnd - pieceStart;
  if (!piece->SetTimelineDurationWithin(length, left, rate)) piece->timelineDuration = length;
  piece->InheritFades(uncut, pieceStart, pieceEnd);
  return piece;
}

}  // namespace

bool Track::InsertClip(Clip clip) {
  if (!HasPlaceableLength(clip)) return false;
  const std::int64_t start = clip.timelineStart;
  const std::int64_t end = ClipEnd(clip);
  for (const ClipHandle& existing : *data_->clips) {
    if (existing->id == 0) continue;
    if (existing->timelineStart >= end) break;
    if (ClipEnd(*existing) > start) return false;
  }
  ClipList& clips = DetachClips();
  const auto at = std::partition_point(clips.begin(), clips.end(), [start](const ClipHandle& c) {
    return c->timelineStart < start;
  });
  clips.insert(at, std::make_shared<Clip>(std::move(clip)));
  RebuildClipIndex();
  return true;
}

bool Track::InsertClips(std::vector<Clip> incoming) {
  if (incoming.empty()) return true;
  ClipList added;
  added.reserve(incoming.size());
  for (Clip& clip : incoming)
    added.push_back(std::make_shared<Clip>(std::move(clip)));
  std::stable_sort(added.begin(), added.end(), StartsEarlier);

  const ClipList& existing = *data_->clips;
  auto merged = std::make_shared<ClipList>();
  merged->reserve(existing.size() + added.size());
  // On equal starts the existing clip comes first: merge takes from the first range then.
  std::merge(existing.begin(), existing.end(), added.begin(), added.end(),
             std::back_inserter(*merged), StartsEarlier);

  for (std::size_t i = 0; i < merged->size(); ++i) {
    const Clip& clip = *(*merged)[i];
    if (!HasPlaceableLength(clip)) return false;
    if (i > 0 && clip.timelineStart < ClipEnd(*(*merged)[i - 1])) return false;
  }
  Detach().clips = std::move(merged);
  RebuildClipIndex();
  return true;
}

bool Track::PlaceClipOverwriting(Clip clip, std::uint64_t newId, crl::Rational frameRate) {
  if (!HasPlaceableLength(clip) || !IsAcceptedRate(frameRate)) return false;
  const std::int64_t s = clip.timelineStart;
  const std::int64_t e = ClipEnd(clip);

  auto placed = std::make_shared<ClipList>();
  for (const ClipHandle& existing : *data_->clips) {
    const std::int64_t f = existing->timelineStart;
    const std::int64_t g = ClipEnd(*existing);
    if (!(f < e && g > s)) {
      placed->push_back(existing);
      continue;
    }
    // The cut offsets saturate: a clip from a file may start before the timeline does.
    const std::int64_t full = existing->timelineDuration;
    const bool hasLeft = f < s;
    if (hasLeft) {
      placed->push_back(CutPiece(*existing, 0, SaturatingSub(s, f), f, existing->id, frameRate));
    }
    if (e < g) {
      const std::uint64_t rightId = hasLeft ? newId : existing->id;
      placed->push_back(CutPiece(*existing, SaturatingSub(e, f), full, e, rightId, frameRate));
    }
  }
  placed->push_back(std::make_shared<Clip>(std::move(clip)));
  std::stable_sort(placed->begin(), placed->end(), StartsEarlier);
  Detach().clips = std::move(placed);
  RebuildClipIndex();
  return true;
}

bool Track::RemoveClip(std::uint64_t clipId) {
  const std::int32_t index = ClipIndexOf(clipId);
  if (index < 0) return false;
  ClipList& clips = DetachClips();
  clips.erase(clips.begin() + index);
  RebuildClipIndex();
  return true;
}

std::size_t Track::RemoveClipsOfSource(std::uint64_t sourceId) {
  const auto ofSource = [sourceId](const ClipHandle& clip) {
    const bool sourced = clip->kind == ClipKind::Video || clip->kind == ClipKind::Audio ||
                         clip->kind == ClipKind::Nested;
    return sourced && clip->sourceId == sourceId;
  };
  const ClipList& clips = *data_->clips;
  const std::size_t count =
      static_cast<std::size_t>(std::count_if(clips.begin(), clips.end(), ofSource));
  if (count == 0) return 0;
  auto kept = std::make_shared<ClipList>();
  kept->reserve(clips.size() - count);
  std::copy_if(clips.begin(), clips.end(), std::back_inserter(*kept),
               [&](const ClipHandle& clip) { return !ofSource(clip); });
  Detach().clips = std::move(kept);
  RebuildClipIndex();
  RepairTransitions();
  return count;
}

}  // namespace rhv::project
