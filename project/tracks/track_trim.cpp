#include <memory>
#include <utility>

#include "project/tracks/track.h"
#include "project/tracks/track_ticks.h"

namespace rhv::project {

using track_detail::Int128;
using track_detail::IsAcceptedRate;
using track_detail::SaturatingAdd;
using track_detail::SmallestClipLength;

bool Track::TrimClipStart(std::uint64_t clipId, std::int64_t newStart, crl::Rational frameRate) {
  const std::int32_t index = ClipIndexOf(clipId);
  if (index < 0 || !IsAcceptedRate(frameRate)) return false;
  const std::size_t at = static_cast<std::size_t>(index);
  const Clip& clip = *(*data_->clips)[at];
  const std::int64_t end = ClipEnd(clip);
  const std::int64_t smallest = SmallestClipLength(clip, frameRate);
  if (newStart < 0 || Int128{newStart} > Int128{end} - smallest) return false;
  if (at > 0 && ClipEnd(*(*data_->clips)[at - 1]) > newStart) return false;

  // Moves the head, not the tail: the clip's last frame stays where it was.
  Clip trimmed = clip;
  if (!trimmed.SetTimelineDuration(end - newStart, false, frameRate)) return false;
  trimmed.timelineStart = end - trimmed.timelineDuration;
  // A length no source gives exactly may come out longer than asked: the head must still clear
  // the clip before.
  if (trimmed.timelineStart < 0) return false;
  if (at > 0 && ClipEnd(*(*data_->clips)[at - 1]) > trimmed.timelineStart) return false;
  const std::int64_t later = trimmed.timelineStart - clip.timelineStart;
  trimmed.ShiftAnimation(-later);
  if (later > 0) {
    // The cut-away head takes its part of the fade-in ramp with it.
    trimmed.fadeInOffset = SaturatingAdd(trimmed.fadeInOffset, later);
    if (trimmed.fadeIn <= 0 || trimmed.fadeInOffset >= trimmed.fadeIn) {
      trimmed.fadeIn = 0;
      trimmed.fadeInOffset = 0;
    }
  }
  trimmed.ClampFades();
  DetachClips()[at] = std::make_shared<Clip>(std::move(trimmed));
  return true;
}

bool Track::TrimClipEnd(std::uint64_t clipId, std::int64_t newEnd, crl::Rational frameRate) {
  const std::int32_t index = ClipIndexOf(clipId);
  if (index < 0 || !IsAcceptedRate(frameRate)) return false;
  const std::size_t at = static_cast<std::size_t>(index);
  const ClipList& clips = *data_->clips;
  const Clip& clip = *clips[at];
  const std::int64_t smallest = SmallestClipLength(clip, frameRate);
  if (Int128{newEnd} < Int128{clip.timelineStart} + smallest) return false;
  if (at + 1 < clips.size() && clips[at + 1]->timelineStart < newEnd) return false;
  const Int128 wanted = Int128{newEnd} - clip.timelineStart;
  if (wanted > crl::ticks::kTickMax) return false;

  // Moves the tail, not the head: the clip keeps its first frame and its start.
  Clip trimmed = clip;
  if (!trimmed.SetTimelineDuration(static_cast<std::int64_t>(wanted), true, frameRate)) {
    return false;
  }
  // A length no source gives exactly may come out longer than asked: the tail must still clear
  // the clip after.
  if (at + 1 < clips.size() && clips[at + 1]->timelineStart < ClipEnd(trimmed)) return false;
  const std::int64_t shorter = clip.timelineDuration - trimmed.timelineDuration;
  if (shorter > 0 && trimmed.fadeOutBeyond > 0) {
    // The ramp keeps its place in time; the cut-away tail carries its end.
    trimmed.fadeOutBeyond = SaturatingAdd(trimmed.fadeOutBeyond, shorter);
    if (trimmed.fadeOut <= 0 || trimmed.fadeOutBeyond >= trimmed.fadeOut) {
      trimmed.fadeOut = 0;
      trimmed.fadeOutBeyond = 0;
    }
  }
  trimmed.ClampFades();
  DetachClips()[at] = std::make_shared<Clip>(std::move(trimmed));
  return true;
}

}  // namespace rhv::project
