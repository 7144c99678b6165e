#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

// Counts one event kind so each report can say whether it was announced.
struct ReportFixture {
  EditorContext context{nullptr};
  int meters = 0;
  int optimized = 0;
  int hover = 0;
  int documents = 0;
  EditorContext::Subscription a =
      context.Subscribe(EditorEvent::AudioMetersChanged, [this] { ++meters; });
  EditorContext::Subscription b =
      context.Subscribe(EditorEvent::OptimizedMediaProgressChanged, [this] { ++optimized; });
  EditorContext::Subscription c =
      context.Subscribe(EditorEvent::TimelineHoverChanged, [this] { ++hover; });
  EditorContext::Subscription d =
      context.Subscribe(EditorEvent::ProjectChanged, [this] { ++documents; });
};

TEST(EditorMetersTest, MeterReportsAnnounceOnlyChanges) {
  ReportFixture f;
  const float inf = std::numeric_limits<float>::infinity();
  f.context.SetAudioMeterLevels(2, {0.5f, 0.25f}, false, 0, true, false);
  f.context.SetAudioMeterLevels(2, {0.5f, 0.25f}, false, 0, true, false);
  EXPECT_EQ(f.meters, 1);
  f.context.SetAudioMeterLevels(2, {0.5f, 0.25f}, true, 0, true, false);
  f.context.SetAudioMeterLevels(2, {0.5f, 0.25f}, true, 0, true, false);
  EXPECT_EQ(f.meters, 3);
  f.context.SetAudioMeterLevels(12, {inf, -1.0f, 0.1f}, false, 0b10, true, false);
  const AudioMeterSnapshot& meters = f.context.AudioMeters();
  EXPECT_EQ(meters.channels, 8);
  EXPECT_EQ(meters.levels[0], 0.0f);
  EXPECT_EQ(meters.levels[1], 0.0f);
  EXPECT_EQ(meters.levels[2], 0.1f);
  EXPECT_EQ(meters.clipped[1], 1);
  // Latches stay until the meters are replaced with the project.
  f.context.SetAudioMeterLevels(0, {}, false, 0, true, false);
  EXPECT_EQ(f.context.AudioMeters().clipped[1], 1);
  EXPECT_EQ(f.context.AudioMeters().channels, 8);
  EXPECT_EQ(f.context.AudioMeters().updates, 5u);

  EXPECT_FALSE(f.context.SetAudioMeterRange(50));
  EXPECT_EQ(f.context.AudioMeterRange(), 60);
  const int before = f.meters;
  EXPECT_TRUE(f.context.SetAudioMeterRange(60));
  EXPECT_EQ(f.meters, before);
  EXPECT_TRUE(f.context.SetAudioMeterRange(96));
  EXPECT_EQ(f.meters, before + 1);
}

TEST(EditorMetersTest, ProgressAndHoverKeepHundredths) {
  ReportFixture f;
  f.context.SetOptimizedMediaProgress(1, 0.504f, 0.0f, {3, 1, 3});
  f.context.SetOptimizedMediaProgress(1, 0.5f, 0.0f, {1, 3});
  EXPECT_EQ(f.optimized, 1);
  EXPECT_EQ(f.context.OptimizedProgress().first, 0.5f);
  EXPECT_EQ(f.context.OptimizedProgress().mediaIds, (std::vector<std::uint64_t>{1, 3}));

  f.context.SetTimelineHover(7, 2.0f, 4);
  f.context.SetTimelineHover(7, 1.001f, 4);
  EXPECT_EQ(f.hover, 1);
  EXPECT_EQ(f.context.TimelineHover().fraction, 1.0f);

  f.context.SetMediaProbeProgress(1, 3);
  EXPECT_TRUE(f.context.MediaProbing());
  f.context.SetMediaProbeProgress(1, 3);
  EXPECT_EQ(f.documents, 1);

  // A new project starts with quiet meters, no probing and no hover.
  f.context.ReplaceProject(f.context.Project());
  EXPECT_FALSE(f.context.MediaProbing());
  EXPECT_EQ(f.context.TimelineHover().itemId, 0u);
  EXPECT_EQ(f.context.AudioMeters().updates, 0u);
}

}  // namespace
}  // namespace rhv::app
