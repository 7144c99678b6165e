#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "project/model/project.h"
#include "project/commands/edits.h"
#include "project/commands/undo_stack.h"

namespace rhv::project::testing {

inline constexpr crl::Rational kRate{25, 1};

// Ticks of one frame at 25 frames a second.
inline std::int64_t Frames(std::int64_t count) {
  return count * (std::int64_t{254016000000} / 25);
}

// A project with one media file and one sequence holding a video and an audio track, with one
// clip on the video track, the shape most edits start from.
struct SmallProject {
  Project project;
  std::uint64_t mediaId = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t videoTrackId = 0;
  std::uint64_t audioTrackId = 0;
  std::uint64_t clipId = 0;

  SmallProject() {
    MediaItem item;
    item.path = u"/footage/a.mov";
    item.duration = Frames(1000);
    item.videoStreams = 1;
    mediaId = project.AddMedia(item, 0).id;
    Sequence& sequence =
        project.AddSequence(u"Sequence 01", kRate, 1920, 1080, 48000, SequenceKind::Timeline, 0);
    sequenceId = sequence->id;
    videoTrackId = sequence->videoTracks.at(0)->id;
    audioTrackId = sequence->audioTracks.at(0)->id;
    clipId = AddClip(videoTrackId, 0, 100);
    project.SetActiveSequenceId(sequenceId);
    project.SetModified(false);
  }

  // A video clip of the media, `length` frames from frame `start`.
  std::uint64_t AddClip(std::uint64_t trackId, std::int64_t start, std::int64_t length) {
    Clip clip;
    clip.id = project.NextId();
    clip.kind = ClipKind::Video;
    clip.sourceId = mediaId;
    clip.sourceIn = 0;
    clip.sourceOut = Frames(length);
    clip.timelineStart = Frames(start);
    clip.timelineDuration = Frames(length);
    Track* track = project.MutableSequence(sequenceId)->MutableTrack(trackId);
    EXPECT_TRUE(track->InsertClip(clip));
    return clip.id;
  }

  const Sequence& Seq() const { return *project.FindSequence(sequenceId); }
  const Clip* FindClip(std::uint64_t id) const { return Seq().FindClip(id); }
};

// Every edit test asserts the document's consistency after edit, undo and redo.
inline void ExpectSound(const Project& project) {
  EXPECT_TRUE(project.IsValid());
  for (const Sequence& sequence : project.sequences())
    EXPECT_TRUE(sequence.Validate());
}

inline std::unique_ptr<crl::Command<Project>> Wrap(std::unique_ptr<crl::Command<Project>> command,
                                                   UndoStack& stack) {
  return std::make_unique<UndoStack::TrackedCommand>(std::move(command), stack);
}

}  // namespace rhv::project::testing
