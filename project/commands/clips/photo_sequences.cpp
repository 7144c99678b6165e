#include "project/commands/clips/photo_sequences.h"

#include <limits>
#include <set>
#include <string_view>
#include <utility>

#include "platform/text/text_scan.h"
#include "project/commands/clips/clip_placement.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/transitions/transition_placement.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

struct Request {
  std::uint64_t sequenceId = 0;
  std::vector<std::uint64_t> mediaIds;
  std::int64_t time = 0;
  PhotoSequenceMode mode = PhotoSequenceMode::Slideshow;
  PhotoSequenceSettings settings;
};

// The photo length in whole frames, when the photos fit in a tick count end to end.
std::optional<std::int64_t> PhotoLength(const Request& request, crl::Rational rate) {
  const std::int64_t length = FrameFloor(request.settings.photoDuration, rate);
  if (length <= 0) return std::nullopt;
  const auto count = static_cast<std::int64_t>(request.mediaIds.size());
  if (length > std::numeric_limits<std::int64_t>::max() / count) return std::nullopt;
  return length;
}

// One photo as a clip of `length` at `start`, fitted inside a frame of the size.
Clip PhotoClip(Project& project, const MediaItem& photo, std::int64_t start, std::int64_t length,
               const SequenceSettings& frame) {
  Clip clip;
  clip.id = project.NextId();
  clip.kind = ClipKind::Video;
  clip.sourceId = photo.id;
  clip.sourceIn = 0;
  clip.sourceOut = length;
  clip.timelineStart = start;
  clip.timelineDuration = length;
  clip.name = photo.name;
  clip.motion.ResetToFit(frame.width, frame.height, photo.width, photo.height);
  return clip;
}

bool AddJoin(Project& project, Track& track, std::int64_t cut, const PhotoSequenceSettings& s,
             std::int64_t length) {
  return AddTransitionAtCut(track, cut, s.transitionType, length, s.transitionAlignment,
                            project.NextId());
}

EditResult ApplySlideshow(Project& project, const Request& request,
                          const std::vector<MediaItem>& photos, std::uint64_t trackId,
                          std::int64_t length, std::int64_t joinLength) {
  Sequence& sequence = *project.MutableSequence(request.sequenceId);
  const SequenceSettings frame = sequence->settings;
  std::int64_t position = FrameFloor(request.time, frame.frameRate);
  std::vector<ClipPlacement> placements;
  std::vector<std::int64_t> cuts;
  for (const MediaItem& photo : photos) {
    placements.push_back({trackId, PhotoClip(project, photo, position, length, frame), false});
    position += length;
    if (placements.size() < photos.size()) cuts.push_back(position);
  }
  if (!PlaceClips(project, sequence, placements, EditMode::Insert, false, false)) {
    return EditResult::Refused;
  }
  if (request.settings.transitionsEnabled) {
    Track* track = sequence.MutableTrack(trackId);
    for (const std::int64_t cut : cuts) {
      if (track == nullptr || !AddJoin(project, *track, cut, request.settings, joinLength)) {
        return EditResult::Refused;
      }
    }
  }
  return EditResult::Applied;
}

EditResult ApplyTimelapse(Project& project, const Request& request,
                          const std::vector<MediaItem>& photos, std::uint64_t trackId,
                          std::int64_t length, std::int64_t joinLength) {
  const SequenceSettings frame = (*project.FindSequence(request.sequenceId))->settings;
  const std::u16string name(crl::platform::text_scan::TrimWhiteSpace(request.settings.name));
  const std::uint64_t nestedId = project
                                     .AddSequence(name, frame.frameRate, frame.width, frame.height,
                                                  frame.sampleRate, SequenceKind::Timeline, 0)
                                     ->id;
  const std::uint64_t binId = request.settings.binId;
  if (binId != 0 && project.FindBin(binId) != nullptr && binId != (*project->bins)[0].id &&
      !project.MoveSequenceToBin(nestedId, binId)) {
    return EditResult::Refused;
  }

  Sequence& nested = *project.MutableSequence(nestedId);
  Track& row = nested.MutableTracksOfKind(TrackKind::Video).front();
  std::int64_t position = 0;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    if (!row.InsertClip(PhotoClip(project, photos[i], position, length, frame))) {
      return EditResult::Refused;
    }
    position += length;
    if (request.settings.transitionsEnabled && i + 1 < photos.size() &&
        !AddJoin(project, row, position, request.settings, joinLength)) {
      return EditResult::Refused;
    }
  }
  const std::int64_t duration = nested.Duration();
  if (duration != position) return EditResult::Refused;

  Sequence& sequence = *project.MutableSequence(request.sequenceId);
  const Track* target = sequence.FindTrack(trackId);
  if (target == nullptr || (*target)->locked ||
      !project.CanNestSequence(request.sequenceId, nestedId)) {
    return EditResult::Refused;
  }
  Clip clip;
  clip.id = project.NextId();
  clip.kind = ClipKind::Nested;
  clip.sourceId = nestedId;
  clip.sourceIn = 0;
  clip.sourceOut = duration;
  clip.nestedSourceDuration = duration;
  clip.timelineStart = FrameFloor(request.time, frame.frameRate);
  clip.timelineDuration = duration;
  clip.name = name;
  clip.motion.Reset(frame.width, frame.height);
  std::vector<ClipPlacement> placements{{trackId, std::move(clip), false}};
  return PlaceClips(project, sequence, placements, EditMode::Insert, false, false)
             ? EditResult::Applied
             : EditResult::Refused;
}

EditResult Apply(Project& project, const Request& request) {
  const Sequence* sequence = project.FindSequence(request.sequenceId);
  if (sequence == nullptr) return EditResult::Refused;
  std::uint64_t trackId = 0;
  for (const Track& track : sequence->TracksOfKind(TrackKind::Video)) {
    if (track->targeted && !track->locked) {
      trackId = track->id;
      break;
    }
  }
  if (trackId == 0) return EditResult::Refused;

  std::vector<MediaItem> photos;
  for (const std::uint64_t id : request.mediaIds) {
    const MediaItem* photo = project.FindMedia(id);
    if (photo == nullptr || photo->videoStreams < 1 || photo->offline) return EditResult::Refused;
    photos.push_back(*photo);
  }

  const crl::Rational rate = (*sequence)->settings.frameRate;
  const std::optional<std::int64_t> length = PhotoLength(request, rate);
  if (!length) return EditResult::Refused;
  // The photos must also end within the tick range, wherever they start.
  const auto count = static_cast<std::int64_t>(photos.size());
  if (!CheckedAdd(FrameFloor(request.time, rate), *length * count)) return EditResult::Refused;
  std::int64_t joinLength = 0;
  if (request.settings.transitionsEnabled) {
    joinLength = FrameFloor(request.settings.transitionDuration, rate);
    if (joinLength <= 0 || *length < joinLength) return EditResult::Refused;
  }
  return request.mode == PhotoSequenceMode::Slideshow
             ? ApplySlideshow(project, request, photos, trackId, *length, joinLength)
             : ApplyTimelapse(project, request, photos, trackId, *length, joinLength);
}

std::vector<std::uint64_t> VideoClipIds(const Sequence& sequence) {
  std::vector<std::uint64_t> ids;
  for (const Track& track : sequence.TracksOfKind(TrackKind::Video)) {
    for (const ClipHandle& clip : *track->clips)
      ids.push_back(clip->id);
  }
  return ids;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> CreatePhotoSequence(std::uint64_t sequenceId,
                                                           std::vector<std::uint64_t> mediaIds,
                                                           std::int64_t time,
                                                           PhotoSequenceMode mode,
                                                           PhotoSequenceSettings settings) {
  const std::set<std::uint64_t> distinct(mediaIds.begin(), mediaIds.end());
  const bool badJoin =
      settings.transitionsEnabled &&
      (IsAudioCrossfadeTransition(settings.transitionType) || settings.transitionDuration <= 0);
  if (sequenceId == 0 || mediaIds.size() < 2 || distinct.contains(0) ||
      distinct.size() != mediaIds.size() || time < 0 || settings.photoDuration <= 0 || badJoin ||
      (mode == PhotoSequenceMode::Timelapse &&
       crl::platform::text_scan::TrimWhiteSpace(settings.name).empty())) {
    return nullptr;
  }
  const std::u16string label =
      mode == PhotoSequenceMode::Timelapse ? u"Create Timelapse" : u"Add Slideshow";
  return std::make_unique<command_detail::ProjectEdit>(
      label,
      [request = Request{sequenceId, std::move(mediaIds), time, mode, std::move(settings)}](
          Project& project) { return Apply(project, request); },
      true);
}

PreparedPhotoSequence PreparePhotoSequence(Project snapshot, std::uint64_t sequenceId,
                                           std::vector<std::uint64_t> mediaIds, std::int64_t time,
                                           PhotoSequenceMode mode, PhotoSequenceSettings settings) {
  PreparedPhotoSequence prepared;
  const Sequence* sequence = snapshot.FindSequence(sequenceId);
  if (sequence == nullptr || mediaIds.empty()) return prepared;
  const crl::Rational rate = (*sequence)->settings.frameRate;
  const std::int64_t start = FrameFloor(time, rate);
  const Request sizes{sequenceId, mediaIds, time, mode, settings};
  const std::optional<std::int64_t> length = PhotoLength(sizes, rate);
  if (!length) return prepared;
  const std::vector<std::uint64_t> before = VideoClipIds(*sequence);

  std::unique_ptr<crl::Command<Project>> command =
      CreatePhotoSequence(sequenceId, mediaIds, time, mode, std::move(settings));
  if (!command || !command->Apply(snapshot)) return prepared;
  const std::set<std::uint64_t> existed(before.begin(), before.end());
  for (const std::uint64_t id : VideoClipIds(*snapshot.FindSequence(sequenceId))) {
    if (!existed.contains(id)) prepared.clipIds.push_back(id);
  }
  if (prepared.clipIds.empty()) return prepared;

  prepared.project = std::move(snapshot);
  prepared.mode = mode;
  prepared.sequenceId = sequenceId;
  prepared.start = start;
  prepared.duration = *length * static_cast<std::int64_t>(mediaIds.size());
  prepared.mediaIds = std::move(mediaIds);
  prepared.label = command->Label();
  prepared.valid = true;
  return prepared;
}

std::unique_ptr<command_detail::PreparedProjectEdit> MakePreparedPhotoSequenceEdit(
    PreparedPhotoSequence prepared) {
  if (prepared.label.empty() || prepared.sequenceId == 0 || prepared.duration <= 0 ||
      prepared.project.FindSequence(prepared.sequenceId) == nullptr) {
    return nullptr;
  }
  return command_detail::MakePreparedProjectEdit(std::move(prepared.label),
                                                 std::move(prepared.project));
}

}  // namespace rhv::project::commands
