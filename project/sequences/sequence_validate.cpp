#include <unordered_set>

#include "project/sequences/sequence.h"

namespace rhv::project {
namespace {

constexpr std::int32_t kLastClipKind = 11;

bool IsAudioEffect(EffectType type) {
  switch (static_cast<std::int32_t>(type)) {
    case 42:  // gain
    case 43:  // highPass
    case 44:  // lowPass
    case 45:  // compressor
    case 71:  // denoise
      return true;
    default:
      return false;
  }
}

bool IsAudioCrossfade(std::int32_t type) {
  return type == kConstantPowerTransition || type == kConstantGainTransition;
}

// Audio clips live on audio tracks, transcript clips on transcript tracks, every other kind on
// video tracks; a track kind outside the known ones counts as video.
bool ClipFitsTrack(ClipKind clip, TrackKind track) {
  switch (track) {
    case TrackKind::Audio:
      return clip == ClipKind::Audio;
    case TrackKind::Transcript:
      return clip == ClipKind::Transcript;
    default:
      return clip != ClipKind::Audio && clip != ClipKind::Transcript;
  }
}

// One id space per sequence: tracks, clips, effects and transitions may not share an id.
class IdSet {
 public:
  bool TakeNew(std::uint64_t id) { return id != 0 && ids_.insert(id).second; }

 private:
  std::unordered_set<std::uint64_t> ids_;
};

bool ClipIsValid(const Clip& clip, TrackKind trackKind, IdSet& ids) {
  if (!ids.TakeNew(clip.id)) return false;
  const auto kind = static_cast<std::int32_t>(clip.kind);
  if (kind < 0 || kind > kLastClipKind) return false;
  if (!ClipFitsTrack(clip.kind, trackKind)) return false;
  if (clip.kind == ClipKind::Transcript && !clip.effects.empty()) return false;
  const bool audio = clip.kind == ClipKind::Audio;
  for (const Effect& effect : clip.effects) {
    if (!ids.TakeNew(effect.id)) return false;
    if (IsAudioEffect(effect.type) != audio) return false;
  }
  return true;
}

bool TransitionIsValid(const Transition& transition, const Track& track, IdSet& ids) {
  if (!ids.TakeNew(transition.id)) return false;
  if (transition.duration <= 0) return false;
  if (transition.outgoingClipId == 0 && transition.incomingClipId == 0) return false;
  switch (track->kind) {
    case TrackKind::Transcript:
      return false;
    case TrackKind::Audio:
      if (!IsAudioCrossfade(transition.type)) return false;
      break;
    default:
      if (IsAudioCrossfade(transition.type)) return false;
      break;
  }
  std::int64_t outgoingPart = transition.duration / 2;
  std::int64_t incomingPart = transition.duration / 2;
  if (transition.alignment == TransitionAlignment::StartAtCut) {
    outgoingPart = 0;
    incomingPart = transition.duration;
  } else if (transition.alignment == TransitionAlignment::EndAtCut) {
    outgoingPart = transition.duration;
    incomingPart = 0;
  }
  if (transition.outgoingClipId != 0) {
    const Clip* outgoing = track.FindClip(transition.outgoingClipId);
    if (!outgoing || outgoing->timelineDuration < outgoingPart) return false;
  }
  if (transition.incomingClipId != 0) {
    const Clip* incoming = track.FindClip(transition.incomingClipId);
    if (!incoming || incoming->timelineDuration < incomingPart) return false;
  }
  return true;
}

}  // namespace

bool Sequence::Validate() const {
  const Data& data = *data_;
  if (!IsAcceptedFrameRate(data.settings.frameRate)) return false;
  if (data.inPoint != kUnsetTick && data.inPoint < 0) return false;
  if (data.outPoint != kUnsetTick && data.outPoint < 0) return false;
  if (data.inPoint != kUnsetTick && data.outPoint != kUnsetTick && data.outPoint <= data.inPoint) {
    return false;
  }
  IdSet ids;
  for (const Track* track : Tracks()) {
    if (!track->IsValid(data.settings.frameRate)) return false;
    if (!ids.TakeNew((*track)->id)) return false;
    for (const ClipHandle& clip : *(*track)->clips) {
      if (!ClipIsValid(*clip, (*track)->kind, ids)) return false;
    }
    for (const Transition& transition : *(*track)->transitions) {
      if (!TransitionIsValid(transition, *track, ids)) return false;
    }
  }
  return true;
}

}  // namespace rhv::project
