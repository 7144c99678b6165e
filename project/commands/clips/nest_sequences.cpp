#include "project/commands/clips/nest_sequences.h"

#include <algorithm>
#include <set>
#include <utility>

#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

struct Nesting {
  std::uint64_t sequenceId = 0;
  std::int64_t sourceDuration = 0;
  std::int64_t length = 0;
  bool hasSound = false;
  std::u16string name;
};

Clip NestedClip(std::uint64_t id, ClipKind kind, const Nesting& nesting, std::int64_t start) {
  Clip clip;
  clip.id = id;
  clip.kind = kind;
  clip.sourceId = nesting.sequenceId;
  clip.sourceIn = 0;
  clip.sourceOut = nesting.sourceDuration;
  clip.nestedSourceDuration = nesting.sourceDuration;
  clip.timelineStart = start;
  clip.timelineDuration = nesting.length;
  clip.name = nesting.name;
  return clip;
}

EditResult Nest(Project& project, Sequence& target, std::uint64_t trackId,
                const std::vector<std::uint64_t>& nestedIds, std::int64_t at, EditMode mode,
                const std::optional<NewTrackRequest>& newTrack) {
  const crl::Rational rate = target->settings.frameRate;
  std::vector<Nesting> nestings;
  std::int64_t total = 0;
  for (std::uint64_t id : nestedIds) {
    if (!project.CanNestSequence(target->id, id)) return EditResult::Refused;
    const Sequence* nested = project.FindSequence(id);
    Nesting nesting;
    nesting.sequenceId = id;
    nesting.sourceDuration = nested->Duration();
    if (nesting.sourceDuration <= 0) return EditResult::Refused;
    Clip probe = NestedClip(0, ClipKind::Nested, nesting, 0);
    probe.UpdateTimelineDuration(rate);
    nesting.length = probe.timelineDuration;
    const std::optional<std::int64_t> sum = CheckedAdd(total, nesting.length);
    if (nesting.length <= 0 || !sum) return EditResult::Refused;
    total = *sum;
    nesting.hasSound = project.SequenceHasAudio(id, 0);
    nesting.name = (*nested)->settings.name;
    nestings.push_back(std::move(nesting));
  }

  if (newTrack) {
    Track* created = AddTrackAt(project, target, newTrack->kind, newTrack->index);
    if (created == nullptr) return EditResult::Refused;
    trackId = (*created)->id;
  }
  const Track* track = target.FindTrack(trackId);
  if (track == nullptr || (*track)->locked) return EditResult::Refused;
  const TrackKind targetKind = (*track)->kind;
  const bool anySound =
      std::any_of(nestings.begin(), nestings.end(), [](const Nesting& n) { return n.hasSound; });
  if (targetKind == TrackKind::Transcript) return EditResult::Refused;
  if (targetKind == TrackKind::Audio) {
    for (const Nesting& nesting : nestings) {
      if (project.SequenceHasVideoClips(nesting.sequenceId) || !nesting.hasSound) {
        return EditResult::Refused;
      }
    }
  }

  std::uint64_t audioTrackId = 0;
  if (targetKind == TrackKind::Audio) {
    audioTrackId = trackId;
  } else if (anySound) {
    Track* audio = FindAudioTargetTrack(project, target, 0);
    if (audio == nullptr) return EditResult::Refused;
    audioTrackId = (*audio)->id;
  }

  const std::int64_t start = FrameFloor(at, rate);
  // The clips land back to back from the start; the last must end within the tick range.
  if (!CheckedAdd(start, total)) return EditResult::Refused;
  if (mode == EditMode::Insert && total > 0) {
    std::set<std::uint64_t> moved{trackId};
    if (audioTrackId != 0) moved.insert(audioTrackId);
    OpenInsertSpace(project, target, moved, start, total);
  }

  const bool videoTarget = targetKind == TrackKind::Video;
  const std::int32_t width = target->settings.width;
  const std::int32_t height = target->settings.height;
  std::int64_t position = start;
  for (const Nesting& nesting : nestings) {
    Clip picture = NestedClip(project.NextId(), ClipKind::Nested, nesting, position);
    picture.motion.Reset(width, height);
    std::optional<Clip> sound;
    if (nesting.hasSound && audioTrackId != 0) {
      sound = NestedClip(project.NextId(), ClipKind::Audio, nesting, position);
      if (videoTarget) {
        const std::uint64_t link = project.NextId();
        picture.linkGroupId = link;
        sound->linkGroupId = link;
        picture.nestedAudioOnTrack = true;
      }
    }
    const auto place = [&](std::uint64_t onTrack, Clip clip) {
      Track* destination = target.MutableTrack(onTrack);
      if (destination == nullptr) return false;
      if (mode == EditMode::Insert) return destination->InsertClip(std::move(clip));
      const std::uint64_t rightId = project.NextId();
      if (!destination->PlaceClipOverwriting(std::move(clip), rightId, rate)) return false;
      ReissueEffectIds(project, *destination, rightId);
      return true;
    };
    if (videoTarget && !place(trackId, std::move(picture))) return EditResult::Refused;
    if (sound && !place(audioTrackId, std::move(*sound))) return EditResult::Refused;
    position += nesting.length;
  }
  return EditResult::Applied;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> NestSequences(std::uint64_t sequenceId,
                                                     std::uint64_t trackId,
                                                     std::vector<std::uint64_t> nestedIds,
                                                     std::int64_t at, EditMode mode,
                                                     std::optional<NewTrackRequest> newTrack) {
  if (sequenceId == 0 || nestedIds.empty() || at < 0) return nullptr;
  if (std::find(nestedIds.begin(), nestedIds.end(), 0) != nestedIds.end()) return nullptr;
  if (newTrack) {
    if (static_cast<std::int32_t>(newTrack->kind) > 1 || newTrack->wantsSecond) return nullptr;
  } else if (trackId == 0) {
    return nullptr;
  }
  std::u16string label = nestedIds.size() == 1 ? u"Nest Sequence" : u"Nest Sequences";
  const EditMode placeMode = mode == EditMode::Insert ? EditMode::Insert : EditMode::Overwrite;
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [trackId, nestedIds = std::move(nestedIds), at, placeMode, newTrack](Project& project,
                                                                           Sequence& sequence) {
        return Nest(project, sequence, trackId, nestedIds, at, placeMode, newTrack);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> NestSequences(std::uint64_t sequenceId,
                                                     std::uint64_t trackId, std::uint64_t nestedId,
                                                     std::int64_t at, EditMode mode,
                                                     std::optional<NewTrackRequest> newTrack) {
  return NestSequences(sequenceId, trackId, std::vector<std::uint64_t>{nestedId}, at, mode,
                       std::move(newTrack));
}

}  // namespace rhv::project::commands
