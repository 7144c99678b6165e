#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "project/clips/testing/clip_builders.h"
#include "project/clips/testing/timeline_units.h"
#include "project/model/project.h"

namespace rhv::project::testing {

// A ten-second video file of the project, filed in the bin (the root bin for 0).
inline std::uint64_t AddMediaAt(Project& project, std::u16string path, std::uint64_t binId = 0) {
  MediaItem item;
  item.path = std::move(path);
  item.duration = 10 * kSecond;
  item.videoStreams = 1;
  return project.AddMedia(std::move(item), binId).id;
}

// A video file of the project, its picture width x height at the rate, `duration` ticks long.
inline std::uint64_t AddVideoMedia(Project& project, std::u16string path, std::int32_t width,
                                   std::int32_t height, crl::Rational rate, std::int64_t duration) {
  MediaItem item;
  item.path = std::move(path);
  item.width = width;
  item.height = height;
  item.frameRate = rate;
  item.videoStreams = 1;
  item.duration = item.videoDuration = duration;
  return project.AddMedia(std::move(item), 0).id;
}

// A 25 fps 1920 x 1080 timeline with its first video and audio track.
inline std::uint64_t AddPlainSequence(Project& project, std::u16string name,
                                      std::uint64_t binId = 0) {
  return project
      .AddSequence(std::move(name), kFps25, 1920, 1080, 48000, SequenceKind::Timeline, binId)
      ->id;
}

// Appends a one-second clip per call, one after another, to the track, on the reader's quick
// path: nothing is checked.
inline std::uint64_t AppendClip(Project& project, std::uint64_t sequenceId, std::uint64_t trackId,
                                ClipKind kind, std::uint64_t sourceId) {
  const std::uint64_t id = project.NextId();
  Track* track = project.MutableSequence(sequenceId)->MutableTrack(trackId);
  const std::int64_t second = static_cast<std::int64_t>((*track)->clips->size());
  track->AppendClip(FrameClip(id, kind, 25 * second, 25, sourceId));
  return id;
}

inline std::uint64_t VideoTrackOf(const Project& project, std::uint64_t sequenceId) {
  return (*project.FindSequence(sequenceId))->videoTracks.front()->id;
}

inline std::uint64_t AudioTrackOf(const Project& project, std::uint64_t sequenceId) {
  return (*project.FindSequence(sequenceId))->audioTracks.front()->id;
}

// The shape most edits start from: one media file and the active sequence "Sequence 01" with a
// video and an audio track, one clip of 100 frames of the file at the start of the video track.
// Not modified, as a document just opened.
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
    sequenceId = AddPlainSequence(project, u"Sequence 01");
    videoTrackId = VideoTrackOf(project, sequenceId);
    audioTrackId = AudioTrackOf(project, sequenceId);
    clipId = AddClip(videoTrackId, 0, 100);
    project.SetActiveSequenceId(sequenceId);
    project.SetModified(false);
  }

  // A video clip of the file, `length` frames from frame `start` of the track.
  std::uint64_t AddClip(std::uint64_t trackId, std::int64_t start, std::int64_t length) {
    const Clip clip = FrameClip(project.NextId(), ClipKind::Video, start, length, mediaId);
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(trackId)->InsertClip(clip));
    return clip.id;
  }

  const Sequence& Seq() const { return *project.FindSequence(sequenceId); }
  const Clip* FindClip(std::uint64_t id) const { return Seq().FindClip(id); }
};

}  // namespace rhv::project::testing
