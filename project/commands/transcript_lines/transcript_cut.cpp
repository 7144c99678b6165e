#include "project/commands/transcript_lines/transcript_cut.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/timeline/remove_clips.h"
#include "project/commands/transcript_lines/line_range_surgery.h"

namespace rhv::project::commands {

using command_detail::EditResult;

namespace {

using crl::ticks::SaturatingAdd;

std::int64_t TotalLength(const std::vector<LineRange>& ranges) {
  std::int64_t total = 0;
  for (const LineRange& range : ranges)
    total = SaturatingAdd(total, range.end - range.start);
  return total;
}

std::int64_t DropDestination(std::int64_t destination, crl::Rational rate) {
  return std::max<std::int64_t>(FrameFloor(destination, rate), 0);
}

std::unique_ptr<crl::Command<Project>> Edit(std::u16string label, std::uint64_t sequenceId,
                                            command_detail::SequenceEdit::Mutator mutator,
                                            bool affectsPlayback = true) {
  return std::make_unique<command_detail::SequenceEdit>(std::move(label), sequenceId,
                                                        std::move(mutator), affectsPlayback);
}

// The group with the id for change, or null.
TranscriptGroup* FindGroup(Sequence& sequence, std::uint64_t groupId) {
  const auto& groups = *sequence->transcriptGroups;
  const auto found = std::find_if(groups.begin(), groups.end(),
                                  [groupId](const TranscriptGroup& g) { return g.id == groupId; });
  if (found == groups.end()) return nullptr;
  return &sequence.MutableTranscriptGroups()[static_cast<std::size_t>(found - groups.begin())];
}

// Sets one field of a group: equal values change nothing, an unknown group refuses.
template <typename Value>
std::unique_ptr<crl::Command<Project>> SetGroupField(std::u16string label, std::uint64_t sequenceId,
                                                     std::uint64_t groupId,
                                                     Value TranscriptGroup::*field, Value value,
                                                     bool affectsPlayback) {
  if (groupId == 0) return nullptr;
  return Edit(
      std::move(label), sequenceId,
      [groupId, field, value = std::move(value)](Project&, Sequence& sequence) {
        const auto& groups = *sequence->transcriptGroups;
        const auto found =
            std::find_if(groups.begin(), groups.end(),
                         [groupId](const TranscriptGroup& g) { return g.id == groupId; });
        if (found == groups.end()) return EditResult::Refused;
        if ((*found).*field == value) return EditResult::NothingToChange;
        FindGroup(sequence, groupId)->*field = value;
        return EditResult::Applied;
      },
      affectsPlayback);
}

}  // namespace

std::vector<LineRange> NormalizeLineRanges(std::vector<LineRange> ranges, crl::Rational rate) {
  for (LineRange& range : ranges) {
    range.start = std::max<std::int64_t>(FrameFloor(range.start, rate), 0);
    range.end = std::max(FrameFloor(range.end, rate), range.start);
  }
  std::sort(ranges.begin(), ranges.end(), [](const LineRange& a, const LineRange& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<LineRange> joined;
  for (const LineRange& range : ranges) {
    if (range.start >= range.end) continue;
    if (!joined.empty() && range.start <= joined.back().end) {
      joined.back().end = std::max(joined.back().end, range.end);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

const char16_t* TranscriptCutStatusText(TranscriptCutStatus status) {
  switch (status) {
    case TranscriptCutStatus::Ready:
      return u"Ready";
    case TranscriptCutStatus::NoSequence:
      return u"Open a sequence first";
    case TranscriptCutStatus::NoLines:
      return u"Select a line";
    case TranscriptCutStatus::NothingToRemove:
      return u"Nothing to remove";
    case TranscriptCutStatus::TrackLocked:
      return u"Unlock a track to edit";
    case TranscriptCutStatus::BadDestination:
      return u"Move the lines somewhere outside themselves";
  }
  return u"Nothing to do";
}

std::unordered_set<std::uint64_t> CollectUnlockedTracks(const Sequence& sequence,
                                                        std::uint64_t* lockedWithClips) {
  std::unordered_set<std::uint64_t> unlocked;
  std::uint64_t locked = 0;
  for (const Track* track : sequence.Tracks()) {
    if (!(*track)->locked) {
      unlocked.insert((*track)->id);
    } else if (!(*track)->clips->empty()) {
      ++locked;
    }
  }
  if (lockedWithClips != nullptr) *lockedWithClips = locked;
  return unlocked;
}

TranscriptCutPlan PlanTranscriptCut(const Sequence& sequence,
                                    const std::vector<LineRange>& ranges) {
  TranscriptCutPlan plan;
  plan.resultingDuration = sequence.Duration();
  if (ranges.empty()) return plan;
  plan.ranges = NormalizeLineRanges(ranges, sequence->settings.frameRate);
  if (plan.ranges.empty()) {
    plan.status = TranscriptCutStatus::NothingToRemove;
    return plan;
  }
  const auto unlocked = CollectUnlockedTracks(sequence, &plan.lockedTracksKept);
  if (unlocked.empty()) {
    plan.status = TranscriptCutStatus::TrackLocked;
    return plan;
  }
  plan.removed = TotalLength(plan.ranges);
  std::int64_t duration = 0;
  for (const Track* track : sequence.Tracks()) {
    if ((*track)->kind == TrackKind::Transcript || (*track)->clips->empty()) continue;
    if ((*track)->locked) {
      duration = std::max(duration, ClipEnd(*(*track)->clips->back()));
      continue;
    }
    for (const ClipHandle& clip : *(*track)->clips) {
      duration = std::max({duration, RippledTime(plan.ranges, clip->timelineStart),
                           RippledTime(plan.ranges, ClipEnd(*clip))});
    }
  }
  plan.resultingDuration = duration;
  plan.status = TranscriptCutStatus::Ready;
  return plan;
}

TranscriptCutPlan PlanTranscriptLineDelete(const Sequence& sequence,
                                           const std::vector<LineRange>& ranges) {
  return PlanTranscriptCut(sequence, ranges);
}

TranscriptCutPlan PlanTranscriptLineMove(const Sequence& sequence,
                                         const std::vector<LineRange>& ranges,
                                         std::int64_t destination) {
  TranscriptCutPlan plan = PlanTranscriptCut(sequence, ranges);
  if (plan.status != TranscriptCutStatus::Ready) return plan;
  const std::int64_t drop = DropDestination(destination, sequence->settings.frameRate);
  const bool inside =
      std::any_of(plan.ranges.begin(), plan.ranges.end(),
                  [drop](const LineRange& r) { return r.start < drop && drop < r.end; });
  if (inside) {
    plan.status = TranscriptCutStatus::BadDestination;
  } else if (plan.ranges.size() == 1 && plan.ranges.front().start == drop) {
    plan.status = TranscriptCutStatus::NothingToRemove;
  }
  plan.resultingDuration = sequence.Duration();
  return plan;
}

std::unique_ptr<crl::Command<Project>> CreateTranscriptCutSequence(
    std::uint64_t mediaId, std::uint64_t binId, std::u16string name,
    std::shared_ptr<std::uint64_t> createdSequenceId) {
  if (mediaId == 0) return nullptr;
  return std::make_unique<command_detail::ProjectEdit>(
      u"Create Transcript-Cut Sequence",
      [mediaId, binId, name = std::move(name),
       createdSequenceId = std::move(createdSequenceId)](Project& project) {
        const MediaItem* found = project.FindMedia(mediaId);
        if (found == nullptr || found->videoStreams < 1 || found->audioStreams < 1 ||
            found->duration <= 0) {
          return EditResult::Refused;
        }
        const MediaItem item = *found;
        // A rate that cannot give frames would leave a sequence without a frame grid.
        const crl::Rational rate =
            crl::IsUsableRate(item.frameRate) ? item.frameRate : crl::Rational{30, 1};
        Sequence& added = project.AddSequence(
            name.empty() ? item.name : name, rate, item.width > 0 ? item.width : 1920,
            item.height > 0 ? item.height : 1080, item.sampleRate > 0 ? item.sampleRate : 48000,
            SequenceKind::TranscriptCut, binId);
        const std::uint64_t sequenceId = added->id;
        if (createdSequenceId) *createdSequenceId = sequenceId;
        Sequence& sequence = *project.MutableSequence(sequenceId);
        if (sequence->videoTracks.empty()) sequence.AddVideoTrack(project.NextId(), u"V1");
        if (sequence->audioTracks.empty()) sequence.AddAudioTrack(project.NextId(), u"A1");
        sequence.AddTranscriptTrack(project.NextId(), u"Transcript");
        const std::uint64_t linkGroupId = project.NextId();
        const std::pair<ClipKind, std::uint64_t> places[] = {
            {ClipKind::Video, sequence->videoTracks.front()->id},
            {ClipKind::Audio, sequence->audioTracks.front()->id},
            {ClipKind::Transcript, sequence->transcriptTracks.back()->id},
        };
        for (const auto& [kind, trackId] : places) {
          Clip clip;
          clip.id = project.NextId();
          clip.kind = kind;
          clip.sourceId = mediaId;
          clip.sourceIn = 0;
          clip.sourceOut = item.duration;
          clip.timelineStart = 0;
          clip.linkGroupId = linkGroupId;
          clip.UpdateTimelineDuration(rate);
          if (!sequence.MutableTrack(trackId)->InsertClip(std::move(clip))) {
            return EditResult::Refused;
          }
        }
        sequence.RepairActiveTrack();
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> DeleteTranscriptLines(std::uint64_t sequenceId,
                                                             std::vector<LineRange> ranges) {
  if (ranges.empty()) return nullptr;
  return Edit(u"Delete Lines", sequenceId,
              [ranges = std::move(ranges)](Project& project, Sequence& sequence) {
                const TranscriptCutPlan plan = PlanTranscriptLineDelete(sequence, ranges);
                if (plan.status != TranscriptCutStatus::Ready) return EditResult::Refused;
                const auto tracks = CollectUnlockedTracks(sequence, nullptr);
                switch (RippleDeleteTimeRanges(project, sequence, tracks, plan.ranges)) {
                  case RippleDeleteResult::Failed:
                    return EditResult::Refused;
                  case RippleDeleteResult::NothingRemoved:
                    return EditResult::NothingToChange;
                  case RippleDeleteResult::Removed:
                    break;
                }
                sequence.MutableTranscriptGroups() =
                    ShiftTranscriptGroupsAfterDelete(*sequence->transcriptGroups, plan.ranges);
                return EditResult::Applied;
              });
}

std::unique_ptr<crl::Command<Project>> MoveTranscriptLines(std::uint64_t sequenceId,
                                                           std::vector<LineRange> ranges,
                                                           std::int64_t destination) {
  if (ranges.empty()) return nullptr;
  return Edit(
      u"Move Lines", sequenceId,
      [ranges = std::move(ranges), destination](Project& project, Sequence& sequence) {
        const TranscriptCutPlan plan = PlanTranscriptLineMove(sequence, ranges, destination);
        if (plan.status == TranscriptCutStatus::NothingToRemove) {
          return EditResult::NothingToChange;
        }
        if (plan.status != TranscriptCutStatus::Ready) return EditResult::Refused;
        const std::vector<LineRange>& cut = plan.ranges;
        const auto tracks = CollectUnlockedTracks(sequence, nullptr);
        const std::set<std::uint64_t> ordered(tracks.begin(), tracks.end());
        const crl::Rational rate = sequence->settings.frameRate;
        const std::int64_t drop = DropDestination(destination, rate);

        for (auto range = cut.rbegin(); range != cut.rend(); ++range) {
          if (!SplitTracksAt(project, sequence, tracks, range->end) ||
              !SplitTracksAt(project, sequence, tracks, range->start)) {
            return EditResult::Refused;
          }
        }

        // The pieces form one block in range order, each at its offset in it.
        struct Piece {
          std::uint64_t trackId = 0;
          Clip clip;
          std::int64_t offset = 0;
        };
        std::vector<Piece> pieces;
        std::int64_t before = 0;
        for (const LineRange& range : cut) {
          for (std::uint64_t trackId : ordered) {
            const Track* track = sequence.FindTrack(trackId);
            if (track == nullptr) return EditResult::Refused;
            for (const ClipHandle& clip : *(*track)->clips) {
              if (clip->timelineStart >= range.start && ClipEnd(*clip) <= range.end) {
                pieces.push_back({trackId, *clip, clip->timelineStart - range.start + before});
              }
            }
          }
          before = SaturatingAdd(before, range.end - range.start);
        }
        if (pieces.empty()) return EditResult::NothingToChange;

        for (auto range = cut.rbegin(); range != cut.rend(); ++range) {
          if (!RemoveClipsWithin(sequence, tracks, *range) ||
              !RippleShift(sequence, ordered, range->end, range->start - range->end, {})) {
            return EditResult::Refused;
          }
        }

        std::int64_t removedBefore = 0;
        for (const LineRange& range : cut) {
          if (range.end <= drop)
            removedBefore = SaturatingAdd(removedBefore, range.end - range.start);
        }
        const std::int64_t at = drop - removedBefore;
        const std::int64_t block = TotalLength(cut);
        if (block >= 1) {
          for (std::uint64_t trackId : ordered) {
            Track* track = sequence.MutableTrack(trackId);
            if (track == nullptr) return EditResult::Refused;
            const std::uint64_t rightId = project.NextId();
            track->InsertTime(at, block, rightId, rate);
            ReissueEffectIds(project, *track, rightId);
          }
        }
        for (Piece& piece : pieces) {
          Track* track = sequence.MutableTrack(piece.trackId);
          piece.clip.timelineStart = SaturatingAdd(at, piece.offset);
          if (track == nullptr || !track->InsertClip(std::move(piece.clip))) {
            return EditResult::Refused;
          }
        }
        sequence.MutableTranscriptGroups() =
            MoveTranscriptGroups(*sequence->transcriptGroups, cut, drop);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> GroupTranscriptLines(
    std::uint64_t sequenceId, std::vector<LineRange> ranges, std::u16string name,
    std::shared_ptr<std::uint64_t> createdGroupId) {
  if (ranges.empty()) return nullptr;
  return Edit(u"Group Lines", sequenceId,
              [ranges = std::move(ranges), name = std::move(name),
               createdGroupId = std::move(createdGroupId)](Project& project, Sequence& sequence) {
                const std::vector<LineRange> normal =
                    NormalizeLineRanges(ranges, sequence->settings.frameRate);
                if (normal.empty()) return EditResult::Refused;
                TranscriptGroup group;
                group.id = project.NextId();
                group.name = name.empty() ? std::u16string(u"Group") : name;
                group.start = normal.front().start;
                group.end = normal.back().end;
                if (group.start >= group.end) return EditResult::Refused;
                if (createdGroupId) *createdGroupId = group.id;
                sequence.MutableTranscriptGroups().push_back(std::move(group));
                return EditResult::Applied;
              });
}

std::unique_ptr<crl::Command<Project>> UngroupTranscriptGroup(std::uint64_t sequenceId,
                                                              std::uint64_t groupId) {
  if (groupId == 0) return nullptr;
  return Edit(u"Ungroup Lines", sequenceId, [groupId](Project&, Sequence& sequence) {
    if (FindGroup(sequence, groupId) == nullptr) return EditResult::Refused;
    std::erase_if(sequence.MutableTranscriptGroups(),
                  [groupId](const TranscriptGroup& g) { return g.id == groupId; });
    return EditResult::Applied;
  });
}

std::unique_ptr<crl::Command<Project>> SetTranscriptGroupCollapsed(std::uint64_t sequenceId,
                                                                   std::uint64_t groupId,
                                                                   bool collapsed) {
  return SetGroupField(u"Collapse Group", sequenceId, groupId, &TranscriptGroup::collapsed,
                       collapsed, false);
}

std::unique_ptr<crl::Command<Project>> SetTranscriptGroupColor(std::uint64_t sequenceId,
                                                               std::uint64_t groupId,
                                                               std::int32_t color) {
  return SetGroupField(u"Set Group Color", sequenceId, groupId, &TranscriptGroup::color, color,
                       true);
}

std::unique_ptr<crl::Command<Project>> SetTranscriptGroupName(std::uint64_t sequenceId,
                                                              std::uint64_t groupId,
                                                              std::u16string name) {
  return SetGroupField(u"Rename Group", sequenceId, groupId, &TranscriptGroup::name,
                       std::move(name), true);
}

}  // namespace rhv::project::commands
