#pragma once

#include <array>

#include "project/tracks/track.h"

namespace rhv::project::sequence_detail {

// The three track groups in the order every sequence lookup walks them: video, transcript,
// audio. Works on a const or a mutable record.
template <typename SequenceData>
auto TrackGroups(SequenceData& data) {
  return std::array{&data.videoTracks, &data.transcriptTracks, &data.audioTracks};
}

// The group that holds tracks of the kind: 1 audio, 2 transcript, any other value video.
template <typename SequenceData>
auto& GroupOfKind(SequenceData& data, TrackKind kind) {
  switch (kind) {
    case TrackKind::Audio:
      return data.audioTracks;
    case TrackKind::Transcript:
      return data.transcriptTracks;
    default:
      return data.videoTracks;
  }
}

// Calls visit on every track in order until it answers true; answers that track, or null.
template <typename SequenceData, typename Visit>
auto FirstTrackWhere(SequenceData& data, Visit visit) -> decltype(&data.videoTracks.front()) {
  for (auto* group : TrackGroups(data)) {
    for (auto& track : *group) {
      if (visit(track)) return &track;
    }
  }
  return nullptr;
}

}  // namespace rhv::project::sequence_detail
