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

template <typename Ids>
bool TransitionIsValid(const Transition& transition, const Track& track, Ids& ids) {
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
void ForEachId(const Track& track, Visit visit) {
  visit(track->id);
  for (const ClipHandle& clip : *track->clips) {
    visit(clip->id);
    for (const Effect& effect : clip->effects)
      visit(effect.id);
  }
  for (const Transition& transition : *track->transitions)
    visit(transition.id);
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

bool SequenceValidator::ValidateChangedTracks(const Sequence& sequence) {
  const Sequence::Data& data = *sequence;
  const auto groups = TrackGroups(data);
  changed_.clear();
  fresh_.clear();
  IdList ids(fresh_);
  bool anyChanged = false;
  for (std::size_t kind = 0; kind < groups.size(); ++kind) {
    for (std::size_t i = 0; i < groups[kind]->size(); ++i) {
      const bool changed = !(*groups[kind])[i].SharesDataWith(tracks_[kind][i]);
      changed_.push_back(changed ? 1 : 0);
      anyChanged = anyChanged || changed;
    }
  }
  if (!anyChanged) return true;

  std::uint32_t position = 0;
  for (const auto* group : groups) {
    for (const Track& track : *group) {
      if (changed_[position] != 0) {
        ids.SetOwner(position);
        if (!TrackIsValid(track, data.settings.frameRate, ids)) return false;
      }
      ++position;
    }
  }
  // The unchanged tracks were accepted together, so their ids are distinct; a new id must only
  // differ from the other new ids and from the ids of the tracks that stayed.
  std::sort(fresh_.begin(), fresh_.end());
  for (std::size_t i = 0; i < fresh_.size(); ++i) {
    if (i > 0 && fresh_[i - 1].first == fresh_[i].first) return false;
    const auto owner = owners_.find(fresh_[i].first);
    if (owner != owners_.end() && changed_[owner->second] == 0) return false;
  }

  position = 0;
  for (std::size_t kind = 0; kind < groups.size(); ++kind) {
    for (std::size_t i = 0; i < groups[kind]->size(); ++i, ++position) {
      if (changed_[position] == 0) continue;
      // Ids that stay are only moved, which spares freeing and remaking their entries.
      ForEachId(tracks_[kind][i], [this](std::uint64_t id) {
        const auto kept = std::lower_bound(fresh_.begin(), fresh_.end(), id,
                                           [](const std::pair<std::uint64_t, std::uint32_t>& entry,
                                              std::uint64_t key) { return entry.first < key; });
        if (kept == fresh_.end() || kept->first != id) owners_.erase(id);
      });
      tracks_[kind][i] = (*groups[kind])[i];
    }
  }
  for (const auto& [id, owner] : fresh_)
    owners_.insert_or_assign(id, owner);
  return true;
}

}  // namespace rhv::project
