#include "project/sequences/sequence.h"

#include <utility>

#include "project/animation/copy_on_write.h"
#include "project/sequences/sequence_track_order.h"

namespace rhv::project {

using sequence_detail::FirstTrackWhere;
using sequence_detail::GroupOfKind;
using sequence_detail::TrackGroups;

Sequence::Sequence() : data_(std::make_shared<Data>()) {}

Sequence::Sequence(std::shared_ptr<Data> data) : data_(std::move(data)) {}

Sequence::Data& Sequence::Detach() {
  // The copy shares the track records and the marker and group lists; each is copied only when
  // it is itself about to change.
  return DetachShared(data_);
}

std::vector<Marker>& Sequence::MutableMarkers() {
  return DetachShared(Detach().markers);
}

std::vector<TranscriptGroup>& Sequence::MutableTranscriptGroups() {
  return DetachShared(Detach().transcriptGroups);
}

Track& Sequence::AddVideoTrack(std::uint64_t trackId, std::u16string name) {
  return MutableTracksOfKind(TrackKind::Video)
      .emplace_back(trackId, TrackKind::Video, std::move(name));
}

Track& Sequence::AddTranscriptTrack(std::uint64_t trackId, std::u16string name) {
  return MutableTracksOfKind(TrackKind::Transcript)
      .emplace_back(trackId, TrackKind::Transcript, std::move(name));
}

Track& Sequence::AddAudioTrack(std::uint64_t trackId, std::u16string name) {
  return MutableTracksOfKind(TrackKind::Audio)
      .emplace_back(trackId, TrackKind::Audio, std::move(name));
}

std::vector<const Track*> Sequence::Tracks() const {
  std::vector<const Track*> tracks;
  for (const auto* group : TrackGroups(*data_)) {
    for (const Track& track : *group)
      tracks.push_back(&track);
  }
  return tracks;
}

std::vector<Track*> Sequence::MutableTracks() {
  std::vector<Track*> tracks;
  for (auto* group : TrackGroups(Detach())) {
    for (Track& track : *group)
      tracks.push_back(&track);
  }
  return tracks;
}

const std::vector<Track>& Sequence::TracksOfKind(TrackKind kind) const {
  return GroupOfKind(*data_, kind);
}

std::vector<Track>& Sequence::MutableTracksOfKind(TrackKind kind) {
  return GroupOfKind(Detach(), kind);
}

const Track* Sequence::FindTrack(std::uint64_t trackId) const {
  return FirstTrackWhere(*data_, [&](const Track& track) { return track->id == trackId; });
}

Track* Sequence::MutableTrack(std::uint64_t trackId) {
  return FirstTrackWhere(Detach(), [&](const Track& track) { return track->id == trackId; });
}

const Clip* Sequence::FindClip(std::uint64_t clipId) const {
  const Track* track = FindTrackOfClip(clipId);
  return track ? track->FindClip(clipId) : nullptr;
}

Clip* Sequence::MutableClip(std::uint64_t clipId) {
  Track* track = MutableTrackOfClip(clipId);
  return track ? track->MutableClip(clipId) : nullptr;
}

const Track* Sequence::FindTrackOfClip(std::uint64_t clipId) const {
  return FirstTrackWhere(*data_,
                         [&](const Track& track) { return track.FindClip(clipId) != nullptr; });
}

Track* Sequence::MutableTrackOfClip(std::uint64_t clipId) {
  return FirstTrackWhere(Detach(),
                         [&](const Track& track) { return track.FindClip(clipId) != nullptr; });
}

std::int32_t Sequence::TrackIndex(const Track& track) const {
  const std::vector<Track>& group = TracksOfKind(track->kind);
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (group[i].SharesDataWith(track)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

namespace {

std::uint64_t UsableActiveTrack(const std::vector<Track>& tracks, std::uint64_t active) {
  for (const Track& track : tracks) {
    if (track->id == active && active != 0 && !track->locked) return active;
  }
  for (const Track& track : tracks) {
    if (track->targeted && !track->locked) return track->id;
  }
  for (const Track& track : tracks) {
    if (!track->locked) return track->id;
  }
  return 0;
}

}  // namespace

void Sequence::SetActiveTrack(TrackKind kind, std::uint64_t trackId) {
  SequenceActiveTracks& active = Detach().activeTracks;
  switch (kind) {
    case TrackKind::Video:
      active.video = trackId;
      break;
    case TrackKind::Audio:
      active.audio = trackId;
      break;
    case TrackKind::Transcript:
      active.transcript = trackId;
      break;
  }
}

void Sequence::RepairActiveTrack() {
  Data& data = Detach();
  data.activeTracks.video = UsableActiveTrack(data.videoTracks, data.activeTracks.video);
  data.activeTracks.transcript =
      UsableActiveTrack(data.transcriptTracks, data.activeTracks.transcript);
  data.activeTracks.audio = UsableActiveTrack(data.audioTracks, data.activeTracks.audio);
}

}  // namespace rhv::project
