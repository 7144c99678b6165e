#include "project/commands/timeline/beat_edits.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/timeline/add_edit.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

// Selected clips that belong together: they move, and lock, as one.
struct Unit {
  std::vector<std::uint64_t> clipIds;  // in selection order
  std::int64_t earliest = 0;
  std::size_t trackIndex = 0;  // smallest, counting video, transcript, then audio tracks
  bool locked = false;
};

bool Holds(const Clip& clip, std::int64_t tick) {
  return clip.timelineStart < tick && tick - clip.timelineStart < clip.timelineDuration;
}

// Index of the set that holds i, for joining clips into units.
std::size_t Root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i)
    i = parent[i] = parent[parent[i]];
  return i;
}

std::vector<Unit> GatherUnits(const Sequence& sequence, const std::vector<std::uint64_t>& ids) {
  const std::vector<std::uint64_t> clips = ExpandSelectionWithGroups(sequence, ids);
  std::map<std::uint64_t, std::size_t> trackIndex;
  for (const Track* track : sequence.Tracks())
    trackIndex.emplace((*track)->id, trackIndex.size());

  // Clips sharing a nonzero group or link group join, through any chain of such shares.
  std::vector<std::size_t> parent(clips.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  std::map<std::pair<int, std::uint64_t>, std::size_t> firstWith;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const Clip& clip = *sequence.FindClip(clips[i]);
    for (const auto& key : {std::pair{0, clip.groupId}, std::pair{1, clip.linkGroupId}}) {
      if (key.second == 0) continue;
      const auto [found, fresh] = firstWith.emplace(key, i);
      if (!fresh) parent[Root(parent, i)] = Root(parent, found->second);
    }
  }
  std::map<std::size_t, std::size_t> unitOfRoot;
  std::vector<Unit> units;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const auto [slot, fresh] = unitOfRoot.emplace(Root(parent, i), units.size());
    if (fresh) units.emplace_back();
    Unit& unit = units[slot->second];
    const Track& track = *sequence.FindTrackOfClip(clips[i]);
    const Clip& clip = *track.FindClip(clips[i]);
    const std::size_t index = trackIndex[track->id];
    if (unit.clipIds.empty() || clip.timelineStart < unit.earliest) {
      unit.earliest = clip.timelineStart;
    }
    if (unit.clipIds.empty() || index < unit.trackIndex) unit.trackIndex = index;
    unit.locked = unit.locked || track->locked;
    unit.clipIds.push_back(clips[i]);
  }
  std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
    return std::tuple{a.earliest, a.trackIndex, a.clipIds.front()} <
           std::tuple{b.earliest, b.trackIndex, b.clipIds.front()};
  });
  return units;
}

// The sequence's beats on the frame grid, or why there are none.
BeatEditStatus GatherBeats(const Project& project, const Sequence& sequence,
                           const std::vector<std::uint64_t>& leaveOut,
                           std::vector<std::int64_t>& beats) {
  bool pending = false;
  bool noPulse = false;
  for (const Track* track : sequence.Tracks()) {
    for (const ClipHandle& clip : *(*track)->clips) {
      if (clip->kind != ClipKind::Audio || !clip->showBeats) continue;
      const MediaItem* media = project.FindMedia(clip->sourceId);
      if (media == nullptr || media->offline || media->path.empty()) continue;
      if (!media->beats || media->beats->streamIndex != clip->streamIndex) {
        pending = true;
      } else if (media->beats->ticks.empty()) {
        noPulse = true;
      }
    }
  }
  CollectBeatGuides(project, sequence, leaveOut, beats);
  const crl::Rational rate = sequence->settings.frameRate;
  for (std::int64_t& beat : beats)
    beat = FrameFloor(beat, rate);
  std::sort(beats.begin(), beats.end());
  beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
  if (!beats.empty()) return BeatEditStatus::Ready;
  if (pending) return BeatEditStatus::Analyzing;
  return noPulse ? BeatEditStatus::NoPulse : BeatEditStatus::NoBeatSource;
}

// What both plans share: the units (unlocked ones only), the targets and the beats; the status
// is set when the edit cannot go on.
std::vector<Unit> Prepare(const Sequence& sequence, const Project& project,
                          const std::vector<std::uint64_t>& ids, bool leaveTargetsOut,
                          BeatEditPlan& plan) {
  std::vector<Unit> units = GatherUnits(sequence, ids);
  if (units.empty()) {
    plan.status = BeatEditStatus::NoSelection;
    return {};
  }
  std::vector<Unit> unlocked;
  for (Unit& unit : units) {
    if (unit.locked) {
      plan.lockedClips += static_cast<std::int64_t>(unit.clipIds.size());
      continue;
    }
    plan.targetClipIds.insert(plan.targetClipIds.end(), unit.clipIds.begin(), unit.clipIds.end());
    unlocked.push_back(std::move(unit));
  }
  std::sort(plan.targetClipIds.begin(), plan.targetClipIds.end());
  plan.status =
      GatherBeats(project, sequence,
                  leaveTargetsOut ? plan.targetClipIds : std::vector<std::uint64_t>{}, plan.beats);
  if (plan.status == BeatEditStatus::Ready && unlocked.empty()) {
    plan.status = BeatEditStatus::Locked;
  }
  return plan.status == BeatEditStatus::Ready ? unlocked : std::vector<Unit>{};
}

using Range = std::pair<std::int64_t, std::int64_t>;  // [start, end)

bool Overlaps(const Range& a, const Range& b) {
  return a.first < b.second && b.first < a.second;
}

// The distribute plan's view of the tracks while units are placed one after another.
class Placement {
 public:
  Placement(const Sequence& sequence, const std::vector<Unit>& units,
            const std::vector<std::uint64_t>& targets)
      : sequence_(sequence), targets_(targets.begin(), targets.end()) {
    for (std::size_t u = 0; u < units.size(); ++u) {
      for (const std::uint64_t id : units[u].clipIds) {
        const Clip& clip = *sequence.FindClip(id);
        waiting_[TrackOf(id)].push_back(
            {u, {clip.timelineStart, clip.timelineStart + clip.timelineDuration}});
      }
    }
  }

  // The unit's clips moved by the offset, when they all fit; units after `unit` still hold
  // their present places.
  std::optional<std::vector<std::pair<std::uint64_t, Range>>> Try(const Unit& unit,
                                                                  std::size_t index,
                                                                  std::int64_t offset) const {
    std::vector<std::pair<std::uint64_t, Range>> landed;
    for (const std::uint64_t id : unit.clipIds) {
      const Clip& clip = *sequence_.FindClip(id);
      const std::optional<std::int64_t> start = CheckedAdd(clip.timelineStart, offset);
      if (!start || *start < 0 || clip.timelineDuration <= 0) return std::nullopt;
      const std::optional<std::int64_t> end = CheckedAdd(*start, clip.timelineDuration);
      if (!end) return std::nullopt;
      const Range range{*start, *end};
      const std::uint64_t trackId = TrackOf(id);
      if (HitsOtherClip(trackId, range) || HitsPlaced(trackId, range) ||
          HitsWaiting(trackId, range, index)) {
        return std::nullopt;
      }
      landed.emplace_back(id, range);
    }
    return landed;
  }

  void Place(const std::vector<std::pair<std::uint64_t, Range>>& landed) {
    for (const auto& [id, range] : landed)
      placed_[TrackOf(id)].push_back(range);
  }

  std::uint64_t TrackOf(std::uint64_t clipId) const {
    return (*sequence_.FindTrackOfClip(clipId))->id;
  }

 private:
  struct Waiting {
    std::size_t unit = 0;
    Range range;
  };

  bool HitsOtherClip(std::uint64_t trackId, const Range& range) const {
    for (const ClipHandle& clip : *(*sequence_.FindTrack(trackId))->clips) {
      if (targets_.contains(clip->id)) continue;
      if (Overlaps(range, {clip->timelineStart, clip->timelineStart + clip->timelineDuration})) {
        return true;
      }
    }
    return false;
  }
  bool HitsPlaced(std::uint64_t trackId, const Range& range) const {
    const auto found = placed_.find(trackId);
    if (found == placed_.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const Range& other) { return Overlaps(range, other); });
  }
  bool HitsWaiting(std::uint64_t trackId, const Range& range, std::size_t index) const {
    const auto found = waiting_.find(trackId);
    if (found == waiting_.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(), [&](const Waiting& other) {
      return other.unit > index && Overlaps(range, other.range);
    });
  }

  const Sequence& sequence_;
  std::set<std::uint64_t> targets_;
  std::map<std::uint64_t, std::vector<Waiting>> waiting_;
  std::map<std::uint64_t, std::vector<Range>> placed_;
};

EditResult CutAll(Project& project, Sequence& sequence, const BeatEditPlan& plan) {
  std::set<std::uint64_t> targets(plan.targetClipIds.begin(), plan.targetClipIds.end());
  const crl::Rational rate = sequence->settings.frameRate;
  bool split = false;
  for (const std::int64_t beat : plan.beats) {
    std::vector<AddEditTarget> cut;
    std::map<std::uint64_t, int> members;
    for (const Track* track : sequence.Tracks()) {
      if ((*track)->locked) continue;
      const Clip* clip = track->ClipAtTime(beat);
      if (clip == nullptr || !targets.contains(clip->id) || !Holds(*clip, beat)) continue;
      cut.push_back({clip->id, (*track)->id, clip->linkGroupId});
      if (clip->linkGroupId != 0) ++members[clip->linkGroupId];
    }
    // The right pieces of one linked cut stay linked to each other, not to the left pieces.
    std::map<std::uint64_t, std::uint64_t> freshGroups;
    for (const auto& [group, count] : members) {
      if (count >= 2) freshGroups[group] = project.NextId();
    }
    for (const AddEditTarget& target : cut) {
      Track* track = sequence.MutableTrack(target.trackId);
      if (track == nullptr) return EditResult::Refused;
      const std::uint64_t rightId = track->SplitClipAt(beat, project.NextId(), rate);
      if (rightId == 0) continue;
      const auto fresh = freshGroups.find(target.linkGroupId);
      const std::uint64_t group = fresh == freshGroups.end() ? 0 : fresh->second;
      if (!SettleSplitPieces(project, *track, target.clipId, rightId, group)) {
        return EditResult::Refused;
      }
      targets.insert(rightId);
      split = true;
    }
  }
  return split ? EditResult::Applied : EditResult::NothingToChange;
}

EditResult MoveAll(Sequence& sequence, const BeatEditPlan& plan) {
  std::vector<std::pair<std::uint64_t, Clip>> moved;
  for (const BeatMove& move : plan.moves) {
    const Track* track = sequence.FindTrack(move.trackId);
    const Clip* clip = track == nullptr ? nullptr : track->FindClip(move.clipId);
    if (clip == nullptr) return EditResult::Refused;
    Clip copy = *clip;
    copy.timelineStart = move.to;
    moved.emplace_back(move.trackId, std::move(copy));
  }
  return ReplaceClips(sequence, std::move(moved)) ? EditResult::Applied : EditResult::Refused;
}

}  // namespace

std::string_view BeatEditStatusName(BeatEditStatus status) {
  switch (status) {
    case BeatEditStatus::Ready:
      return "ready";
    case BeatEditStatus::NoSelection:
      return "no_selection";
    case BeatEditStatus::NoBeatSource:
      return "no_beat_source";
    case BeatEditStatus::Analyzing:
      return "analyzing";
    case BeatEditStatus::NoPulse:
      return "no_pulse";
    case BeatEditStatus::NoBeatsInRange:
      return "no_beats_in_range";
    case BeatEditStatus::Locked:
      return "locked";
    default:
      return "nothing_to_do";
  }
}

void CollectBeatGuides(const Project& project, const Sequence& sequence,
                       const std::vector<std::uint64_t>& leaveOut,
                       std::vector<std::int64_t>& beats) {
  const std::set<std::uint64_t> skipped(leaveOut.begin(), leaveOut.end());
  for (const Track* track : sequence.Tracks()) {
    for (const ClipHandle& clip : *(*track)->clips) {
      if (clip->kind != ClipKind::Audio || !clip->showBeats || skipped.contains(clip->id)) {
        continue;
      }
      const MediaItem* media = project.FindMedia(clip->sourceId);
      if (media == nullptr || !media->beats || media->beats->streamIndex != clip->streamIndex) {
        continue;
      }
      for (const std::int64_t tick : media->beats->ticks) {
        if (tick < clip->sourceIn || tick >= clip->sourceOut) continue;
        const std::int64_t offset =
            clip->speed.reverse ? clip->sourceOut - 1 - tick : tick - clip->sourceIn;
        if (const auto at = CheckedAdd(clip->timelineStart, clip->TimelineDurationOf(offset))) {
          beats.push_back(*at);
        }
      }
    }
  }
}

void CollectBeatGuidesBetween(const Project& project, const Sequence& sequence,
                              const std::vector<std::uint64_t>& leaveOut, std::int64_t from,
                              std::int64_t to, std::vector<std::int64_t>& beats) {
  if (from >= to) return;
  const std::set<std::uint64_t> skipped(leaveOut.begin(), leaveOut.end());
  for (const Track* track : sequence.Tracks()) {
    const auto [first, last] = track->ClipRangeBetween(from, to);
    for (std::int32_t index = std::max(first, 0); index < last; ++index) {
      const Clip& clip = *(*(*track)->clips)[static_cast<std::size_t>(index)];
      if (clip.kind != ClipKind::Audio || !clip.showBeats || skipped.contains(clip.id)) continue;
      const MediaItem* media = project.FindMedia(clip.sourceId);
      if (media == nullptr || !media->beats || media->beats->streamIndex != clip.streamIndex) {
        continue;
      }
      const std::vector<std::int64_t>& ticks = media->beats->ticks;
      const auto low = std::lower_bound(ticks.begin(), ticks.end(), clip.sourceIn);
      const auto high = std::lower_bound(low, ticks.end(), clip.sourceOut);
      const auto count = static_cast<std::size_t>(high - low);
      // The k-th beat in timeline order: a reversed clip plays its source backwards.
      const auto beatAt = [&](std::size_t k) {
        return clip.speed.reverse ? *(high - 1 - static_cast<std::ptrdiff_t>(k))
                                  : *(low + static_cast<std::ptrdiff_t>(k));
      };
      const auto timelineTick = [&](std::size_t k) -> std::optional<std::int64_t> {
        const std::int64_t beat = beatAt(k);
        const std::int64_t offset =
            clip.speed.reverse ? clip.sourceOut - 1 - beat : beat - clip.sourceIn;
        return CheckedAdd(clip.timelineStart, clip.TimelineDurationOf(offset));
      };
      std::size_t lo = 0;
      std::size_t hi = count;
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::optional<std::int64_t> at = timelineTick(mid);
        if (at && *at < from) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      for (std::size_t k = lo; k < count; ++k) {
        const std::optional<std::int64_t> at = timelineTick(k);
        if (!at || *at >= to) break;
        if (*at >= from) beats.push_back(*at);
      }
    }
  }
}

bool CollectBeatGuidesInRange(const Project& project, const Sequence& sequence, std::int64_t from,
                              std::int64_t to, double ticksPerPixel, float minSpacing,
                              std::vector<std::int64_t>& beats) {
  beats.clear();
  CollectBeatGuidesBetween(project, sequence, {}, from, to, beats);
  if (beats.empty()) return false;
  std::sort(beats.begin(), beats.end());
  beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
  if (beats.size() >= 2 && ticksPerPixel > 0.0 && minSpacing > 0.0f) {
    for (std::size_t i = 1; i < beats.size(); ++i) {
      const double pixels = static_cast<double>(beats[i] - beats[i - 1]) / ticksPerPixel;
      if (pixels < static_cast<double>(minSpacing)) {
        beats.clear();
        return false;
      }
    }
  }
  return true;
}

std::vector<std::uint64_t> ExpandSelectionWithGroups(const Sequence& sequence,
                                                     const std::vector<std::uint64_t>& clipIds) {
  std::vector<std::uint64_t> expanded;
  std::set<std::uint64_t> visited;
  std::vector<std::uint64_t> pending = clipIds;
  while (!pending.empty()) {
    const std::uint64_t id = pending.back();
    pending.pop_back();
    if (sequence.FindClip(id) == nullptr || !visited.insert(id).second) continue;
    expanded.push_back(id);
    // ClipsGroupedWith answers the clip itself, its link group and its group, one step; the
    // work list carries the closure through chains of shares.
    for (const std::uint64_t other : sequence.ClipsGroupedWith(id)) {
      if (!visited.contains(other)) pending.push_back(other);
    }
  }
  std::sort(expanded.begin(), expanded.end());
  return expanded;
}

BeatEditPlan PlanCutOnBeats(const Sequence& sequence, const Project& project,
                            const std::vector<std::uint64_t>& clipIds) {
  BeatEditPlan plan;
  Prepare(sequence, project, clipIds, false, plan);
  if (plan.status != BeatEditStatus::Ready) return plan;
  for (const std::uint64_t id : plan.targetClipIds) {
    const Clip& clip = *sequence.FindClip(id);
    const auto inside = std::count_if(plan.beats.begin(), plan.beats.end(),
                                      [&](std::int64_t beat) { return Holds(clip, beat); });
    plan.cuts += inside;
    if (inside > 0) ++plan.clipsAffected;
  }
  if (plan.cuts == 0) plan.status = BeatEditStatus::NoBeatsInRange;
  return plan;
}

BeatEditPlan PlanDistributeToBeats(const Sequence& sequence, const Project& project,
                                   const std::vector<std::uint64_t>& clipIds) {
  BeatEditPlan plan;
  const std::vector<Unit> units = Prepare(sequence, project, clipIds, true, plan);
  if (plan.status != BeatEditStatus::Ready) return plan;
  std::size_t next = static_cast<std::size_t>(
      std::lower_bound(plan.beats.begin(), plan.beats.end(), units.front().earliest) -
      plan.beats.begin());
  if (next == plan.beats.size()) {
    plan.status = BeatEditStatus::NoBeatsInRange;
    return plan;
  }
  Placement placement(sequence, units, plan.targetClipIds);
  for (std::size_t u = 0; u < units.size(); ++u) {
    const Unit& unit = units[u];
    bool placed = false;
    while (!placed && next < plan.beats.size()) {
      const std::optional<std::int64_t> offset = CheckedSub(plan.beats[next++], unit.earliest);
      const auto landed = offset ? placement.Try(unit, u, *offset) : std::nullopt;
      if (!landed) continue;
      placement.Place(*landed);
      placed = true;
      for (const auto& [id, range] : *landed) {
        if (*offset == 0) continue;
        const std::int64_t from = range.first - *offset;
        plan.moves.push_back({id, placement.TrackOf(id), from, range.first});
      }
    }
    if (!placed) {
      for (std::size_t rest = u; rest < units.size(); ++rest)
        plan.unplacedClips += static_cast<std::int64_t>(units[rest].clipIds.size());
      break;
    }
  }
  plan.clipsAffected = static_cast<std::int64_t>(plan.moves.size());
  if (plan.moves.empty()) {
    const bool noneFit = plan.unplacedClips == static_cast<std::int64_t>(plan.targetClipIds.size());
    plan.status = noneFit ? BeatEditStatus::NoBeatsInRange : BeatEditStatus::NothingToDo;
  }
  return plan;
}

std::unique_ptr<crl::Command<Project>> CutOnBeats(std::uint64_t sequenceId,
                                                  std::vector<std::uint64_t> clipIds) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Cut on Beats", sequenceId,
      [ids = std::move(clipIds)](Project& project, Sequence& sequence) {
        const BeatEditPlan plan = PlanCutOnBeats(sequence, project, ids);
        switch (plan.status) {
          case BeatEditStatus::Ready:
            return CutAll(project, sequence, plan);
          case BeatEditStatus::NoBeatsInRange:
          case BeatEditStatus::NothingToDo:
            return EditResult::NothingToChange;
          default:
            return EditResult::Refused;
        }
      },
      true);
}

std::unique_ptr<crl::Command<Project>> DistributeToBeats(std::uint64_t sequenceId,
                                                         std::vector<std::uint64_t> clipIds) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Distribute to Beats", sequenceId,
      [ids = std::move(clipIds)](Project& project, Sequence& sequence) {
        const BeatEditPlan plan = PlanDistributeToBeats(sequence, project, ids);
        switch (plan.status) {
          case BeatEditStatus::Ready:
            return MoveAll(sequence, plan);
          case BeatEditStatus::NothingToDo:
            return EditResult::NothingToChange;
          default:
            return EditResult::Refused;
        }
      },
      true);
}

}  // namespace rhv::project::commands
