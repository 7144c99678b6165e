#include "project/commands/timeline/story_reorder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/time/saturating_ticks.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

EditResult Reorder(Project& project, Sequence& sequence, std::uint64_t clipId,
                   std::uint64_t beforeId) {
  if (sequence->kind != SequenceKind::Easy) return EditResult::Refused;
  const Clip* card = FindUnlockedClip(sequence, clipId);
  if (card == nullptr) return EditResult::Refused;
  const Track& cardTrack = *sequence.FindTrackOfClip(clipId);
  const std::uint64_t cardTrackId = cardTrack->id;

  std::vector<std::uint64_t> order;
  for (const ClipHandle& clip : *cardTrack->clips)
    order.push_back(clip->id);
  std::vector<std::uint64_t> wanted = order;
  wanted.erase(std::find(wanted.begin(), wanted.end(), clipId));
  if (beforeId != 0) {
    const auto before = std::find(wanted.begin(), wanted.end(), beforeId);
    if (before == wanted.end()) return EditResult::Refused;
    wanted.insert(before, clipId);
  } else {
    wanted.push_back(clipId);
  }
  if (wanted == order) return EditResult::NothingToChange;

  const std::int64_t start = card->timelineStart;
  const std::int64_t length = card->timelineDuration;
  std::vector<std::pair<std::uint64_t, Clip>> kept;  // track, clip
  for (std::uint64_t id : sequence.ClipsGroupedWith(clipId)) {
    const Clip* clip = FindUnlockedClip(sequence, id);
    if (clip == nullptr || clip->timelineStart != start) return EditResult::Refused;
    const Track& track = *sequence.FindTrackOfClip(id);
    const auto sharing =
        std::count_if(track->clips->begin(), track->clips->end(),
                      [start](const ClipHandle& other) { return other->timelineStart == start; });
    // Two clips starting with the card on one track cannot both travel in its place.
    if (sharing != 1) return EditResult::Refused;
    kept.emplace_back(track->id, *clip);
  }
  const std::int64_t end = crl::ticks::SaturatingAdd(start, length);
  for (const auto& [trackId, clip] : kept) {
    Track& track = *sequence.MutableTrack(trackId);
    if (!track.RemoveClip(clip.id) || !track.ShiftClipsFrom(start, -length, 0, true))
      return EditResult::Refused;
    bool anyCut = false;
    for (const Transition& t : *track->transitions)
      anyCut = anyCut || t.cutPoint >= end;
    if (anyCut) {
      for (Transition& t : track.DetachTransitions()) {
        if (t.cutPoint >= end) t.cutPoint -= length;
      }
    }
    track.SortClips();
  }

  std::int64_t destination = 0;
  const Track& closed = *sequence.FindTrack(cardTrackId);
  if (beforeId != 0) {
    const Clip* before = closed.FindClip(beforeId);
    if (before == nullptr) return EditResult::Refused;
    destination = before->timelineStart;
  } else if (!closed->clips->empty()) {
    const Clip& last = *closed->clips->back();
    destination = last.timelineStart + last.timelineDuration;
  }
  const crl::Rational rate = sequence->settings.frameRate;
  for (auto& [trackId, clip] : kept) {
    Track& track = *sequence.MutableTrack(trackId);
    const std::uint64_t rightId = project.NextId();
    track.InsertTime(destination, length, rightId, rate);
    // A clip cut in two by the opening: its right piece's effects take ids of their own.
    ReissueEffectIds(project, track, rightId);
  }
  for (auto& [trackId, clip] : kept) {
    Track& track = *sequence.MutableTrack(trackId);
    clip.timelineStart = destination;
    if (!track.InsertClip(std::move(clip))) return EditResult::Refused;
    track.RepairTransitions();
  }
  return EditResult::Applied;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> ReorderStoryClip(std::uint64_t sequenceId,
                                                        std::uint64_t clipId,
                                                        std::uint64_t beforeClipId) {
  if (clipId == 0 || clipId == beforeClipId) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Reorder Clip", sequenceId,
      [clipId, beforeClipId](Project& project, Sequence& sequence) {
        return Reorder(project, sequence, clipId, beforeClipId);
      },
      true);
}

}  // namespace rhv::project::commands
