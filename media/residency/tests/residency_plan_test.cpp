#include "media/residency/residency_plan.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

constexpr std::uint64_t kMiB = 1ULL << 20;
constexpr std::uint64_t kGiB = 1ULL << 30;

TEST(ResidencyPlanTest, FitsWithoutReduction) {
  MediaResidencyReport report;
  const MediaResidencyPlan plan = PlanMediaResidency({4 * kGiB, 0, 2 * kGiB, 8 * kGiB, 16 * kGiB, false}, &report);
  EXPECT_FALSE(report.reduced);
  EXPECT_TRUE(report.usable);
  EXPECT_EQ(plan.gpuFrames, 6 * kGiB);
  EXPECT_EQ(plan.decoderPool, 2 * kGiB);
  EXPECT_EQ(plan.ram, 4 * kGiB);
}

TEST(ResidencyPlanTest, ShrinksToHalfTheInstalledMemory) {
  MediaResidencyReport report;
  const MediaResidencyPlan plan = PlanMediaResidency({6 * kGiB, 0, 2 * kGiB, 8 * kGiB, 8 * kGiB, false}, &report);
  EXPECT_TRUE(report.reduced);
  EXPECT_EQ(report.allowed, 4 * kGiB);
  EXPECT_EQ(report.asked, 8 * kGiB);
  EXPECT_NEAR(static_cast<double>(plan.ram), 3.0 * kGiB, 8.0 * kMiB);
  EXPECT_EQ(plan.ram + plan.decoderPool, 4 * kGiB);
}

TEST(ResidencyPlanTest, SmallMachinesAndMissingFacts) {
  MediaResidencyReport report;
  PlanMediaResidency({4 * kGiB, 0, 2 * kGiB, 0, 1 * kGiB, false}, &report);
  EXPECT_FALSE(report.usable);
  EXPECT_FALSE(report.reduced);
  EXPECT_EQ(report.allowed, 512 * kMiB);
  const MediaResidencyPlan plan = PlanMediaResidency({kGiB, 0, kGiB, 0, 0, false}, &report);
  EXPECT_TRUE(report.usable);
  EXPECT_EQ(plan.gpuFrames, 8 * kGiB);
  EXPECT_EQ(report.allowed, report.asked);
}

TEST(ResidencyPlanTest, UnifiedMemoryCountsFramesOutOfRam) {
  const MediaResidencyPlan plan = PlanMediaResidency({8 * kGiB, 0, 4 * kGiB, 0, 32 * kGiB, true});
  EXPECT_EQ(plan.gpuFrames, 6 * kGiB);
  EXPECT_EQ(plan.decoderPool, 4 * kGiB);
  EXPECT_EQ(plan.ram, 2 * kGiB);
  EXPECT_TRUE(plan.unifiedMemory);
}

struct FramesCase {
  std::uint64_t budget;
  std::int32_t width, height, frames;
};
class FramesForBudgetTest : public ::testing::TestWithParam<FramesCase> {};
TEST_P(FramesForBudgetTest, Counts) {
  EXPECT_EQ(FramesForBudget(GetParam().budget, GetParam().width, GetParam().height), GetParam().frames);
}
INSTANTIATE_TEST_SUITE_P(Cases, FramesForBudgetTest,
                         ::testing::Values(FramesCase{100 * kMiB, 1920, 1080, 6},
                                           FramesCase{30 * kMiB, 1920, 1080, 4},
                                           FramesCase{2 * kGiB, 1920, 1080, 48},
                                           FramesCase{2 * kGiB, 0, 1080, 4}));

TEST(EstimateFrameBytesTest, Layouts) {
  EXPECT_EQ(EstimateFrameBytes(1920, 1080, true), 1920u * 1080 * 4);
  EXPECT_EQ(EstimateFrameBytes(1920, 1080, false), 1920u * 1080 * 3 / 2);
  EXPECT_EQ(EstimateFrameBytes(-1, 1080, true), 0u);
}

}  // namespace
}  // namespace rhv::media
