#include "project/commands/timeline/move_clips.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/transitions/overlap_crossfade.h"
#include "project/commands/transitions/transition_placement.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

constexpr TransitionType kDissolve = 0;

// The tracks a request creates, by kind; ids 0 where none was made.
struct NewTracks {
  TrackKind firstKind = TrackKind::Video;
  std::uint64_t first = 0;
  TrackKind secondKind = TrackKind::Audio;
  std::uint64_t second = 0;
};

bool RequestIsValid(const std::optional<NewTrackRequest>& request) {
  return !request || !request->wantsSecond || request->secondKind != request->kind;
}

bool NeedsRequest(const std::vector<ClipMove>& moves) {
  return std::any_of(moves.begin(), moves.end(), [](const ClipMove& m) { return m.toNewTrack; });
}

NewTracks CreateTracks(Project& project, Sequence& sequence,
                       const std::optional<NewTrackRequest>& request) {
  NewTracks tracks;
  if (!request) return tracks;
  if (Track* first = AddTrackAt(project, sequence, request->kind, request->index)) {
    tracks.firstKind = request->kind;
    tracks.first = (*first)->id;
  }
  if (request->wantsSecond) {
    if (Track* second = AddTrackAt(project, sequence, request->secondKind, request->secondIndex)) {
      tracks.secondKind = request->secondKind;
      tracks.second = (*second)->id;
    }
  }
  return tracks;
}

// The destination track id of a move, or 0 when it has none.
std::uint64_t Destination(const ClipMove& move, std::uint64_t currentTrackId, ClipKind kind,
                          const NewTracks& created) {
  if (!move.toNewTrack) return move.targetTrackId != 0 ? move.targetTrackId : currentTrackId;
  if (created.first != 0 && TrackAcceptsClipKind(created.firstKind, kind)) return created.first;
  if (created.second != 0 && TrackAcceptsClipKind(created.secondKind, kind)) return created.second;
  return 0;
}

bool DestinationTakes(const Sequence& sequence, std::uint64_t trackId, ClipKind kind) {
  const Track* track = sequence.FindTrack(trackId);
  return track != nullptr && !(*track)->locked && TrackAcceptsClipKind((*track)->kind, kind);
}

// New start and end of a clip moved by delta; nothing when either leaves the tick range or the
// start falls before the timeline.
std::optional<std::pair<std::int64_t, std::int64_t>> MovedRange(const Clip& clip,
                                                                std::int64_t delta) {
  const std::optional<std::int64_t> start = CheckedAdd(clip.timelineStart, delta);
  if (!start || *start < 0) return std::nullopt;
  const std::optional<std::int64_t> end = CheckedAdd(*start, clip.timelineDuration);
  if (!end) return std::nullopt;
  return std::pair{*start, *end};
}

// Places a clip on a track by the mode; false when the track is gone or the clip does not fit.
bool Put(Project& project, Sequence& sequence, std::uint64_t trackId, Clip clip, MoveMode mode) {
  Track* track = sequence.MutableTrack(trackId);
  if (track == nullptr) return false;
  if (mode != MoveMode::Overwrite) return track->InsertClip(std::move(clip));
  const std::uint64_t rightId = project.NextId();
  if (!track->PlaceClipOverwriting(std::move(clip), rightId, sequence->settings.frameRate))
    return false;
  ReissueEffectIds(project, *track, rightId);
  return true;
}

struct MovedClip {
  std::uint64_t sourceTrackId = 0;
  std::uint64_t destinationTrackId = 0;
  Clip clip;  // at its new start
};

struct CarriedTransition {
  std::uint64_t destinationTrackId = 0;
  Transition transition;
};

// Transitions whose named clips all travel together to one other track leave their track now
// and are placed again once the clips have arrived.
std::vector<CarriedTransition> TakeTravellingTransitions(
    Sequence& sequence, const std::map<std::uint64_t, std::uint64_t>& destinationOf) {
  std::vector<CarriedTransition> carried;
  for (Track* track : sequence.MutableTracks()) {
    std::vector<std::uint64_t> leaving;
    for (const Transition& transition : *(*track)->transitions) {
      std::uint64_t destination = 0;
      bool travels = true;
      for (std::uint64_t clipId : {transition.outgoingClipId, transition.incomingClipId}) {
        if (clipId == 0) continue;
        const auto found = destinationOf.find(clipId);
        if (found == destinationOf.end() || (destination != 0 && found->second != destination)) {
          travels = false;
          break;
        }
        destination = found->second;
      }
      if (!travels || destination == 0 || destination == (*track)->id) continue;
      carried.push_back({destination, transition});
      leaving.push_back(transition.id);
    }
    for (std::uint64_t id : leaving)
      track->RemoveTransition(id);
  }
  return carried;
}

void PlaceCarriedTransition(Sequence& sequence, CarriedTransition carried) {
  Track* track = sequence.MutableTrack(carried.destinationTrackId);
  if (track == nullptr) return;
  Transition& transition = carried.transition;
  const Clip* incoming = track->FindClip(transition.incomingClipId);
  const Clip* outgoing = track->FindClip(transition.outgoingClipId);
  if (incoming == nullptr && outgoing == nullptr) return;
  const std::int64_t outgoingEnd =
      outgoing == nullptr
          ? 0
          : ClipEnd(*outgoing);
  if (incoming != nullptr && outgoing != nullptr && outgoingEnd != incoming->timelineStart) return;
  transition.cutPoint = incoming != nullptr ? incoming->timelineStart : outgoingEnd;
  // A transition that no longer fits at its new cut is left behind.
  track->PlaceTransition(std::move(transition));
}

EditResult Move(Project& project, Sequence& sequence, const std::vector<ClipMove>& moves,
                std::int64_t delta, MoveMode mode, const std::optional<NewTrackRequest>& request,
                bool autoCrossfade) {
  const NewTracks created = CreateTracks(project, sequence, request);
  std::vector<MovedClip> moved;
  std::map<std::uint64_t, std::uint64_t> destinationOf;
  bool changed = delta != 0;
  for (const ClipMove& move : moves) {
    const Track* source = sequence.FindTrackOfClip(move.clipId);
    if (source == nullptr || (*source)->locked) return EditResult::Refused;
    const Clip* clip = source->FindClip(move.clipId);
    if (clip == nullptr) return EditResult::Refused;
    const auto range = MovedRange(*clip, delta);
    if (!range) return EditResult::Refused;
    const std::uint64_t destination = Destination(move, (*source)->id, clip->kind, created);
    if (destination == 0 || !DestinationTakes(sequence, destination, clip->kind)) {
      return EditResult::Refused;
    }
    changed = changed || destination != (*source)->id;
    MovedClip entry{(*source)->id, destination, *clip};
    entry.clip.timelineStart = range->first;
    destinationOf[move.clipId] = destination;
    moved.push_back(std::move(entry));
  }

  std::vector<CarriedTransition> carried = TakeTravellingTransitions(sequence, destinationOf);
  for (const MovedClip& entry : moved) {
    Track* source = sequence.MutableTrack(entry.sourceTrackId);
    if (source == nullptr || !source->RemoveClip(entry.clip.id)) return EditResult::Refused;
  }

  std::vector<std::pair<std::uint64_t, CrossfadePlan>> crossfades;
  if (autoCrossfade && mode == MoveMode::Overwrite) {
    for (const MovedClip& entry : moved) {
      const Track* track = sequence.FindTrack(entry.destinationTrackId);
      if (track == nullptr) continue;
      const auto plan = PlanOverlapCrossfade(*track, entry.clip.id, entry.clip.timelineStart,
                                             entry.clip.timelineDuration);
      if (plan && plan->duration > 0) crossfades.emplace_back(entry.destinationTrackId, *plan);
    }
  }

  if (mode == MoveMode::Insert) {
    std::set<std::uint64_t> destinations;
    std::int64_t start = crl::ticks::kTickMax;
    std::int64_t end = crl::ticks::kTickMin;
    for (const MovedClip& entry : moved) {
      destinations.insert(entry.destinationTrackId);
      start = std::min(start, entry.clip.timelineStart);
      end = std::max(end, entry.clip.timelineStart + entry.clip.timelineDuration);
    }
    if (start < end) OpenInsertSpace(project, sequence, destinations, start, end - start);
  }
  for (MovedClip& entry : moved) {
    if (!Put(project, sequence, entry.destinationTrackId, entry.clip, mode)) {
      return EditResult::Refused;
    }
  }
  for (CarriedTransition& transition : carried)
    PlaceCarriedTransition(sequence, std::move(transition));
  for (const auto& [trackId, plan] : crossfades) {
    const std::uint64_t id = project.NextId();
    Track* track = sequence.MutableTrack(trackId);
    if (track == nullptr) continue;
    const TransitionType type =
        (*track)->kind == TrackKind::Audio ? kConstantPowerTransition : kDissolve;
    AddTransitionAtCut(*track, plan.cut, type, plan.duration, plan.alignment, id);
  }
  return changed || !crossfades.empty() ? EditResult::Applied : EditResult::NothingToChange;
}

struct Duplicated {
  std::uint64_t sourceTrackId = 0;
  ClipMove move;
  Clip clip;  // the source clip as it was
};

// The fresh id that every copy of a shared link or group takes; 0 for a value that only one of
// the duplicated clips carries.
class SharedIds {
 public:
  void Count(std::uint64_t value) {
    if (value != 0) ++counts_[value];
  }
  std::uint64_t Fresh(Project& project, std::uint64_t value) {
    if (value == 0 || counts_[value] < 2) return 0;
    auto [entry, added] = fresh_.try_emplace(value, 0);
    if (added) entry->second = project.NextId();
    return entry->second;
  }

 private:
  std::map<std::uint64_t, int> counts_;
  std::map<std::uint64_t, std::uint64_t> fresh_;
};

EditResult Duplicate(Project& project, Sequence& sequence, const std::vector<ClipMove>& moves,
                     std::int64_t delta, MoveMode mode,
                     const std::optional<NewTrackRequest>& request) {
  std::vector<Duplicated> sources;
  for (const ClipMove& move : moves) {
    const Track* track = sequence.FindTrackOfClip(move.clipId);
    const Clip* clip = track == nullptr ? nullptr : track->FindClip(move.clipId);
    if (clip == nullptr) return EditResult::Refused;
    sources.push_back({(*track)->id, move, *clip});
  }
  const NewTracks created = CreateTracks(project, sequence, request);

  std::vector<std::pair<std::uint64_t, Clip>> copies;  // destination, copy at its new start
  for (const Duplicated& source : sources) {
    const auto range = MovedRange(source.clip, delta);
    if (!range) return EditResult::Refused;
    const std::uint64_t destination =
        Destination(source.move, source.sourceTrackId, source.clip.kind, created);
    Clip copy = source.clip;
    copy.timelineStart = range->first;
    copies.emplace_back(destination, std::move(copy));
  }
  if (mode == MoveMode::Overwrite) {
    // An overwrite would cut into the very clips it copies.
    for (const auto& [destination, copy] : copies) {
      const std::int64_t end = copy.timelineStart + copy.timelineDuration;
      for (const Duplicated& source : sources) {
        if (source.sourceTrackId != destination) continue;
        const std::int64_t sourceEnd = source.clip.timelineStart + source.clip.timelineDuration;
        if (copy.timelineStart < sourceEnd && source.clip.timelineStart < end) {
          return EditResult::Refused;
        }
      }
    }
  }
  if (mode == MoveMode::Insert) {
    std::set<std::uint64_t> destinations;
    std::int64_t start = crl::ticks::kTickMax;
    std::int64_t end = crl::ticks::kTickMin;
    for (const auto& [destination, copy] : copies) {
      destinations.insert(destination);
      start = std::min(start, copy.timelineStart);
      end = std::max(end, copy.timelineStart + copy.timelineDuration);
    }
    if (start < end) OpenInsertSpace(project, sequence, destinations, start, end - start);
  }

  SharedIds links;
  SharedIds groups;
  for (const Duplicated& source : sources) {
    links.Count(source.clip.linkGroupId);
    groups.Count(source.clip.groupId);
  }
  std::map<std::uint64_t, std::uint64_t> copyOf;
  for (auto& [destination, copy] : copies) {
    if (destination == 0 || !DestinationTakes(sequence, destination, copy.kind)) {
      return EditResult::Refused;
    }
    const std::uint64_t sourceId = copy.id;
    copy.id = project.NextId();
    copyOf[sourceId] = copy.id;
    for (Effect& effect : copy.effects)
      effect.id = project.NextId();
  }
  for (auto& [destination, copy] : copies) {
    copy.linkGroupId = links.Fresh(project, copy.linkGroupId);
    copy.groupId = groups.Fresh(project, copy.groupId);
    if (copy.graphicHostId != 0) {
      const auto host = copyOf.find(copy.graphicHostId);
      copy.graphicHostId = host == copyOf.end() ? 0 : host->second;
    }
    if (!Put(project, sequence, destination, copy, mode)) return EditResult::Refused;
  }
  return EditResult::Applied;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> MoveClipsTo(std::uint64_t sequenceId,
                                                   std::vector<ClipMove> moves, std::int64_t delta,
                                                   MoveMode mode,
                                                   std::optional<NewTrackRequest> newTrack,
                                                   bool autoCrossfade, std::u16string label) {
  if (moves.empty()) return nullptr;
  const bool anyTrackChange = std::any_of(moves.begin(), moves.end(), [](const ClipMove& m) {
    return m.targetTrackId != 0 || m.toNewTrack;
  });
  if (delta == 0 && !anyTrackChange) return nullptr;
  if ((!newTrack && NeedsRequest(moves)) || !RequestIsValid(newTrack)) return nullptr;
  if (label.empty()) label = mode == MoveMode::Insert ? u"Move (Insert)" : u"Move";
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [moves = std::move(moves), delta, mode, newTrack, autoCrossfade](Project& project,
                                                                       Sequence& sequence) {
        return Move(project, sequence, moves, delta, mode, newTrack, autoCrossfade);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> DuplicateClipsTo(std::uint64_t sequenceId,
                                                        std::vector<ClipMove> moves,
                                                        std::int64_t delta, MoveMode mode,
                                                        std::optional<NewTrackRequest> newTrack) {
  if (moves.empty()) return nullptr;
  if ((!newTrack && NeedsRequest(moves)) || !RequestIsValid(newTrack)) return nullptr;
  std::u16string label = mode == MoveMode::Insert ? u"Duplicate (Insert)" : u"Duplicate";
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [moves = std::move(moves), delta, mode, newTrack](Project& project, Sequence& sequence) {
        return Duplicate(project, sequence, moves, delta, mode, newTrack);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> DuplicateClipsTo(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        std::int64_t delta,
                                                        std::uint64_t targetTrackId, MoveMode mode,
                                                        std::optional<NewTrackRequest> newTrack) {
  if (clipIds.empty()) return nullptr;
  std::vector<ClipMove> moves;
  for (std::uint64_t id : clipIds) {
    ClipMove move;
    move.clipId = id;
    move.targetTrackId = clipIds.size() == 1 ? targetTrackId : 0;
    move.toNewTrack = newTrack.has_value();
    moves.push_back(move);
  }
  return DuplicateClipsTo(sequenceId, std::move(moves), delta, mode, std::move(newTrack));
}

}  // namespace rhv::project::commands
