#include "engine/effects/analysis_paths.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/effects/effect_blocks.h"
#include "platform/time/rational.h"

namespace rhv::engine {
namespace {

rhv::project::TrackedTargetSample Seen(float x, float y, std::uint8_t flags = 0) {
  return {x, y, 1, flags};
}

TEST(AnalysisPathsTest, SmoothingKeepsLengthEndsAndConstants) {
  const std::vector<double> step{0, 0, 0, 0, 1, 1, 1, 1};
  EXPECT_EQ(GaussianSmoothSeries(step, 0.0), step);
  const std::vector<double> smooth = GaussianSmoothSeries(step, 0.5);
  ASSERT_EQ(smooth.size(), step.size());
  EXPECT_GT(smooth[3], 0.0);
  EXPECT_LT(smooth[4], 1.0);
  EXPECT_NEAR(smooth[3] + smooth[4], 1.0, 1e-9);  // symmetric about the step
  for (const double value : GaussianSmoothSeries(std::vector<double>(9, 0.25), 1.0)) {
    EXPECT_NEAR(value, 0.25, 1e-12);
  }
}

TEST(AnalysisPathsTest, AFollowPathHoldsBackFillsAndStaysWithinItsDeadZone) {
  // Lost at first, then seen, rejected once, then moving right.
  const std::vector<rhv::project::TrackedTargetSample> points{
      {0.9f, 0.9f, 0, 0}, Seen(0.5f, 0.4f), Seen(0.9f, 0.9f, 1), Seen(0.55f, 0.4f),
      Seen(0.75f, 0.4f), Seen(0.75f, 0.4f)};
  const FollowAimPath path = SmoothFollowAimPath(points, 0.1, 0.0);
  ASSERT_EQ(path.size(), points.size());
  const std::vector<double> xs{path[0].x, path[1].x, path[2].x, path[3].x, path[4].x, path[5].x};
  EXPECT_NEAR(xs[0], 0.5, 1e-6);  // back-filled from the first sighting
  EXPECT_NEAR(xs[2], 0.5, 1e-6);  // the rejected sample is held over
  EXPECT_NEAR(xs[3], 0.5, 1e-6);  // within the dead zone
  EXPECT_NEAR(xs[4], 0.65, 1e-6);
  EXPECT_NEAR(xs[5], 0.65, 1e-6);
  EXPECT_NEAR(path[5].y, 0.4, 1e-6);

  const FollowAimPath lost = SmoothFollowAimPath({{0.2f, 0.2f, 0, 0}}, 0.1, 0.5);
  EXPECT_EQ(lost[0].x, 0.5);
}

TEST(AnalysisPathsTest, StabilizationCorrectsShakeAroundTheMovingAverage) {
  std::vector<double> pan;
  std::vector<double> still(10, 0.0);
  for (int i = 0; i < 10; ++i) pan.push_back(0.01 * i);
  const StabilizationCorrectionPath panning = ComputeStabilizationCorrection(pan, still, 10);
  EXPECT_NEAR(panning.x[5], 0.0, 1e-6);  // a steady pan needs no correction in the middle
  EXPECT_LT(panning.x[0], 0.0f);         // the ends see only one side of the window
  EXPECT_EQ(ComputeStabilizationCorrection(pan, still, 0).x, std::vector<float>(10, 0.0f));
  EXPECT_EQ(ComputeStabilizationCorrection({0.5}, {0.5}, 50).x, std::vector<float>{0.0f});
  EXPECT_EQ(ComputeStabilizationCorrection(pan, {0.0}, 50).x, std::vector<float>(10, 0.0f));
}

rhv::project::MediaItem ShakyMedia() {
  rhv::project::MediaItem media;
  media.id = 77;
  rhv::project::MediaStabilization analysis;
  analysis.frameRate = {25, 1};
  analysis.analyzedWidth = 100;
  analysis.analyzedHeight = 100;
  auto samples = std::make_shared<std::vector<rhv::project::StabilizationSample>>();
  for (int i = 0; i < 20; ++i) {
    samples->push_back({i % 2 == 0 ? 4.0f : -4.0f, 0.0f, 0.0f, 0.0f, 1});
  }
  analysis.samples = samples;
  media.stabilization = analysis;
  return media;
}

TEST(AnalysisPathsTest, TheStabilizeBlockShiftsByTheSampledCorrection) {
  const rhv::project::MediaItem media = ShakyMedia();
  const std::int64_t frame = crl::kTicksPerSecond / 25;
  const auto [x0, y0] = SampleStabilizationOffset(media, 4 * frame, 1000, 500, 100, 50);
  EXPECT_NE(x0, 0.0f);
  EXPECT_EQ(y0, 0.0f);
  const auto half = SampleStabilizationOffset(media, 4 * frame, 1000, 500, 50, 50);
  EXPECT_FLOAT_EQ(half.first, x0 / 2);
  const auto between = SampleStabilizationOffset(media, 4 * frame + frame / 2, 1000, 500, 100, 50);
  const auto next = SampleStabilizationOffset(media, 5 * frame, 1000, 500, 100, 50);
  EXPECT_NEAR(between.first, (x0 + next.first) / 2, 1e-3);
  EXPECT_EQ(SampleStabilizationOffset(media, 4 * frame, 1000, 500, 0, 50).first, 0.0f);
  EXPECT_EQ(SampleStabilizationOffset(rhv::project::MediaItem{}, 0, 1000, 500, 100, 50).first,
            0.0f);

  rhv::project::Clip clip;
  rhv::project::Effect stabilize;
  stabilize.type = rhv::project::EffectType{8};
  for (const auto& [name, value] : {std::pair{u"Strength", 100.0}, std::pair{u"Smoothness", 50.0},
                                    std::pair{u"Zoom", 110.0}}) {
    rhv::project::EffectParam& param = stabilize.params.emplace_back();
    param.name = name;
    param.value.constant = value;
  }
  clip.effects.push_back(stabilize);
  ProgramLayer layer;
  layer.media = media;
  const auto blocks =
      BuildEffectBlocks(clip, layer, {4 * frame, 1000, 500, 0, 0}, std::nullopt, {});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].p[0], x0);
  EXPECT_EQ(blocks[0].p[2], 110.0f);
  EXPECT_EQ(blocks[0].p[4], 100.0f);
}

TEST(AnalysisPathsTest, PathsAreComputedOnceAndSharedAcrossThreads) {
  StabilizationPathCache& cache = StabilizationPathCache::Instance();
  cache.Clear();
  const rhv::project::MediaItem media = ShakyMedia();
  std::vector<std::shared_ptr<const StabilizationCorrectionPath>> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] { seen[t] = cache.Get(media.id, *media.stabilization, 0.5); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& path : seen) EXPECT_EQ(path, cache.Get(media.id, *media.stabilization, 0.5));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_NE(cache.Get(media.id, *media.stabilization, 0.6), seen[0]);
  for (std::uint64_t key = 0; key < 30; ++key) cache.Get(key, *media.stabilization, 0.5);
  EXPECT_EQ(cache.size(), 24u);
  const auto kept = seen[0];
  cache.Clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(kept->x.size(), 20u);  // a path handed out outlives its entry

  FollowAimPathCache& follow = FollowAimPathCache::Instance();
  rhv::project::MediaTrackedTarget target;
  target.id = 3;
  EXPECT_FALSE(follow.Get(1, target, 0.1, 0.5));
  target.samples = std::make_shared<const std::vector<rhv::project::TrackedTargetSample>>(
      std::vector<rhv::project::TrackedTargetSample>{Seen(0.2f, 0.3f), Seen(0.4f, 0.3f)});
  const auto path = follow.Get(1, target, 0.1, 0.5);
  ASSERT_TRUE(path);
  EXPECT_EQ(path, follow.Get(1, target, 0.1004, 0.5));  // the same thousandth of the frame
  EXPECT_NE(path, follow.Get(1, target, 0.2, 0.5));
}

}  // namespace
}  // namespace rhv::engine
