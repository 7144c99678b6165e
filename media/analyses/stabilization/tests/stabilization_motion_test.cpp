#include "media/analyses/stabilization/stabilization_motion.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/testing/ffmpeg_tsan_suppressions.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

TEST(StabilizationGridTest, HeightFollowsTheAspectWithinBounds) {
  const struct {
    std::int32_t width, height, rows, range;
  } cases[] = {
      {1920, 1080, 54, 10}, {1080, 1920, 170, 34}, {4000, 100, 16, 3},
      {1, 16384, 1024, 204},  // capped: uncapped it would be 1572864 rows
  };
  for (const auto& c : cases) {
    const std::int32_t rows = StabilizationGridHeight(c.width, c.height);
    EXPECT_EQ(rows, c.rows) << c.width << "x" << c.height;
    EXPECT_EQ(std::max(2, rows / 5), c.range) << c.width << "x" << c.height;
  }
}

std::vector<float> Bumpy(std::size_t n, std::size_t offset) {
  std::vector<float> profile(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const double p = static_cast<double>(i) - static_cast<double>(offset);
    profile[i] = static_cast<float>(100.0 * std::exp(-p * p / 8.0) + 40.0 * std::sin(p * 0.7) * std::exp(-p * p / 200.0));
  }
  return profile;
}

TEST(ProfileShiftTest, FindsTheShiftWithinItsRange) {
  const std::vector<float> previous = Bumpy(96, 40);
  const struct {
    const char* what;
    std::vector<float> current;
    std::int32_t range;
    std::int32_t shift;
  } cases[] = {
      {"same", Bumpy(96, 40), 19, 0},
      {"five to the right", Bumpy(96, 45), 19, 5},
      {"three to the left", Bumpy(96, 37), 19, -3},
      {"a flat profile gives no shift", std::vector<float>(96, 7.0f), 19, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EstimateProfileShift(previous, c.current, c.range), c.shift) << c.what;
  }
  // A movement beyond the range cannot be measured in one step: the answer stays within it.
  EXPECT_LE(std::abs(EstimateProfileShift(previous, Bumpy(96, 70), 19)), 19);
  EXPECT_LE(std::abs(EstimateProfileShift(previous, Bumpy(96, 70), 100)), 48);  // half the length
  EXPECT_EQ(EstimateProfileShift({1.0f}, {1.0f}, 5), 0);
  EXPECT_DOUBLE_EQ(ProfileCorrelation(previous, Bumpy(50, 10), 0), -1e300);  // lengths differ
  EXPECT_DOUBLE_EQ(ProfileCorrelation(previous, previous, 80), -1e300);       // overlap too short
  EXPECT_NEAR(ProfileCorrelation(previous, previous, 0), 1.0, 1e-12);
}

TEST(DownscaleToLumaTest, MeansOfTheCoveredPixels) {
  // 4 x 2 pixels: left half white, right half black, with a padded stride.
  std::vector<std::uint8_t> pixels(2 * 20, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      for (int k = 0; k < 3; ++k) pixels[y * 20 + x * 4 + k] = 255;
    }
  }
  std::vector<float> grid;
  DownscaleToLuma(pixels.data(), 4, 2, 20, 2, 1, grid);
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_NEAR(grid[0], 255.0f, 1e-3);
  EXPECT_NEAR(grid[1], 0.0f, 1e-3);
  // A grid finer than the picture still gives each cell at least one pixel.
  DownscaleToLuma(pixels.data(), 4, 2, 20, 8, 4, grid);
  ASSERT_EQ(grid.size(), 32u);
  EXPECT_NEAR(grid[0], 255.0f, 1e-3);
  EXPECT_NEAR(grid[7], 0.0f, 1e-3);
  // Blue alone weighs 0.114.
  const std::uint8_t blue[4] = {200, 0, 0, 255};
  DownscaleToLuma(blue, 1, 1, 4, 1, 1, grid);
  EXPECT_NEAR(grid[0], 22.8f, 1e-3);
}

const fs::path& StabilizationSources() {
  static const crl::platform::testing::TempFolder folder("rhv-stabilize");
  return folder.path();
}

// A 320 x 240 window panning right over a still, wider picture at 6 pixels a frame: the content
// moves left. One second at 30 frames a second.
fs::path PanningClip() {
  const fs::path file = StabilizationSources() / "pan.mp4";
  if (!fs::exists(file)) {
    EXPECT_TRUE(testing::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x240:rate=1:duration=1",
                                    "-vf", "fps=30,crop=320:240:n*6:0", "-t", "1", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()}));
  }
  return file;
}

TEST(AnalyzeStabilizationMotionTest, MeasuresAPanEveryTwoFrames) {
  std::atomic<bool> cancel{false};
  std::atomic<float> progress{-1.0f};
  std::string error = "untouched";
  const StabilizationMotion motion = AnalyzeStabilizationMotion(
      PanningClip().u16string(), crl::kTicksPerSecond, 30, 1, 320, 240, cancel, &error, nullptr,
      &progress);
  ASSERT_TRUE(motion.valid) << error;
  EXPECT_EQ(error, "untouched");
  ASSERT_EQ(motion.times.size(), 15u);
  EXPECT_EQ(motion.x.size(), 15u);
  EXPECT_EQ(motion.times[1] - motion.times[0], crl::kTicksPerSecond / 15);
  EXPECT_EQ(motion.x[0], 0.0f);
  EXPECT_EQ(motion.y[0], 0.0f);
  // 12 pixels a sample of 320: about 3.6 grid columns to the left each time.
  EXPECT_NEAR(motion.x.back(), -14 * 12.0f / 320.0f, 0.08f);
  EXPECT_NEAR(motion.y.back(), 0.0f, 0.05f);
  EXPECT_GE(progress.load(), 0.9f);
  EXPECT_LE(progress.load(), 1.0f);
}

TEST(AnalyzeStabilizationMotionTest, RefusalsAndFailures) {
  std::atomic<bool> cancel{false};
  std::atomic<bool> canceled{true};
  const fs::path single = StabilizationSources() / "single.mp4";
  if (!fs::exists(single)) {
    ASSERT_TRUE(testing::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x96:rate=25:duration=0.04",
                                    "-frames:v", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                    single.string()}));
  }
  const struct {
    const char* what;
    std::u16string path;
    std::int32_t width;
    const std::atomic<bool>& cancel;
    const char* error;
  } cases[] = {
      {"no path", u"", 320, cancel, "That clip has no picture to stabilize."},
      {"no width", PanningClip().u16string(), 0, cancel, "That clip has no picture to stabilize."},
      {"a still", u"/photos/picture.png", 320, cancel,
       "A still image holds one picture, so there is no motion to stabilize."},
      {"canceled", PanningClip().u16string(), 320, canceled, "Stabilization was canceled."},
      {"one frame", single.u16string(), 160, cancel,
       "There were not enough frames to estimate motion."},
  };
  for (const auto& c : cases) {
    std::string error;
    const StabilizationMotion motion = AnalyzeStabilizationMotion(
        c.path, crl::kTicksPerSecond, 30, 1, c.width, 240, c.cancel, &error, nullptr, nullptr);
    EXPECT_FALSE(motion.valid) << c.what;
    EXPECT_TRUE(motion.times.empty()) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  std::string error;
  EXPECT_FALSE(AnalyzeStabilizationMotion(u"/nonexistent/clip.mp4", crl::kTicksPerSecond, 30, 1,
                                          320, 240, cancel, &error, nullptr, nullptr)
                   .valid);
  EXPECT_NE(error, "");
}

TEST(AnalyzeStabilizationMotionTest, ACancelEndsAPause) {
  std::atomic<bool> cancel{false};
  std::atomic<std::int64_t> pauseUntil{
      std::chrono::duration_cast<std::chrono::microseconds>(
          (std::chrono::steady_clock::now() + std::chrono::hours(1)).time_since_epoch())
          .count()};
  std::string error;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
  });
  const StabilizationMotion motion = AnalyzeStabilizationMotion(
      PanningClip().u16string(), crl::kTicksPerSecond, 30, 1, 320, 240, cancel, &error,
      &pauseUntil, nullptr);
  canceller.join();
  EXPECT_FALSE(motion.valid);
  EXPECT_EQ(error, "Stabilization was canceled.");
}

}  // namespace
}  // namespace rhv::media
