#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/context/editor_context.h"
#include "project/clips/testing/clip_builders.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {

// Locks or unlocks a track of the context's project in place, outside the history, as the track
// header's switch would before an operation runs.
inline void SetTrackLockedInContext(EditorContext& context, std::uint64_t sequenceId,
                                    std::uint64_t trackId, bool locked = true) {
  context.MutableProject().MutableSequence(sequenceId)->MutableTrack(trackId)->Detach().locked =
      locked;
}

// An audio clip of the small project's file on its audio track, frames 0 to 100; its id.
inline std::uint64_t AddSoundToSmallProject(project::testing::SmallProject& document) {
  project::Project& p = document.project;
  const project::Clip audio =
      project::testing::FrameClip(p.NextId(), project::ClipKind::Audio, 0, 100, document.mediaId);
  EXPECT_TRUE(p.MutableSequence(document.sequenceId)
                  ->MutableTrack(document.audioTrackId)
                  ->InsertClip(audio));
  return audio.id;
}

}  // namespace rhv::app
