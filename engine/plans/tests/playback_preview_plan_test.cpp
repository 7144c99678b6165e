#include "engine/plans/playback_preview_plan.h"

#include <gtest/gtest.h>

namespace rhv::engine {
namespace {

TEST(PlaybackPreviewPlanTest, OneMediaLayerPlaysThePreviewFile) {
  rhv::media::PlaybackPreviewSegment segment;
  segment.sequenceId = 5;
  segment.start = 1000;
  segment.end = 5000;
  segment.path = u"/cache/preview-1.mp4";
  segment.width = 960;
  segment.height = 540;
  segment.frameRate = {25, 1};
  segment.blendSpace = 1;
  ProgramFramePlan plan = MakePlaybackPreviewPlan(segment, 1000);
  EXPECT_EQ(plan.sequenceId, 5u);
  EXPECT_EQ(plan.outputWidth, 960);
  EXPECT_EQ(plan.blendSpace, 1);
  ASSERT_EQ(plan.layers.size(), 1u);
  const ProgramLayer& layer = plan.layers[0];
  EXPECT_EQ(layer.media.id, 1u);
  EXPECT_EQ(layer.clip.id, 1u);
  EXPECT_EQ(layer.clip.sourceId, 1u);
  EXPECT_EQ(layer.media.name, u"Playback Preview");
  EXPECT_EQ(layer.media.videoDuration, 4000);
  EXPECT_EQ(layer.clip.timelineStart, 1000);
  EXPECT_EQ(layer.sourceTime, 0);
  EXPECT_EQ(plan.compositionClass, CompositionClass::AsDecoded);

  segment.mediaId = 7;
  segment.clipId = 8;
  plan = MakePlaybackPreviewPlan(segment, 3000);
  EXPECT_EQ(plan.layers[0].media.id, 7u);
  EXPECT_EQ(plan.layers[0].clip.id, 8u);
  EXPECT_EQ(plan.layers[0].sourceTime, 2000);  // the same offset into the file
}

}  // namespace
}  // namespace rhv::engine
