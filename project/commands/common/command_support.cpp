#include "project/commands/common/command_support.h"

#include <limits>
#include <map>

#include "platform/time/tick_math.h"

namespace rhv::project::commands {
namespace {

using ClipCopies = std::vector<std::pair<std::uint64_t, Clip>>;

// Puts each copy where its clip stands, when every copy keeps its clip's place in the order of
// its track: it clears the clips beside it, as they will be (copies of neighbours included).
// Nothing moves in the list then, so the edit costs what it changes, not the length of the
// track. False, with nothing changed, when that does not hold: a copy that passes a clip, a
// clip the track does not hold, one named twice, a neighbour without an id.
bool ReplaceInPlace(Sequence& sequence, ClipCopies& clips) {
  std::map<std::pair<std::uint64_t, std::int32_t>, const Clip*> copies;  // (track, index)
  for (const auto& [trackId, clip] : clips) {
    const Track* track = sequence.FindTrack(trackId);
    const std::int32_t index = track != nullptr ? track->ClipIndexOf(clip.id) : -1;
    if (index < 0 || !copies.emplace(std::pair{trackId, index}, &clip).second) return false;
  }
  for (const auto& [place, copy] : copies) {
    const std::uint64_t trackId = place.first;
    const std::int32_t index = place.second;
    const ClipList& list = *(*sequence.FindTrack(trackId))->clips;
    // The clip at a place once the copies are in.
    const auto at = [&](std::size_t i) -> const Clip& {
      const auto found = copies.find({trackId, static_cast<std::int32_t>(i)});
      return found != copies.end() ? *found->second : *list[i];
    };
    const std::optional<std::int64_t> end = CheckedAdd(copy->timelineStart, copy->timelineDuration);
    if (copy->timelineDuration < 1 || !end) return false;
    const auto i = static_cast<std::size_t>(index);
    if (i > 0) {
      const Clip& before = at(i - 1);
      const std::optional<std::int64_t> beforeEnd =
          CheckedAdd(before.timelineStart, before.timelineDuration);
      if (before.id == 0 || !beforeEnd || *beforeEnd > copy->timelineStart) return false;
    }
    if (i + 1 < list.size()) {
      const Clip& after = at(i + 1);
      if (after.id == 0 || after.timelineStart < *end) return false;
    }
  }
  for (auto& [trackId, clip] : clips) {
    Track& track = *sequence.MutableTrack(trackId);
    const auto index = static_cast<std::size_t>(track.ClipIndexOf(clip.id));
    track.DetachClips()[index] = std::make_shared<Clip>(std::move(clip));
  }
  return true;
}

}  // namespace

EditableClip FindEditableClip(Sequence& sequence, std::uint64_t clipId) {
  const Track* holder = sequence.FindTrackOfClip(clipId);
  if (holder == nullptr || (*holder)->locked) return {};
  Track* track = sequence.MutableTrackOfClip(clipId);
  if (track == nullptr) return {};
  Clip* clip = track->MutableClip(clipId);
  if (clip == nullptr) return {};
  return {track, clip};
}

const Clip* FindUnlockedClip(const Sequence& sequence, std::uint64_t clipId) {
  const Track* track = sequence.FindTrackOfClip(clipId);
  if (track == nullptr || (*track)->locked) return nullptr;
  return track->FindClip(clipId);
}

std::int64_t FrameFloor(std::int64_t tick, crl::Rational rate) {
  if (!crl::IsUsableRate(rate) || crl::FrameDuration(rate) <= 0) return 0;
  return crl::FrameStartTicks(crl::FrameIndexAt(tick, rate), rate);
}

std::optional<std::int64_t> CeilToFrame(std::int64_t tick, crl::Rational rate) {
  if (!crl::IsUsableRate(rate) || crl::FrameDuration(rate) <= 0) return std::nullopt;
  if (FrameFloor(tick, rate) == tick) return tick;
  const std::int64_t next = crl::FrameStartTicks(crl::FrameIndexAt(tick, rate) + 1, rate);
  if (next <= tick || next == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return next;
}

std::int64_t FrameTolerance(crl::Rational rate) {
  if (!crl::IsUsableRate(rate)) return 1;
  const std::int64_t frame = crl::FrameDuration(rate);
  return frame < 1 ? 1 : frame;
}

bool TrackAcceptsClipKind(TrackKind trackKind, ClipKind clipKind) {
  const auto kind = static_cast<std::int32_t>(clipKind);
  if (kind < 0 || kind > static_cast<std::int32_t>(ClipKind::Caption)) return false;
  switch (trackKind) {
    case TrackKind::Audio:
      return clipKind == ClipKind::Audio;
    case TrackKind::Transcript:
      return clipKind == ClipKind::Transcript;
    default:
      return clipKind != ClipKind::Audio && clipKind != ClipKind::Transcript;
  }
}

std::optional<std::int64_t> CheckedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

std::optional<std::int64_t> CheckedSub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
  return difference;
}

void ReissueEffectIds(Project& project, Track& track, std::uint64_t clipId) {
  const Clip* found = track.FindClip(clipId);
  if (found == nullptr || found->effects.empty()) return;
  Clip* clip = track.MutableClip(clipId);
  for (Effect& effect : clip->effects)
    effect.id = project.NextId();
}

command_detail::EditResult WalkClips(Sequence& sequence, const std::vector<std::uint64_t>& ids,
                                     const ClipRule& rule) {
  bool changed = false;
  for (std::uint64_t id : ids) {
    const Clip* clip = FindUnlockedClip(sequence, id);
    if (clip == nullptr) continue;
    changed =
        rule(*clip, [&sequence, id]() -> Clip& { return *FindEditableClip(sequence, id).clip; }) ||
        changed;
  }
  return changed ? command_detail::EditResult::Applied
                 : command_detail::EditResult::NothingToChange;
}

bool ReplaceClips(Sequence& sequence, std::vector<std::pair<std::uint64_t, Clip>> clips) {
  if (ReplaceInPlace(sequence, clips)) return true;
  for (const auto& [trackId, clip] : clips) {
    Track* track = sequence.MutableTrack(trackId);
    if (track == nullptr || !track->RemoveClip(clip.id)) return false;
  }
  for (auto& [trackId, clip] : clips) {
    if (!sequence.MutableTrack(trackId)->InsertClip(std::move(clip))) return false;
  }
  return true;
}

}  // namespace rhv::project::commands
