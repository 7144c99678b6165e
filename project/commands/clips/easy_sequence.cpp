#include "project/commands/clips/easy_sequence.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/commands/clips/clip_placement.h"
#include "project/commands/clips/media_placements.h"

namespace rhv::project::commands {
namespace {

// Null with the sentence, for the early answers of both builders.
std::unique_ptr<crl::Command<Project>> Refuse(std::u16string& error, const char16_t* sentence) {
  error = sentence;
  return nullptr;
}

const Sequence* FindStoryboard(const Project& project, std::uint64_t sequenceId,
                               const std::vector<std::uint64_t>& mediaIds) {
  const Sequence* sequence = project.FindSequence(sequenceId);
  if (sequence == nullptr || (*sequence)->kind != SequenceKind::Easy || mediaIds.empty()) {
    return nullptr;
  }
  return sequence;
}

std::int64_t EndOfLastClip(const Track& track) {
  const ClipList& clips = *track->clips;
  return clips.empty() ? 0 : clips.back()->timelineStart + clips.back()->timelineDuration;
}

// Picture sound is linked to its picture and music is not, so a track holding only one kind
// is that kind's track.
bool HoldsOnly(const Track& track, bool linked) {
  return std::all_of(track->clips->begin(), track->clips->end(), [linked](const ClipHandle& clip) {
    return (clip->linkGroupId != 0) == linked;
  });
}

NewTrackRequest OneAudioTrackAtTheEnd() {
  NewTrackRequest request;
  request.kind = TrackKind::Audio;
  return request;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> AddToEasySequence(
    const Project& project, std::uint64_t sequenceId, std::uint64_t cardBefore,
    std::uint64_t cardAfter, const std::vector<std::uint64_t>& mediaIds, std::u16string& error) {
  const Sequence* sequence = FindStoryboard(project, sequenceId, mediaIds);
  if (sequence == nullptr) return Refuse(error, u"The Easy Sequence is no longer available.");
  const std::vector<Track>& videoTracks = sequence->TracksOfKind(TrackKind::Video);
  if (videoTracks.empty()) return Refuse(error, u"The Easy Sequence has no picture track.");
  const auto filled = std::find_if(videoTracks.begin(), videoTracks.end(),
                                   [](const Track& track) { return !track->clips->empty(); });
  const Track& pictures = filled != videoTracks.end() ? *filled : videoTracks.front();
  const ClipList& cards = *pictures->clips;

  const auto position = [&](std::uint64_t id) { return id == 0 ? -1 : pictures.ClipIndexOf(id); };
  const std::int32_t left = position(cardBefore);
  const std::int32_t right = position(cardAfter);
  std::int32_t index = right;
  if (left >= 0) {
    index = left + 1;
    if (right >= 0 && right != index) {
      return Refuse(error, u"The target gap changed before the import finished.");
    }
  } else if (cardBefore == 0 && cardAfter == 0 && cards.empty()) {
    index = 0;
  }
  if (index < 0) return Refuse(error, u"The Easy Sequence changed before the import finished.");

  bool soundOnly = false;
  bool picture = false;
  bool sound = false;
  for (const std::uint64_t id : mediaIds) {
    const MediaItem* media = project.FindMedia(id);
    if (media == nullptr) continue;
    soundOnly = soundOnly || (media->audioStreams > 0 && media->videoStreams < 1);
    picture = picture || media->videoStreams >= 1;
    sound = sound || media->audioStreams > 0;
  }
  if (soundOnly) {
    if (picture) {
      return Refuse(error, u"Add picture clips and standalone music in separate operations.");
    }
    return AddMusicToEasySequence(project, sequenceId, mediaIds, error);
  }

  const auto at = static_cast<std::size_t>(index);
  std::int64_t start = at < cards.size() ? cards[at]->timelineStart : EndOfLastClip(pictures);
  if (pictures->locked) return Refuse(error, u"Unlock a picture track before adding this clip.");

  std::uint64_t soundTrack = 0;
  for (const Track& track : sequence->TracksOfKind(TrackKind::Audio)) {
    if (!track->locked && HoldsOnly(track, true)) {
      soundTrack = track->id;
      break;
    }
  }
  const bool newSoundTrack = sound && soundTrack == 0;

  const crl::Rational rate = (*sequence)->settings.frameRate;
  std::vector<ClipPlacement> placements;
  for (const std::uint64_t id : mediaIds) {
    const MediaItem* media = project.FindMedia(id);
    if (media == nullptr || media->videoStreams < 1) {
      return Refuse(error, u"That media cannot be added to the picture story.");
    }
    std::vector<ClipPlacement> built =
        BuildClipPlacements(*media, 0, media->duration, start, pictures->id, soundTrack, false,
                            newSoundTrack, std::nullopt, -1, 0, false);
    std::int64_t length = 0;
    for (const ClipPlacement& placement : built) {
      if (placement.clip.kind == ClipKind::Video) {
        length = placement.clip.ComputeTimelineDuration(rate);
        break;
      }
    }
    if (length <= 0) length = DefaultClipDuration(*media, 0, media->duration);
    // Saturated: media too long to follow one another is refused when the clips are placed.
    start = crl::ticks::SaturatingAdd(start, length);
    placements.insert(placements.end(), std::make_move_iterator(built.begin()),
                      std::make_move_iterator(built.end()));
  }
  if (placements.empty()) return Refuse(error, u"That media has no usable picture range.");
  return AddClips(sequenceId, std::move(placements), EditMode::Insert, true,
                  newSoundTrack ? std::optional(OneAudioTrackAtTheEnd()) : std::nullopt,
                  u"Add to Easy Sequence", false);
}

std::unique_ptr<crl::Command<Project>> AddMusicToEasySequence(
    const Project& project, std::uint64_t sequenceId, const std::vector<std::uint64_t>& mediaIds,
    std::u16string& error) {
  const Sequence* sequence = FindStoryboard(project, sequenceId, mediaIds);
  if (sequence == nullptr) return Refuse(error, u"The Easy Sequence is no longer available.");

  // Music follows the music already there; an empty music track is only used when no track
  // holds any yet, and then the last one.
  std::uint64_t musicTrack = 0;
  std::int64_t start = 0;
  for (const Track& track : sequence->TracksOfKind(TrackKind::Audio)) {
    if (track->locked || !HoldsOnly(track, false)) continue;
    musicTrack = track->id;
    if (!track->clips->empty()) {
      start = EndOfLastClip(track);
      break;
    }
  }
  const bool newMusicTrack = musicTrack == 0;

  std::vector<ClipPlacement> placements;
  for (const std::uint64_t id : mediaIds) {
    const MediaItem* media = project.FindMedia(id);
    if (media == nullptr || media->audioStreams < 1) {
      return Refuse(error, u"Add Music needs media with an audio stream.");
    }
    std::vector<ClipPlacement> built =
        BuildClipPlacements(*media, 0, media->duration, start, 0, musicTrack, false, newMusicTrack,
                            std::nullopt, -1, 0, false);
    start = crl::ticks::SaturatingAdd(start, DefaultClipDuration(*media, 0, media->duration));
    placements.insert(placements.end(), std::make_move_iterator(built.begin()),
                      std::make_move_iterator(built.end()));
  }
  if (placements.empty()) return Refuse(error, u"The selected media has no usable audio range.");
  return AddClips(sequenceId, std::move(placements), EditMode::Overwrite, true,
                  newMusicTrack ? std::optional(OneAudioTrackAtTheEnd()) : std::nullopt,
                  u"Add Music", false);
}

}  // namespace rhv::project::commands
