#include "graphics/masks/coverage_filters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace rhv::project {
namespace {

float Sum(const std::vector<float>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0f);
}

// Runs one blur pass's worth by blurring with the whole raster as region.
std::vector<float> Blurred(std::vector<float> data, std::int32_t width, std::int32_t height,
                           double frameWidth, double frameHeight, double blur) {
  std::vector<float> scratch;
  EXPECT_TRUE(BoxBlurCoverage(data, scratch, width, height, frameWidth, frameHeight, blur, 0, 0,
                              width, height, {}));
  return data;
}

TEST(BoxBlurTest, RadiiFollowTheFrameScale) {
  // 1920 × 1080 frame on a 1920 × 270 raster, blur 2: horizontal radius 1, vertical 0, so a
  // single pixel spreads along its row only.
  std::vector<float> data(1920 * 270, 0.0f);
  data[100 * 1920 + 500] = 1.0f;
  const std::vector<float> rows = Blurred(data, 1920, 270, 1920, 1080, 2);
  EXPECT_GT(rows[100 * 1920 + 501], 0.0f);
  EXPECT_EQ(rows[101 * 1920 + 500], 0.0f);
  EXPECT_NEAR(Sum(rows), 1.0f, 1e-5);

  // Blur 1 on a raster equal to the frame: radius round(0.5) = 1 in both directions.
  std::vector<float> square(9 * 9, 0.0f);
  square[4 * 9 + 4] = 1.0f;
  const std::vector<float> both = Blurred(square, 9, 9, 9, 9, 1);
  EXPECT_GT(both[3 * 9 + 3], 0.0f);
  EXPECT_NEAR(Sum(both), 1.0f, 1e-5);
  EXPECT_EQ(Blurred(square, 9, 9, 9, 9, 0), square);
}

TEST(BoxBlurTest, CoverageFadesAtTheBorder) {
  std::vector<float> corner(9 * 9, 0.0f);
  corner[0] = 1.0f;
  const float total = Sum(Blurred(corner, 9, 9, 9, 9, 1));
  EXPECT_LT(total, 0.5f);  // most of it spread past the border, where samples count as 0
  std::vector<float> full(9 * 9, 1.0f);
  const std::vector<float> faded = Blurred(full, 9, 9, 9, 9, 1);
  EXPECT_NEAR(faded[4 * 9 + 4], 1.0f, 1e-5);
  EXPECT_LT(faded[0], 0.5f);
}

// The field as its definition states: for every pixel the smallest squared frame distance to a
// seed plus that seed's start value.
std::vector<float> BruteForceField(const std::vector<float>& coverage, std::int32_t width,
                                   std::int32_t height, double scaleX, double scaleY,
                                   bool towardCovered) {
  const double k = std::min(scaleX * scaleX, scaleY * scaleY);
  std::vector<float> out(coverage.size(), 1e20f);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      double best = 1e20;
      for (std::int32_t sy = 0; sy < height; ++sy) {
        for (std::int32_t sx = 0; sx < width; ++sx) {
          const float c = coverage[sy * width + sx];
          const bool seed = towardCovered ? c > 0.0f : c < 1.0f;
          if (!seed) continue;
          const double d = towardCovered ? std::max(0.5 - c, 0.0) : std::max(c - 0.5, 0.0);
          const double dx = (x - sx) * scaleX;
          const double dy = (y - sy) * scaleY;
          best = std::min(best, dx * dx + dy * dy + k * d * d);
        }
      }
      out[y * width + x] = static_cast<float>(best);
    }
  }
  return out;
}

TEST(DistanceFieldTest, MatchesTheBruteForceField) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  for (const auto& [scaleX, scaleY] : {std::pair{1.0, 1.0}, std::pair{2.0, 1.0}, std::pair{0.5, 3.0}}) {
    const std::int32_t width = 23;
    const std::int32_t height = 17;
    std::vector<float> coverage(width * height, 0.0f);
    for (float& c : coverage) {
      const float v = value(random);
      c = v < 0.6f ? 0.0f : v < 0.8f ? 1.0f : value(random);
    }
    for (bool toward : {true, false}) {
      std::vector<float> field;
      ASSERT_TRUE(DistanceField(coverage, width, height, scaleX, scaleY, toward, field, {}));
      const std::vector<float> expected =
          BruteForceField(coverage, width, height, scaleX, scaleY, toward);
      for (std::size_t i = 0; i < field.size(); ++i)
        ASSERT_NEAR(field[i], expected[i], 1e-3 * std::max(1.0f, expected[i])) << i;
    }
  }
}

TEST(DistanceFieldTest, EdgeSeeds) {
  const std::vector<float> empty(4 * 3, 0.0f);
  const std::vector<float> full(4 * 3, 1.0f);
  std::vector<float> field;
  ASSERT_TRUE(DistanceField(empty, 4, 3, 1, 1, true, field, {}));
  for (float v : field) EXPECT_EQ(v, 1e20f);
  ASSERT_TRUE(DistanceField(empty, 4, 3, 1, 1, false, field, {}));
  for (float v : field) EXPECT_EQ(v, 0.0f);
  ASSERT_TRUE(DistanceField(full, 4, 3, 1, 1, true, field, {}));
  for (float v : field) EXPECT_EQ(v, 0.0f);
  ASSERT_TRUE(DistanceField(full, 4, 3, 1, 1, false, field, {}));
  for (float v : field) EXPECT_EQ(v, 1e20f);

  // A half-covered pixel seeds both fields at 0; with scaleX 2 a neighbour two pixels along the
  // row is 4 frame pixels away, one along the column 1.
  std::vector<float> half(5 * 5, 0.0f);
  half[2 * 5 + 2] = 0.5f;
  for (bool toward : {true, false}) {
    ASSERT_TRUE(DistanceField(half, 5, 5, 2, 1, toward, field, {}));
    EXPECT_EQ(field[2 * 5 + 2], 0.0f);
  }
  ASSERT_TRUE(DistanceField(half, 5, 5, 2, 1, true, field, {}));
  EXPECT_EQ(field[2 * 5 + 4], 16.0f);
  EXPECT_EQ(field[3 * 5 + 2], 1.0f);
  EXPECT_EQ(field[4 * 5 + 2], 4.0f);
}

TEST(DistanceFieldTest, SplitWorkGivesTheSameFieldAndCancels) {
  SetMaskHardwareThreadsForTesting(8);
  const std::int32_t width = 700;
  const std::int32_t height = 300;
  std::vector<float> coverage(width * height, 0.0f);
  for (std::int32_t y = 100; y < 200; ++y) {
    for (std::int32_t x = 200; x < 450; ++x)
      coverage[y * width + x] = 1.0f;
  }
  std::vector<float> split;
  ASSERT_TRUE(DistanceField(coverage, width, height, 1.5, 1, true, split, {}));
  SetMaskHardwareThreadsForTesting(1);
  std::vector<float> alone;
  ASSERT_TRUE(DistanceField(coverage, width, height, 1.5, 1, true, alone, {}));
  EXPECT_EQ(split, alone);

  for (std::int32_t threads : {1, 8}) {
    SetMaskHardwareThreadsForTesting(threads);
    std::atomic<int> polls{0};
    std::vector<float> field;
    EXPECT_FALSE(DistanceField(coverage, width, height, 1, 1, false, field, [&] { return ++polls > 40; }));
    std::vector<float> data = coverage;
    std::vector<float> scratch;
    polls = 0;
    EXPECT_FALSE(BoxBlurCoverage(data, scratch, width, height, width, height, 9, 0, 0, width,
                                 height, [&] { return ++polls > 40; }));
  }
  SetMaskHardwareThreadsForTesting(0);
}

TEST(DistanceTransformTest, SmallCounts) {
  const float single = 3.0f;
  float out = 0.0f;
  std::int32_t envelope[1];
  double boundaries[2];
  DistanceTransform1D(&single, &out, 1, 2.0, envelope, boundaries);
  EXPECT_EQ(out, 3.0f);
  out = 9.0f;
  DistanceTransform1D(&single, &out, 0, 2.0, envelope, boundaries);
  EXPECT_EQ(out, 9.0f);
}

}  // namespace
}  // namespace rhv::project
