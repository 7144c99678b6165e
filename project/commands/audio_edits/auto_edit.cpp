#include "project/commands/audio_edits/auto_edit.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/commands/audio_edits/status_table.h"
#include "project/commands/edits.h"
#include "project/commands/timeline/beat_edits.h"
#include "project/commands/transcript_lines/line_range_surgery.h"
#include "project/commands/transitions/transition_placement.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

constexpr TransitionType kDissolve = 0;

// The ranges' total length before the tick; a range holding the tick counts up to it.
std::int64_t RemovedUpTo(const std::vector<AutoEditRange>& ranges, std::int64_t tick) {
  std::int64_t removed = 0;
  for (const AutoEditRange& range : ranges) {
    if (range.start >= tick) break;
    removed = SaturatingAdd(removed, std::min(tick, range.end) - range.start);
  }
  return removed;
}

std::size_t UnionRoot(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

std::u16string RemovalLabel(const AutoEditSettings& settings) {
  const int kinds = int{settings.removeSilence} + int{settings.removeFillers} +
                    int{settings.removeRepeats};
  if (kinds == 1) {
    if (settings.removeSilence) return u"Remove Silence";
    if (settings.removeFillers) return u"Remove Filler Words";
    return u"Remove Repeated Words";
  }
  return u"Um/Silence Removal";
}

EditResult ApplyUmSilenceRemoval(Project& project, Sequence& sequence,
                                 const std::vector<std::uint64_t>& clipIds,
                                 const AutoEditSettings& settings,
                                 const std::vector<AutoEditRange>& ranges) {
  TrackIdSet targets;
  for (const std::uint64_t id : ExpandSelectionWithGroups(sequence, clipIds)) {
    const Track* track = sequence.FindTrackOfClip(id);
    if (track == nullptr || (*track)->locked) return EditResult::Refused;
    targets.insert((*track)->id);
  }
  if (targets.empty()) return EditResult::Refused;
  std::vector<LineRange> cuts;
  cuts.reserve(ranges.size());
  for (const AutoEditRange& range : ranges)
    cuts.push_back({range.start, range.end});
  if (const EditResult removed =
          RippleDeleteEditResult(RippleDeleteTimeRanges(project, sequence, targets, cuts));
      removed != EditResult::Applied)
    return removed;
  if (settings.softenFrames > 0) {
    const std::int64_t frame = crl::FrameDuration(sequence->settings.frameRate);
    const std::int64_t length =
        crl::ticks::Saturate(static_cast<__int128>(frame) * settings.softenFrames);
    std::int64_t removed = 0;
    const std::set<std::uint64_t> ordered(targets.begin(), targets.end());
    for (const AutoEditRange& range : ranges) {
      const std::int64_t cut = SaturatingSub(range.start, removed);
      for (const std::uint64_t trackId : ordered) {
        Track* track = sequence.MutableTrack(trackId);
        if (track == nullptr || (*track)->kind != TrackKind::Video ||
            track->TransitionAt(cut) != nullptr) {
          continue;
        }
        // A side too short for half the dissolve refuses it; the cut stays hard.
        AddTransitionAtCut(*track, cut, kDissolve, length, TransitionAlignment::Centered,
                           project.NextId());
      }
      removed = SaturatingAdd(removed, range.end - range.start);
    }
  }
  return EditResult::Applied;
}

}  // namespace

std::string_view AutoEditRangeKindName(AutoEditRangeKind kind) {
  switch (kind) {
    case AutoEditRangeKind::Filler:
      return "filler";
    case AutoEditRangeKind::Repeat:
      return "repeat";
    default:
      return "silence";
  }
}

std::string_view AutoEditStatusName(AutoEditStatus status) {
  static constexpr std::string_view kNames[] = {
      "ready",          "no_selection",  "no_audio",   "no_analysis", "analyzing",
      "no_transcript",  "nothing_found", "all_silent", "locked",      "nothing_to_do"};
  return StatusEntry(kNames, status, "nothing_to_do");
}

std::u16string_view AutoEditStatusText(AutoEditStatus status) {
  static constexpr std::u16string_view kTexts[] = {u"Ready",
                                                   u"Select a clip with audio",
                                                   u"The selection has no audio",
                                                   u"Audio analysis is required",
                                                   u"Analyzing audio...",
                                                   u"Transcribe the audio to remove words",
                                                   u"Nothing matched these settings",
                                                   u"The selected clip is entirely silent",
                                                   u"Unlock the selected track",
                                                   u"Choose something to remove"};
  return StatusEntry(kTexts, status, u"Nothing to do");
}

void NormalizeAutoEditRanges(std::vector<AutoEditRange>& ranges) {
  std::stable_sort(ranges.begin(), ranges.end(), [](const AutoEditRange& a, const AutoEditRange& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<AutoEditRange> merged;
  merged.reserve(ranges.size());
  for (AutoEditRange& range : ranges) {
    if (range.start >= range.end) continue;
    if (merged.empty() || range.start > merged.back().end) {
      merged.push_back(std::move(range));
      continue;
    }
    AutoEditRange& last = merged.back();
    last.end = std::max(last.end, range.end);
    if (!range.text.empty()) {
      if (!last.text.empty()) last.text += u", ";
      last.text += range.text;
    }
  }
  ranges = std::move(merged);
}

std::int64_t TrackEndAfterRemoval(const Track& track, const std::vector<AutoEditRange>& ranges) {
  std::int64_t end = 0;
  for (const ClipHandle& clip : *track->clips) {
    std::int64_t c = clip->timelineStart;
    const std::int64_t d = SaturatingAdd(clip->timelineStart, clip->timelineDuration);
    for (const AutoEditRange& range : ranges) {
      if (range.end <= c) continue;
      if (range.start >= d) break;
      if (range.start > c) {
        end = std::max(end, SaturatingSub(range.start, RemovedUpTo(ranges, range.start)));
      }
      c = std::max(c, range.end);
      if (c >= d) break;
    }
    if (c < d) end = std::max(end, SaturatingSub(d, RemovedUpTo(ranges, d)));
  }
  return end;
}

std::int64_t ResultingDurationAfterRemoval(const Sequence& sequence,
                                           const std::set<std::uint64_t>& targetTrackIds,
                                           const std::vector<AutoEditRange>& ranges) {
  std::int64_t duration = 0;
  for (const Track* track : sequence.Tracks()) {
    if (targetTrackIds.contains((*track)->id)) {
      duration = std::max(duration, TrackEndAfterRemoval(*track, ranges));
    } else if (!(*track)->clips->empty()) {
      const Clip& last = *(*track)->clips->back();
      duration = std::max(duration, SaturatingAdd(last.timelineStart, last.timelineDuration));
    }
  }
  return duration;
}

std::vector<AutoEditClipGroup> GroupClipsByLinkAndGroup(const Sequence& sequence,
                                                        const std::vector<std::uint64_t>& clipIds) {
  std::vector<const Clip*> clips;
  std::vector<const Track*> tracks;
  std::vector<std::uint64_t> ids;
  for (const std::uint64_t id : clipIds) {
    const Track* track = sequence.FindTrackOfClip(id);
    const Clip* clip = track != nullptr ? track->FindClip(id) : nullptr;
    if (clip == nullptr) continue;
    clips.push_back(clip);
    tracks.push_back(track);
    ids.push_back(id);
  }
  std::vector<std::size_t> parent(clips.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  std::map<std::pair<int, std::uint64_t>, std::size_t> firstWith;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    for (const auto& key : {std::pair{0, clips[i]->linkGroupId}, std::pair{1, clips[i]->groupId}}) {
      if (key.second == 0) continue;
      const auto [found, fresh] = firstWith.emplace(key, i);
      if (!fresh) parent[UnionRoot(parent, i)] = UnionRoot(parent, found->second);
    }
  }
  std::vector<AutoEditClipGroup> groups;
  std::map<std::size_t, std::size_t> groupOfRoot;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const auto [slot, fresh] = groupOfRoot.emplace(UnionRoot(parent, i), groups.size());
    if (fresh) groups.emplace_back();
    AutoEditClipGroup& group = groups[slot->second];
    group.clipIds.push_back(ids[i]);
    group.locked = group.locked || (*tracks[i])->locked;
  }
  return groups;
}

const Clip* FindLinkedTranscriptClip(const Sequence& sequence, const Clip& audioClip) {
  if (audioClip.linkGroupId == 0) return nullptr;
  for (const std::uint64_t id : sequence.ClipsGroupedWith(audioClip.id)) {
    const Clip* clip = sequence.FindClip(id);
    if (clip != nullptr && clip->IsTranscriptOf(audioClip)) return clip;
  }
  return nullptr;
}

std::unique_ptr<crl::Command<Project>> UmSilenceRemoval(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        AutoEditSettings settings,
                                                        std::vector<AutoEditRange> ranges) {
  if (clipIds.empty() || ranges.empty()) return nullptr;
  NormalizeAutoEditRanges(ranges);
  std::u16string label = RemovalLabel(settings);
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [clipIds = std::move(clipIds), settings = std::move(settings),
       ranges = std::move(ranges)](Project& project, Sequence& sequence) {
        return ApplyUmSilenceRemoval(project, sequence, clipIds, settings, ranges);
      },
      true);
}

}  // namespace rhv::project::commands
