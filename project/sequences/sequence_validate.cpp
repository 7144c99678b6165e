#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "project/sequences/sequence.h"
#include "project/sequences/sequence_track_order.h"
#include "project/sequences/sequence_validator.h"

namespace rhv::project {
namespace {

using sequence_detail::TrackGroups;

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
  void Reserve(std::size_t count) { ids_.reserve(count); }
  bool TakeNew(std::uint64_t id) { return id != 0 && ids_.insert(id).second; }

 private:
  std::unordered_set<std::uint64_t> ids_;
};

template <typename Ids>
bool ClipIsValid(const Clip& clip, TrackKind trackKind, Ids& ids) {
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

// Everything asked of a transition but its id: its shape, and the clips it joins on the track.
bool TransitionFitsTrack(const Transition& transition, const Track& track) {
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

template <typename Ids>
bool TransitionIsValid(const Transition& transition, const Track& track, Ids& ids) {
  return ids.TakeNew(transition.id) && TransitionFitsTrack(transition, track);
}

// Everything Validate asks of one track, its clips and its transitions, whatever the other
// tracks hold; the ids go to `ids`, which answers whether each is still free.
template <typename Ids>
bool TrackIsValid(const Track& track, const crl::Rational& frameRate, Ids& ids) {
  if (!track.IsValid(frameRate)) return false;
  if (!ids.TakeNew(track->id)) return false;
  for (const ClipHandle& clip : *track->clips) {
    if (!ClipIsValid(*clip, track->kind, ids)) return false;
  }
  for (const Transition& transition : *track->transitions) {
    if (!TransitionIsValid(transition, track, ids)) return false;
  }
  return true;
}

template <typename Visit>
void ForEachClipId(const Clip& clip, Visit visit) {
  visit(clip.id);
  for (const Effect& effect : clip.effects)
    visit(effect.id);
}

template <typename Visit>
void ForEachId(const Track& track, Visit visit) {
  visit(track->id);
  for (const ClipHandle& clip : *track->clips)
    ForEachClipId(*clip, visit);
  for (const Transition& transition : *track->transitions)
    visit(transition.id);
}

// Whether a changed track can be checked by its changed clips alone: it is still the same track
// (id and kind), its transitions and clip index are the very lists it had, and its clips kept
// their number, so every clip outside the changed stretch keeps its position and its index
// entry. Edits of clips in place leave a track like that.
bool OnlyClipsChanged(const Track& before, const Track& after) {
  return before->id == after->id && before->kind == after->kind &&
         before->clipIndex == after->clipIndex && before->transitions == after->transitions &&
         before->clips->size() == after->clips->size();
}

bool SequenceFieldsValid(const Sequence::Data& data) {
  if (!IsAcceptedFrameRate(data.settings.frameRate)) return false;
  if (data.inPoint != kUnsetTick && data.inPoint < 0) return false;
  if (data.outPoint != kUnsetTick && data.outPoint < 0) return false;
  return data.inPoint == kUnsetTick || data.outPoint == kUnsetTick || data.outPoint > data.inPoint;
}

// Enough room for the track, clip and transition ids; effects may still grow the set.
std::size_t IdCountHint(const Sequence::Data& data) {
  std::size_t count = 0;
  for (const auto* group : TrackGroups(data)) {
    for (const Track& track : *group)
      count += 1 + track->clips->size() + track->transitions->size();
  }
  return count;
}

// Whether two versions of a clip carry the same ids in the same places.
bool SameIds(const Clip& before, const Clip& after) {
  if (before.id != after.id || before.effects.size() != after.effects.size()) return false;
  for (std::size_t i = 0; i < before.effects.size(); ++i) {
    if (before.effects[i].id != after.effects[i].id) return false;
  }
  return true;
}

// The ids of a clip that keeps the ones it had: still never 0, and nothing to note.
struct KeptIds {
  bool TakeNew(std::uint64_t id) const { return id != 0; }
};

// Ids collected with the position of their track, to be sorted and compared afterwards.
class IdList {
 public:
  explicit IdList(std::vector<std::pair<std::uint64_t, std::uint32_t>>& ids) : ids_(ids) {}
  void SetOwner(std::uint32_t owner) { owner_ = owner; }
  bool TakeNew(std::uint64_t id) {
    if (id == 0) return false;
    ids_.emplace_back(id, owner_);
    return true;
  }

 private:
  std::vector<std::pair<std::uint64_t, std::uint32_t>>& ids_;
  std::uint32_t owner_ = 0;
};

}  // namespace

bool Sequence::Validate() const {
  const Data& data = *data_;
  if (!SequenceFieldsValid(data)) return false;
  IdSet ids;
  ids.Reserve(IdCountHint(data));
  for (const auto* group : TrackGroups(data)) {
    for (const Track& track : *group) {
      if (!TrackIsValid(track, data.settings.frameRate, ids)) return false;
    }
  }
  return true;
}

void SequenceValidator::Forget() {
  known_ = false;
  for (std::vector<Track>& group : tracks_)
    group.clear();
  owners_.clear();
}

bool SequenceValidator::Validate(const Sequence& sequence) {
  const Sequence::Data& data = *sequence;
  if (!SequenceFieldsValid(data)) return false;
  bool sameLayout = known_ && data.settings.frameRate == frameRate_;
  const auto groups = TrackGroups(data);
  for (std::size_t kind = 0; sameLayout && kind < groups.size(); ++kind) {
    sameLayout = groups[kind]->size() == tracks_[kind].size();
  }
  return sameLayout ? ValidateChangedTracks(sequence) : ValidateInFull(sequence);
}

bool SequenceValidator::ValidateInFull(const Sequence& sequence) {
  const Sequence::Data& data = *sequence;
  std::unordered_map<std::uint64_t, std::uint32_t> owners;
  owners.reserve(IdCountHint(data));
  struct OwnerIds {
    std::unordered_map<std::uint64_t, std::uint32_t>& owners;
    std::uint32_t owner = 0;
    bool TakeNew(std::uint64_t id) { return id != 0 && owners.emplace(id, owner).second; }
  } ids{owners};
  for (const auto* group : TrackGroups(data)) {
    for (const Track& track : *group) {
      if (!TrackIsValid(track, data.settings.frameRate, ids)) return false;
      ++ids.owner;
    }
  }
  // Only an accepted state is remembered: the shortcut relies on its tracks being sound.
  known_ = true;
  frameRate_ = data.settings.frameRate;
  const auto groups = TrackGroups(data);
  for (std::size_t kind = 0; kind < groups.size(); ++kind)
    tracks_[kind] = *groups[kind];
  owners_ = std::move(owners);
  return true;
}

bool SequenceValidator::ClipsChangedValidly(const Track& before, const Track& after,
                                            const crl::Rational& frameRate, std::uint32_t owner) {
  const ClipList& then = *before->clips;
  const ClipList& now = *after->clips;
  const ClipListChange change = CompareClipLists(then, now);
  const std::size_t end = now.size() - change.suffix;
  // The first kept clip after the changed ones is read too: it must still start after them.
  if (!after.ClipsAreValid(frameRate, change.prefix, std::min(end + 1, now.size()))) return false;
  IdList ids(added_);
  ids.SetOwner(owner);
  KeptIds kept;
  touched_.clear();
  const bool joined = !after->transitions->empty();
  for (std::size_t i = change.prefix; i < end; ++i) {
    // A clip changed in place that carries the very ids it had (a ripple moves thousands like
    // that) keeps them on the same track: their entries stay as they are, and only a new id
    // elsewhere can clash with them, which that id's own check finds.
    if (SameIds(*then[i], *now[i])) {
      if (!ClipIsValid(*now[i], after->kind, kept)) return false;
    } else {
      if (!ClipIsValid(*now[i], after->kind, ids)) return false;
      ForEachClipId(*then[i], [this](std::uint64_t id) { removed_.push_back(id); });
    }
    if (joined) {
      touched_.push_back(now[i]->id);
      touched_.push_back(then[i]->id);
    }
  }
  // The transitions are the ones that passed before; those on the changed clips are asked
  // again whether those clips still hold them.
  std::sort(touched_.begin(), touched_.end());
  const auto joins = [this](std::uint64_t clipId) {
    return clipId != 0 && std::binary_search(touched_.begin(), touched_.end(), clipId);
  };
  for (const Transition& transition : *after->transitions) {
    if ((joins(transition.outgoingClipId) || joins(transition.incomingClipId)) &&
        !TransitionFitsTrack(transition, after)) {
      return false;
    }
  }
  return true;
}

bool SequenceValidator::ValidateChangedTracks(const Sequence& sequence) {
  const Sequence::Data& data = *sequence;
  const auto groups = TrackGroups(data);
  changed_.clear();
  added_.clear();
  removed_.clear();
  IdList ids(added_);
  std::uint32_t position = 0;
  for (std::size_t kind = 0; kind < groups.size(); ++kind) {
    for (std::size_t i = 0; i < groups[kind]->size(); ++i, ++position) {
      const Track& now = (*groups[kind])[i];
      const Track& then = tracks_[kind][i];
      const bool changed = !now.SharesDataWith(then);
      changed_.push_back(changed ? 1 : 0);
      if (!changed) continue;
      if (OnlyClipsChanged(then, now)) {
        if (!ClipsChangedValidly(then, now, data.settings.frameRate, position)) return false;
        continue;
      }
      ids.SetOwner(position);
      if (!TrackIsValid(now, data.settings.frameRate, ids)) return false;
      ForEachId(then, [this](std::uint64_t id) { removed_.push_back(id); });
    }
  }
  if (std::find(changed_.begin(), changed_.end(), 1) == changed_.end()) return true;

  // The ids that stay were accepted together, so they are distinct; a new id must differ from
  // the other new ids and from every id that stays, that is every remembered id not removed.
  std::sort(added_.begin(), added_.end());
  std::sort(removed_.begin(), removed_.end());
  const auto removed = [this](std::uint64_t id) {
    return std::binary_search(removed_.begin(), removed_.end(), id);
  };
  for (std::size_t i = 0; i < added_.size(); ++i) {
    if (i > 0 && added_[i - 1].first == added_[i].first) return false;
    if (owners_.contains(added_[i].first) && !removed(added_[i].first)) return false;
  }

  // Ids that stay are only moved, which spares freeing and remaking their entries.
  for (const std::uint64_t id : removed_) {
    const auto kept = std::lower_bound(added_.begin(), added_.end(), id,
                                       [](const std::pair<std::uint64_t, std::uint32_t>& entry,
                                          std::uint64_t key) { return entry.first < key; });
    if (kept == added_.end() || kept->first != id) owners_.erase(id);
  }
  for (const auto& [id, owner] : added_)
    owners_.insert_or_assign(id, owner);
  position = 0;
  for (std::size_t kind = 0; kind < groups.size(); ++kind) {
    for (std::size_t i = 0; i < groups[kind]->size(); ++i, ++position) {
      if (changed_[position] != 0) tracks_[kind][i] = (*groups[kind])[i];
    }
  }
  return true;
}

}  // namespace rhv::project
