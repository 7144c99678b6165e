#include "project/commands/trim/trim_clips.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/timeline/remove_clips.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

struct Working {
  std::uint64_t trackId = 0;
  ClipTrim trim;
  std::int64_t oldStart = 0;
  std::int64_t oldEnd = 0;
  std::int64_t position = 0;  // snapped
  std::uint64_t linkGroupId = 0;

  bool Moves() const { return position != (trim.edge == TrimEdge::Head ? oldStart : oldEnd); }
};

struct RippleGroup {
  std::int64_t point = 0;
  std::int64_t shift = 0;
  std::set<std::uint64_t> tracks;
  std::map<std::uint64_t, std::uint64_t> kept;  // track, trimmed clip that must not move
};

bool TrimOnTrack(Track& track, const ClipTrim& trim, std::int64_t position, crl::Rational rate) {
  return trim.edge == TrimEdge::Head ? track.TrimClipStart(trim.clipId, position, rate)
                                     : track.TrimClipEnd(trim.clipId, position, rate);
}

// The clip trimmed where no neighbour can block it: on a track of its own.
std::optional<Clip> TrimAlone(const Clip& clip, TrackKind kind, const ClipTrim& trim,
                              std::int64_t position, crl::Rational rate) {
  Track scratch(0, kind, u"");
  if (!scratch.InsertClip(clip) || !TrimOnTrack(scratch, trim, position, rate)) {
    return std::nullopt;
  }
  return *scratch.FindClip(clip.id);
}

EditResult Trim(const Project& project, Sequence& sequence, const std::vector<ClipTrim>& trims,
                bool ripple) {
  const crl::Rational rate = sequence->settings.frameRate;
  std::vector<Working> working;
  std::set<std::uint64_t> named;
  for (const ClipTrim& trim : trims) {
    if (!named.insert(trim.clipId).second) return EditResult::Refused;
    const Clip* clip = FindUnlockedClip(sequence, trim.clipId);
    if (clip == nullptr) return EditResult::Refused;
    Working entry;
    entry.trackId = (*sequence.FindTrackOfClip(trim.clipId))->id;
    entry.trim = trim;
    entry.oldStart = clip->timelineStart;
    entry.oldEnd = ClipEnd(*clip);
    entry.position = crl::SnapToFrame(trim.position, rate);
    entry.linkGroupId = clip->linkGroupId;
    if (entry.Moves() && !TrimmedClip(project, *clip, trim.edge, entry.position, rate)) {
      return EditResult::Refused;
    }
    working.push_back(entry);
  }

  bool changed = false;
  std::vector<RippleGroup> groups;
  std::int64_t earliest = crl::ticks::kTickMax;
  for (const Working& entry : working) {
    if (!entry.Moves()) continue;
    Track* track = sequence.MutableTrack(entry.trackId);
    if (track == nullptr) return EditResult::Refused;
    changed = true;
    earliest = std::min({earliest, entry.oldStart, entry.position});
    if (!ripple) {
      if (!TrimOnTrack(*track, entry.trim, entry.position, rate)) return EditResult::Refused;
      continue;
    }
    std::optional<Clip> trimmed = TrimAlone(*track->FindClip(entry.trim.clipId), (*track)->kind,
                                            entry.trim, entry.position, rate);
    if (!trimmed) return EditResult::Refused;
    std::int64_t point = entry.oldEnd;
    if (entry.linkGroupId != 0) {
      for (const Working& other : working) {
        if (other.linkGroupId == entry.linkGroupId && other.trim.edge == entry.trim.edge &&
            other.position == entry.position && other.oldStart == entry.oldStart) {
          point = std::max(point, other.oldEnd);
        }
      }
    }
    std::int64_t shift = 0;
    if (entry.trim.edge == TrimEdge::Tail) {
      shift = trimmed->timelineStart + trimmed->timelineDuration - point;
    } else {
      // The head moved, but the clip keeps its start: its end, and what follows, move instead.
      shift = entry.oldStart - trimmed->timelineStart;
      trimmed->timelineStart = entry.oldStart;
    }
    *track->MutableClip(entry.trim.clipId) = std::move(*trimmed);
    if (shift == 0) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const RippleGroup& g) {
      return g.point == point && g.shift == shift;
    });
    if (group == groups.end()) {
      groups.push_back({point, shift, {}, {}});
      group = std::prev(groups.end());
    }
    // One boundary would be moved twice.
    if (!group->tracks.insert(entry.trackId).second) return EditResult::Refused;
    group->kept[entry.trackId] = entry.trim.clipId;
  }

  if (!ripple) {
    // A plain trim never takes a clip past its neighbours, so the order stands and only the
    // trimmed clip and the one after it, each against the clip before, need checking: the edit
    // costs what it changes, not the length of the track.
    for (const Working& entry : working) {
      const Track* track = sequence.FindTrack(entry.trackId);
      if (!entry.Moves() || track == nullptr) continue;
      const std::int32_t index = track->ClipIndexOf(entry.trim.clipId);
      if (index < 0) return EditResult::Refused;
      const auto at = static_cast<std::size_t>(index);
      if (!track->ClipsAreValid(rate, at, at + 2)) return EditResult::Refused;
    }
  } else {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RippleGroup& a, const RippleGroup& b) { return a.point > b.point; });
    for (const RippleGroup& group : groups) {
      if (!RippleShift(sequence, group.tracks, group.point, group.shift, group.kept))
        return EditResult::Refused;
    }
    // Nothing before the earliest trimmed edge moved: a shift takes only clips at or after its
    // point, and lands them at or after the new edge (a tail's position, a head's old start).
    for (const Track* track : sequence.Tracks()) {
      if (!TrackValidFrom(*track, rate, earliest)) return EditResult::Refused;
    }
  }
  return changed ? EditResult::Applied : EditResult::NothingToChange;
}

}  // namespace

std::optional<Clip> TrimmedClip(const Project& project, const Clip& clip, TrimEdge edge,
                                std::int64_t position, crl::Rational frameRate) {
  const std::optional<std::int64_t> end = CheckedAdd(clip.timelineStart, clip.timelineDuration);
  if (!end) return std::nullopt;
  const std::optional<std::int64_t> duration = edge == TrimEdge::Tail
                                                   ? CheckedSub(position, clip.timelineStart)
                                                   : CheckedSub(*end, position);
  if (!duration || *duration <= 0) return std::nullopt;
  Clip trimmed = clip;
  if (!trimmed.SetTimelineDuration(*duration, edge == TrimEdge::Tail, frameRate)) {
    return std::nullopt;
  }
  if (edge == TrimEdge::Head) trimmed.timelineStart = *end - trimmed.timelineDuration;
  const std::int64_t length = project.ClipSourceDuration(clip);
  if (trimmed.sourceIn < 0 || trimmed.sourceIn >= trimmed.sourceOut) return std::nullopt;
  if (length > 0 && trimmed.sourceOut > length) return std::nullopt;
  return trimmed;
}

bool TrackValidFrom(const Track& track, crl::Rational frameRate, std::int64_t tick) {
  const std::int32_t from = std::max<std::int32_t>(track.LowerBoundIndex(tick) - 1, 0);
  return track.ClipsAreValid(frameRate, static_cast<std::size_t>(from), track->clips->size());
}

std::unique_ptr<crl::Command<Project>> TrimClips(std::uint64_t sequenceId,
                                                 std::vector<ClipTrim> trims, bool ripple) {
  if (trims.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      ripple ? u"Ripple Trim" : u"Trim", sequenceId,
      [trims = std::move(trims), ripple](Project& project, Sequence& sequence) {
        return Trim(project, sequence, trims, ripple);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> TrimClip(std::uint64_t sequenceId, std::uint64_t clipId,
                                                TrimEdge edge, std::int64_t position, bool ripple) {
  return TrimClips(sequenceId, {ClipTrim{clipId, edge, position}}, ripple);
}

}  // namespace rhv::project::commands
