#include "project/commands/transitions/transition_fit.h"

#include <algorithm>

#include "platform/time/saturating_ticks.h"

namespace rhv::project::commands {
namespace {

// A limit with the reason behind it.
struct Bound {
  std::int64_t value = kNoLimit;
  TransitionRefusal reason = TransitionRefusal::None;
};

bool Below(std::int64_t a, std::int64_t b) {
  if (a == kNoLimit) return false;
  return b == kNoLimit || a < b;
}

// The smaller of the two; on a tie, the first.
Bound Smaller(const Bound& first, const Bound& second) {
  return Below(second.value, first.value) ? second : first;
}

Bound Twice(const Bound& bound) {
  if (bound.value == kNoLimit || bound.value >= (std::int64_t{1} << 62)) {
    return {kNoLimit, bound.reason};
  }
  return {bound.value * 2, bound.reason};
}

Bound LengthOf(const Clip* clip, TransitionRefusal reason) {
  if (clip == nullptr) return {};
  return {std::max<std::int64_t>(clip->timelineDuration, 0), reason};
}

Bound HandleOf(const Project& project, const Clip* clip, bool head, TransitionRefusal reason) {
  if (clip == nullptr) return {};
  const std::int64_t room = TransitionHandleRoom(project, *clip, head);
  if (room == kNoLimit) return {};
  return {std::max<std::int64_t>(room, 0), reason};
}

}  // namespace

std::int64_t TransitionHandleRoom(const Project& project, const Clip& clip, bool head) {
  switch (clip.kind) {
    case ClipKind::Title:
    case ClipKind::Adjustment:
    case ClipKind::Transcript:
    case ClipKind::Graphic:
    case ClipKind::Blank:
    case ClipKind::Backdrop:
    case ClipKind::Particle:
    case ClipKind::Caption:
      return kNoLimit;
    case ClipKind::Video: {
      const MediaItem* media = project.FindMedia(clip.sourceId);
      if (media != nullptr && media->stillImage) return kNoLimit;
      break;
    }
    case ClipKind::Nested: {
      const Sequence* nested = project.FindSequence(clip.sourceId);
      if (nested == nullptr || nested->Duration() <= 0) return 0;
      break;
    }
    default:
      break;
  }
  const std::int64_t length = project.ClipSourceDuration(clip);
  const std::int64_t room = head ? clip.HeadHandle(length) : clip.TailHandle(length);
  return room == kNoHandle ? kNoLimit : room;
}

TransitionPlacement CheckTransitionPlacement(const Project& project, const Sequence&,
                                             const Track& track, std::int64_t cut,
                                             TransitionType type, std::int64_t duration,
                                             TransitionAlignment alignment,
                                             std::uint64_t ignoredTransitionId) {
  TransitionPlacement placement;
  const auto refuse = [&placement](TransitionRefusal refusal) {
    placement.refusal = refusal;
    return placement;
  };
  if (duration < 1) return refuse(TransitionRefusal::InvalidDuration);
  if (track->locked) return refuse(TransitionRefusal::LockedTrack);
  if ((track->kind == TrackKind::Audio) != IsAudioCrossfadeTransition(type)) {
    return refuse(TransitionRefusal::WrongTrackDomain);
  }
  const Clip* outgoing = nullptr;
  const Clip* incoming = nullptr;
  for (const ClipHandle& clip : *track->clips) {
    if (clip->timelineStart == cut) incoming = clip.get();
    // Compared in 128 bits: a clip at the very end of the tick range has no end to add up to.
    if (crl::ticks::Int128{clip->timelineStart} + clip->timelineDuration == cut) {
      outgoing = clip.get();
    }
  }
  if (outgoing == nullptr && incoming == nullptr) return refuse(TransitionRefusal::NoEditPoint);
  for (const Transition& t : *track->transitions) {
    if (t.cutPoint == cut && t.id != ignoredTransitionId) {
      return refuse(TransitionRefusal::OccupiedEditPoint);
    }
  }
  const Bound outLength = LengthOf(outgoing, TransitionRefusal::OutgoingClipTooShort);
  const Bound inLength = LengthOf(incoming, TransitionRefusal::IncomingClipTooShort);
  const Bound inHead =
      HandleOf(project, incoming, true, TransitionRefusal::IncomingHandleExhausted);
  const Bound outTail =
      HandleOf(project, outgoing, false, TransitionRefusal::OutgoingHandleExhausted);
  // On a tie the handle names the limit: it is what a longer source would free.
  const Bound before = Smaller(inHead, outLength);
  const Bound after = Smaller(outTail, inLength);

  Bound handle;
  Bound length;
  switch (alignment) {
    case TransitionAlignment::Centered:
      handle = Smaller(Twice(before), Twice(after));
      length = Smaller(Twice(outLength), Twice(inLength));
      break;
    case TransitionAlignment::StartAtCut:
      handle = after;
      length = inLength;
      break;
    case TransitionAlignment::EndAtCut:
      handle = before;
      length = outLength;
      break;
    default:
      break;
  }
  placement.handleLimit = handle.value;
  placement.lengthLimit = length.value;
  placement.refusal = handle.value == kNoLimit ? TransitionRefusal::None : handle.reason;
  placement.fits = length.value == kNoLimit || length.value >= duration;
  if (!placement.fits) {
    placement.refusal = length.reason;
    return placement;
  }
  placement.exceedsHandles = handle.value != kNoLimit && handle.value < duration;
  return placement;
}

std::string_view TransitionRefusalCode(TransitionRefusal refusal) {
  switch (refusal) {
    case TransitionRefusal::InvalidDuration:
      return "invalid_transition_duration";
    case TransitionRefusal::LockedTrack:
      return "locked_track";
    case TransitionRefusal::WrongTrackDomain:
      return "wrong_track_domain";
    case TransitionRefusal::NoEditPoint:
      return "no_edit_point";
    case TransitionRefusal::OccupiedEditPoint:
      return "occupied_edit_point";
    case TransitionRefusal::OutgoingClipTooShort:
      return "outgoing_clip_too_short";
    case TransitionRefusal::IncomingClipTooShort:
      return "incoming_clip_too_short";
    case TransitionRefusal::OutgoingHandleExhausted:
      return "outgoing_handle_exhausted";
    case TransitionRefusal::IncomingHandleExhausted:
      return "incoming_handle_exhausted";
    default:
      return "transition_fit_rejected";
  }
}

std::u16string_view TransitionRefusalText(TransitionRefusal refusal) {
  switch (refusal) {
    case TransitionRefusal::None:
      return u"";
    case TransitionRefusal::InvalidDuration:
      return u"Transition duration must be greater than zero";
    case TransitionRefusal::LockedTrack:
      return u"The track is locked";
    case TransitionRefusal::WrongTrackDomain:
      return u"This transition belongs on a different track type";
    case TransitionRefusal::NoEditPoint:
      return u"There is no edit point here";
    case TransitionRefusal::OccupiedEditPoint:
      return u"This edit point already has a transition";
    case TransitionRefusal::OutgoingClipTooShort:
      return u"The outgoing clip is too short before the edit point";
    case TransitionRefusal::IncomingClipTooShort:
      return u"The incoming clip is too short after the edit point";
    case TransitionRefusal::OutgoingHandleExhausted:
      return u"The outgoing clip has no more source after its Out point";
    case TransitionRefusal::IncomingHandleExhausted:
      return u"The incoming clip has no more source before its In point";
    default:
      return u"The transition does not fit at this edit point";
  }
}

}  // namespace rhv::project::commands
