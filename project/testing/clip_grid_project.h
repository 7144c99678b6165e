#pragma once

#include <cstdint>

#include "project/model/project.h"

namespace rhv::project::testing {

// A project for measuring what an edit costs as the document grows: `sequences` 25 fps
// sequences of `tracks` video tracks, each a row of `clips` touching one-second clips of one long
// file, every clip with source to spare after it. `clipId` names the clip in the middle of the
// middle track of the last sequence, `lastClipId` the last clip of that track, `sequenceId`
// that sequence.
struct ClipGridProject {
  static constexpr std::int64_t kFrame = 254016000000 / 25;
  static constexpr std::int64_t kSecond = kFrame * 25;

  Project project;
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;
  std::uint64_t lastClipId = 0;

  ClipGridProject(int sequences, int tracks, int clips) {
    MediaItem item;
    item.path = u"/footage/a.mov";
    item.duration = kSecond * clips * 2;
    item.videoStreams = 1;
    const std::uint64_t media = project.AddMedia(item, 0).id;
    for (int s = 0; s < sequences; ++s) {
      const std::uint64_t id =
          project.AddSequence(u"S", {25, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0)->id;
      Sequence& sequence = *project.MutableSequence(id);
      while (static_cast<int>(sequence->videoTracks.size()) < tracks)
        sequence.AddVideoTrack(project.NextId(), u"V");
      for (Track& track : sequence.MutableTracksOfKind(TrackKind::Video)) {
        for (int c = 0; c < clips; ++c) {
          Clip clip;
          clip.id = project.NextId();
          clip.sourceId = media;
          clip.sourceOut = kSecond;
          clip.timelineStart = kSecond * c;
          clip.timelineDuration = kSecond;
          track.AppendClip(clip);
        }
        track.RebuildClipIndex();
      }
      sequenceId = id;
    }
    const Sequence& last = *project.FindSequence(sequenceId);
    const Track& middle = last->videoTracks[static_cast<std::size_t>(tracks / 2)];
    clipId = (*middle->clips)[static_cast<std::size_t>(clips / 2)]->id;
    lastClipId = middle->clips->back()->id;
  }

  // Where a clip of the edited sequence ends now.
  std::int64_t TimelineEndOf(std::uint64_t id) const {
    const Clip* clip = project.FindSequence(sequenceId)->FindClip(id);
    return clip->timelineStart + clip->timelineDuration;
  }
};

}  // namespace rhv::project::testing
