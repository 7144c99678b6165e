#include "project/commands/trim/slip_slide.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "platform/time/tick_math.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/trim/trim_clips.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

// A cycling animated image plays forwards through its loops, whatever its direction.
bool PlaysBackwards(const Clip& clip) {
  return clip.speed.reverse && clip.animatedImage.cycleDuration <= 0;
}

// The offset limited to what the clip can take. An unknown handle does not limit; it is a
// marker, never a length to negate.
std::int64_t ClampSlip(std::int64_t offset, const Clip& clip, std::int64_t length,
                       bool timelineDelta) {
  if (timelineDelta) {
    if (offset > 0) {
      const std::int64_t head = clip.HeadHandle(length);
      return head == kNoHandle ? offset : std::min(offset, std::max<std::int64_t>(head, 0));
    }
    const std::int64_t tail = clip.TailHandle(length);
    return tail == kNoHandle ? offset : std::max(offset, -std::max<std::int64_t>(tail, 0));
  }
  if (offset < 0) return std::max(offset, -std::max<std::int64_t>(clip.sourceIn, 0));
  if (length <= 0) return offset;
  return std::min(offset, std::max<std::int64_t>(length - clip.sourceOut, 0));
}

EditResult Slip(const Project& project, Sequence& sequence, const std::vector<std::uint64_t>& ids,
                std::int64_t delta, bool timelineDelta) {
  std::int64_t offset = delta;
  for (std::uint64_t id : ids) {
    const Clip* clip = FindUnlockedClip(sequence, id);
    if (clip == nullptr) return EditResult::Refused;
    offset = ClampSlip(offset, *clip, project.ClipSourceDuration(*clip), timelineDelta);
  }
  if (offset == 0) return EditResult::Refused;

  bool moved = false;
  for (std::uint64_t id : ids) {
    EditableClip found = FindEditableClip(sequence, id);
    if (!found) continue;
    Clip& clip = *found.clip;
    const std::int64_t length = project.ClipSourceDuration(clip);
    std::int64_t shift = offset;
    if (timelineDelta) {
      shift = clip.SourceDurationOf(offset);
      if (!PlaysBackwards(clip)) {
        // Dragging the picture right shows earlier material.
        shift = shift == std::numeric_limits<std::int64_t>::min()
                    ? std::numeric_limits<std::int64_t>::max()
                    : -shift;
      }
      shift = std::max(shift, -std::max<std::int64_t>(clip.sourceIn, 0));
      if (length > 0) shift = std::min(shift, std::max<std::int64_t>(length - clip.sourceOut, 0));
    }
    const std::optional<std::int64_t> in = CheckedAdd(clip.sourceIn, shift);
    const std::optional<std::int64_t> out = CheckedAdd(clip.sourceOut, shift);
    if (!in || !out) return EditResult::Refused;
    if (shift == 0) continue;
    clip.sourceIn = *in;
    clip.sourceOut = *out;
    moved = true;
  }
  return moved ? EditResult::Applied : EditResult::Refused;
}

// A clip touching a slid clip, with the edges it takes.
struct Neighbour {
  std::uint64_t trackId = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// The neighbour with its edges moved on a track of its own, so only its length and source
// limit it.
std::optional<Clip> Absorb(const Project& project, const Clip& clip, TrackKind kind,
                           const Neighbour& wanted, crl::Rational rate) {
  Track scratch(0, kind, u"");
  if (!scratch.InsertClip(clip)) return std::nullopt;
  const std::int64_t end = clip.timelineStart + clip.timelineDuration;
  const auto head = [&] {
    return wanted.start == clip.timelineStart || scratch.TrimClipStart(clip.id, wanted.start, rate);
  };
  const auto tail = [&] {
    return wanted.end == end || scratch.TrimClipEnd(clip.id, wanted.end, rate);
  };
  if (!(wanted.end > end ? tail() && head() : head() && tail())) return std::nullopt;
  const Clip& adjusted = *scratch.FindClip(clip.id);
  const std::int64_t length = project.ClipSourceDuration(adjusted);
  if (adjusted.sourceIn < 0 || adjusted.sourceIn >= adjusted.sourceOut) return std::nullopt;
  if (length > 0 && adjusted.sourceOut > length) return std::nullopt;
  return adjusted;
}

EditResult Slide(const Project& project, Sequence& sequence, const std::set<std::uint64_t>& ids,
                 std::int64_t delta) {
  const crl::Rational rate = sequence->settings.frameRate;
  std::vector<std::pair<std::uint64_t, Clip>> kept;  // track, clip at its new place
  std::map<std::uint64_t, Neighbour> neighbours;
  bool changed = false;
  for (std::uint64_t id : ids) {
    const Clip* clip = FindUnlockedClip(sequence, id);
    if (clip == nullptr) return EditResult::Refused;
    const Track& track = *sequence.FindTrackOfClip(id);
    const std::optional<std::int64_t> moved = CheckedAdd(clip->timelineStart, delta);
    if (!moved) return EditResult::Refused;
    const std::int64_t start = crl::SnapToFrame(*moved, rate);
    const std::optional<std::int64_t> end = CheckedAdd(start, clip->timelineDuration);
    if (start < 0 || !end) return EditResult::Refused;
    const std::int32_t index = track.ClipIndexOf(id);
    const ClipList& clips = *track->clips;
    const auto touch = [&](std::int32_t at, bool before) {
      if (at < 0 || static_cast<std::size_t>(at) >= clips.size()) return;
      const Clip& other = *clips[static_cast<std::size_t>(at)];
      if (ids.count(other.id) != 0) return;
      const std::int64_t otherEnd = other.timelineStart + other.timelineDuration;
      if (before ? otherEnd != clip->timelineStart
                 : other.timelineStart != clip->timelineStart + clip->timelineDuration) {
        return;
      }
      Neighbour& entry =
          neighbours.try_emplace(other.id, Neighbour{track->id, other.timelineStart, otherEnd})
              .first->second;
      (before ? entry.end : entry.start) = before ? start : *end;
    };
    touch(index - 1, true);
    touch(index + 1, false);
    Clip slid = *clip;
    slid.timelineStart = start;
    changed = changed || start != clip->timelineStart;
    kept.emplace_back(track->id, std::move(slid));
  }
  if (!changed) return EditResult::NothingToChange;

  for (const auto& [id, wanted] : neighbours) {
    const Track* track = sequence.FindTrack(wanted.trackId);
    const Clip* clip = track == nullptr ? nullptr : track->FindClip(id);
    if (clip == nullptr) return EditResult::Refused;
    std::optional<Clip> adjusted = Absorb(project, *clip, (*track)->kind, wanted, rate);
    if (!adjusted) return EditResult::Refused;
    kept.emplace_back(wanted.trackId, std::move(*adjusted));
  }
  return ReplaceClips(sequence, std::move(kept)) ? EditResult::Applied : EditResult::Refused;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SlipClipsImpl(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> clipIds,
                                                     std::int64_t delta, bool timelineDelta) {
  if (clipIds.empty() || delta == 0) return nullptr;
  std::sort(clipIds.begin(), clipIds.end());
  clipIds.erase(std::unique(clipIds.begin(), clipIds.end()), clipIds.end());
  return std::make_unique<command_detail::SequenceEdit>(
      u"Slip", sequenceId,
      [ids = std::move(clipIds), delta, timelineDelta](Project& project, Sequence& sequence) {
        return Slip(project, sequence, ids, delta, timelineDelta);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SlipClipsBySourceTicks(std::uint64_t sequenceId,
                                                              std::vector<std::uint64_t> clipIds,
                                                              std::int64_t delta) {
  return SlipClipsImpl(sequenceId, std::move(clipIds), delta, false);
}

std::unique_ptr<crl::Command<Project>> SlipClipsByTimelineTicks(std::uint64_t sequenceId,
                                                                std::vector<std::uint64_t> clipIds,
                                                                std::int64_t delta) {
  return SlipClipsImpl(sequenceId, std::move(clipIds), delta, true);
}

std::unique_ptr<crl::Command<Project>> SlideClips(std::uint64_t sequenceId,
                                                  std::vector<std::uint64_t> clipIds,
                                                  std::int64_t delta) {
  if (clipIds.empty() || delta == 0) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Slide", sequenceId,
      [ids = std::set<std::uint64_t>(clipIds.begin(), clipIds.end()), delta](
          Project& project, Sequence& sequence) { return Slide(project, sequence, ids, delta); },
      true);
}

}  // namespace rhv::project::commands
