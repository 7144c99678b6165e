#include "project/clips/media_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "project/clips/frame_duration_ticks.h"

namespace rhv::project {
namespace {

TEST(MediaItemTest, DefaultsKeepTheFilesOwnValues) {
  const MediaItem item;
  EXPECT_EQ(item.codecProfile, -99);
  EXPECT_EQ(item.codecLevel, -99);
  EXPECT_EQ(item.animatedImageLoopCount, -1);
  EXPECT_EQ(item.pixelAspect, (crl::Rational{1, 1}));
  EXPECT_EQ(item.fieldOrder, FieldOrder::Progressive);
  EXPECT_EQ(item.alphaMode, AlphaMode::Straight);
  EXPECT_EQ(item.interpretation.frameRate, (crl::Rational{0, 1}));
  EXPECT_EQ(item.interpretation.pixelAspect, (crl::Rational{0, 1}));
  EXPECT_EQ(item.interpretation.audioStreamIndex, -1);
  EXPECT_EQ(item.color.bitDepth, 8);
  EXPECT_EQ(item.colorOverride, ColorInfo{});
  EXPECT_EQ(item.posterFrame, INT64_MIN);
  EXPECT_EQ(item.optimizedState, OptimizedMediaState::NotRequested);
  EXPECT_FALSE(item.beats || item.stabilize || item.sceneColors || item.stabilization);
}

MediaItem StabilizedItem() {
  MediaItem item;
  item.id = 4;
  MediaStabilization stabilization;
  stabilization.samples = std::make_shared<const std::vector<StabilizationSample>>(
      std::vector<StabilizationSample>{{1.0f, 2.0f, 0.0f, 0.0f, 255}});
  item.stabilization = stabilization;
  MediaTrackedTarget target;
  target.samples = std::make_shared<const std::vector<TrackedTargetSample>>(
      std::vector<TrackedTargetSample>{{0.5f, 0.5f, 1, 0}});
  item.trackedTargets.push_back(target);
  return item;
}

TEST(MediaItemTest, CopiesShareSampleListsUntilOneIsReplaced) {
  const MediaItem original = StabilizedItem();
  MediaItem copy = original;
  EXPECT_EQ(copy.stabilization->samples, original.stabilization->samples);
  EXPECT_EQ(copy.trackedTargets[0].samples, original.trackedTargets[0].samples);

  copy.stabilization->samples = std::make_shared<const std::vector<StabilizationSample>>();
  ASSERT_EQ(original.stabilization->samples->size(), 1u);
  EXPECT_EQ((*original.stabilization->samples)[0].dx, 1.0f);
}

TEST(MediaItemTest, SelfAssignmentAndMovesKeepTheItem) {
  MediaItem item = StabilizedItem();
  item.name = u"Take 1";
  MediaItem& alias = item;
  item = alias;
  EXPECT_EQ(item.name, u"Take 1");
  ASSERT_TRUE(item.stabilization);

  MediaItem moved = std::move(item);
  EXPECT_EQ(moved.name, u"Take 1");
  EXPECT_EQ(moved.trackedTargets.size(), 1u);
}

TEST(FrameDurationTicksTest, OneFrameOfCommonRates) {
  const struct {
    crl::Rational rate;
    std::int64_t ticks;
  } cases[] = {{{25, 1}, 10160640000},
               {{30000, 1001}, 8475667200},
               {{24000, 1001}, 10594584000},
               {{0, 1}, 0},
               {{25, 0}, 0},
               // den × 254016000000 would pass 64 bits; the 128-bit product saturates.
               {{1, INT64_MAX}, INT64_MAX},
               {{-1, INT64_MAX}, INT64_MIN}};
  for (const auto& c : cases) {
    EXPECT_EQ(media::FrameDurationTicks(c.rate), c.ticks) << c.rate.num << "/" << c.rate.den;
  }
}

TEST(MediaItemTest, KindNameTakesTheFirstMatch) {
  struct Case {
    bool font, animated, still;
    std::int32_t videoStreams, audioStreams;
    const char16_t* kind;
  };
  const Case cases[] = {
      {true, true, true, 1, 1, u"font"},         {false, true, false, 1, 1, u"animation"},
      {false, false, true, 1, 0, u"image"},      {false, false, false, 1, 1, u"video"},
      {false, false, false, 0, 2, u"audio"},     {false, false, false, 0, 0, u"unknown"},
      {false, false, false, -1, -1, u"unknown"},
  };
  for (const Case& c : cases) {
    MediaItem item;
    if (c.font) item.fontFamilies = {u"Inter"};
    item.animatedImage = c.animated;
    item.stillImage = c.still;
    item.videoStreams = c.videoStreams;
    item.audioStreams = c.audioStreams;
    EXPECT_EQ(item.KindName(), c.kind);
  }
}

}  // namespace
}  // namespace rhv::project
