#include "project/commands/common/command_support.h"

#include <limits>

#include "platform/time/tick_math.h"

namespace rhv::project::commands {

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

bool ClipCanShowCaptions(const Clip& clip) {
  switch (clip.kind) {
    case ClipKind::Audio:
    case ClipKind::Adjustment:
    case ClipKind::Transcript:
    case ClipKind::Caption:
      return false;
    default:
      return true;
  }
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
