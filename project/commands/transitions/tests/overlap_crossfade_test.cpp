#include "project/commands/transitions/overlap_crossfade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "project/clips/testing/clip_builders.h"
#include "project/clips/testing/timeline_units.h"

namespace rhv::project::commands {
namespace {

using testing::FrameClip;
using testing::Frames;

// Clips at 0-100 and 200-300, and the moving clip 7 at 500-520.
Track OverlapCrossfadeTwoClips() {
  Track track(1, TrackKind::Video, u"V1");
  EXPECT_TRUE(track.InsertClip(FrameClip(2, ClipKind::Video, 0, 100)));
  EXPECT_TRUE(track.InsertClip(FrameClip(3, ClipKind::Video, 200, 100)));
  EXPECT_TRUE(track.InsertClip(FrameClip(7, ClipKind::Video, 500, 20)));
  return track;
}

TEST(PlanOverlapCrossfadeTest, OnlyOneEndOfOneClipMakesACrossfade) {
  struct Case {
    const char* name;
    std::int64_t startFrame;
    std::int64_t frames;
    std::optional<CrossfadePlan> plan;
  };
  const Case cases[] = {
      {"covering the tail of one clip by 12 frames", 88, 50,
       CrossfadePlan{Frames(88), Frames(12), TransitionAlignment::StartAtCut}},
      {"covering the head of one clip", 150, 70,
       CrossfadePlan{Frames(220), Frames(20), TransitionAlignment::EndAtCut}},
      {"covering a clip whole", 190, 120, std::nullopt},
      {"inside one clip", 10, 20, std::nullopt},
      {"over two clips", 90, 120, std::nullopt},
      {"touching only", 100, 100, std::nullopt},
      {"over the moving clip itself", 490, 20, std::nullopt},
      {"without length", 88, 0, std::nullopt},
  };
  const Track track = OverlapCrossfadeTwoClips();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanOverlapCrossfade(track, 7, Frames(c.startFrame), Frames(c.frames)), c.plan);
  }
}

}  // namespace
}  // namespace rhv::project::commands
