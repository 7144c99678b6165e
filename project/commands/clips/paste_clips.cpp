#include "project/commands/clips/paste_clips.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "project/captions/caption_effect_params.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;


std::u16string_view KindWord(TrackKind kind) {
  switch (kind) {
    case TrackKind::Audio:
      return u"Audio";
    case TrackKind::Transcript:
      return u"Transcript";
    default:
      return u"Video";
  }
}

std::uint64_t ActiveTrackId(const Sequence& sequence, TrackKind kind) {
  const SequenceActiveTracks& active = sequence->activeTracks;
  switch (kind) {
    case TrackKind::Audio:
      return active.audio;
    case TrackKind::Transcript:
      return active.transcript;
    default:
      return active.video;
  }
}

// The position of the track within its kind's group, or nothing.
std::optional<std::size_t> PositionOf(const Sequence& sequence, TrackKind kind,
                                      std::uint64_t trackId) {
  const std::vector<Track>& group = sequence.TracksOfKind(kind);
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (group[i]->id == trackId) return i;
  }
  return std::nullopt;
}

// Old link and group ids to new ones; an id met as a link id and as a group id maps alike.
struct IdMap {
  std::map<std::uint64_t, std::uint64_t> ids;

  std::uint64_t Map(Project& project, std::uint64_t old) {
    if (old == 0) return 0;
    const auto [at, added] = ids.try_emplace(old, 0);
    if (added) at->second = project.NextId();
    return at->second;
  }
};

// A caption effect keeps reading its transcript: the pasted copy of its track when that came
// along, else the track of the sequence the clip was copied from.
void RepointCaptions(Clip& clip, const ClipboardContents& contents, std::uint64_t targetSequence,
                     const std::map<std::uint64_t, std::uint64_t>& transcripts) {
  if (contents.sourceSequenceId == 0 || contents.sourceSequenceId == targetSequence) return;
  for (Effect& effect : clip.effects) {
    if (effect.type != kCaptionsEffectType) continue;
    EffectParam* source = FindEffectParam(effect.params, u"Source Track");
    if (source == nullptr || source->reference == 0) continue;
    if (source->referenceScope != 0 && source->referenceScope != contents.sourceSequenceId) {
      continue;
    }
    if (const auto mapped = transcripts.find(source->reference); mapped != transcripts.end()) {
      source->reference = mapped->second;
      source->referenceScope = targetSequence;
    } else {
      source->referenceScope = contents.sourceSequenceId;
    }
  }
}

EditResult Paste(Project& project, Sequence& sequence, const ClipboardContents& contents,
                 std::int64_t time, EditMode mode, PasteClipsResult* result) {
  const crl::Rational rate = sequence->settings.frameRate;
  const std::int64_t at = FrameFloor(time < 1 ? 0 : time, rate);

  // Each kind's rows are anchored at the active track of that kind.
  std::map<TrackKind, std::pair<std::size_t, std::int32_t>> anchors;  // position, lowest row
  for (const ClipboardEntry& entry : contents.clips) {
    if (anchors.contains(entry.trackKind)) {
      auto& lowest = anchors[entry.trackKind].second;
      lowest = std::min(lowest, entry.trackIndex);
      continue;
    }
    const Track* active = sequence.FindTrack(ActiveTrackId(sequence, entry.trackKind));
    if (active == nullptr || (*active)->kind != entry.trackKind || (*active)->locked) {
      if (result != nullptr) {
        result->message = u"Select an unlocked " + std::u16string(KindWord(entry.trackKind)) +
                          u" destination track, then paste again. Add one if none exists.";
      }
      return EditResult::Refused;
    }
    anchors[entry.trackKind] = {*PositionOf(sequence, entry.trackKind, (*active)->id),
                                entry.trackIndex};
  }

  std::vector<std::size_t> rows;
  for (const ClipboardEntry& entry : contents.clips) {
    const auto& [position, lowest] = anchors[entry.trackKind];
    const std::optional<std::int64_t> row = CheckedAdd(
        static_cast<std::int64_t>(entry.trackIndex) - lowest, static_cast<std::int64_t>(position));
    if (!row || *row < 0) return EditResult::Refused;
    rows.push_back(static_cast<std::size_t>(*row));
    while (sequence.TracksOfKind(entry.trackKind).size() <= rows.back()) {
      if (AppendTrack(project, sequence, entry.trackKind) == nullptr) return EditResult::Refused;
    }
  }
  const auto trackIdAt = [&](std::size_t i) {
    return sequence.TracksOfKind(contents.clips[i].trackKind)[rows[i]]->id;
  };

  std::map<std::uint64_t, std::uint64_t> transcripts;
  for (std::size_t i = 0; i < contents.clips.size(); ++i) {
    const ClipboardEntry& entry = contents.clips[i];
    if (entry.trackKind == TrackKind::Transcript && entry.sourceTrackId != 0) {
      transcripts[entry.sourceTrackId] = trackIdAt(i);
    }
  }

  IdMap links;
  std::vector<std::pair<std::uint64_t, Clip>> collected;
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < contents.clips.size(); ++i) {
    const ClipboardEntry& entry = contents.clips[i];
    const std::uint64_t trackId = trackIdAt(i);
    const Track* track = sequence.FindTrack(trackId);
    if ((*track)->locked || static_cast<std::int32_t>(entry.clip.kind) > 11 ||
        !TrackAcceptsClipKind((*track)->kind, entry.clip.kind)) {
      return EditResult::Refused;
    }
    Clip clip = entry.clip;
    clip.id = project.NextId();
    clip.linkGroupId = links.Map(project, clip.linkGroupId);
    clip.groupId = links.Map(project, clip.groupId);
    for (Effect& effect : clip.effects)
      effect.id = project.NextId();
    RepointCaptions(clip, contents, sequence->id, transcripts);
    const std::optional<std::int64_t> offset = CheckedSub(clip.timelineStart, contents.origin);
    const std::optional<std::int64_t> start = offset ? CheckedAdd(*offset, at) : std::nullopt;
    if (!start) return EditResult::Refused;
    clip.timelineStart = FrameFloor(*start, rate);
    if (clip.timelineStart < 0 || clip.timelineDuration < 1) return EditResult::Refused;
    const std::optional<std::int64_t> end = CheckedAdd(clip.timelineStart, clip.timelineDuration);
    if (!end) return EditResult::Refused;
    first = std::min(first, clip.timelineStart);
    last = std::max(last, *end);
    collected.emplace_back(trackId, std::move(clip));
  }

  if (mode == EditMode::Insert && first < last) {
    std::set<std::uint64_t> trackIds;
    for (const auto& [trackId, clip] : collected)
      trackIds.insert(trackId);
    OpenInsertSpace(project, sequence, trackIds, first, last - first);
  }
  std::vector<std::uint64_t> ids;
  for (auto& [trackId, clip] : collected) {
    Track* track = sequence.MutableTrack(trackId);
    ids.push_back(clip.id);
    if (mode == EditMode::Insert) {
      if (!track->InsertClip(std::move(clip))) return EditResult::Refused;
    } else {
      // The fresh id names the right part of a clip the paste splits.
      if (!track->PlaceClipOverwriting(std::move(clip), project.NextId(), rate))
        return EditResult::Refused;
    }
  }
  if (result != nullptr) result->clipIds = std::move(ids);
  return EditResult::Applied;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> PasteClips(std::uint64_t sequenceId,
                                                  ClipboardContents contents, std::int64_t time,
                                                  EditMode mode,
                                                  std::shared_ptr<PasteClipsResult> result) {
  if (contents.clips.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      mode == EditMode::Insert ? u"Paste Insert" : u"Paste", sequenceId,
      [contents = std::move(contents), time, mode, result = std::move(result)](Project& project,
                                                                               Sequence& sequence) {
        if (result) *result = PasteClipsResult{};
        return Paste(project, sequence, contents, time, mode, result.get());
      },
      true);
}

}  // namespace rhv::project::commands
