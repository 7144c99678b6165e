#include "media/scene_colors/scene_colors.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

struct StepCase {
  std::int64_t num, den, step;
};
class SceneColorStepTest : public ::testing::TestWithParam<StepCase> {};
TEST_P(SceneColorStepTest, AtMostFourFramesASecond) {
  EXPECT_EQ(SceneColorStep(GetParam().num, GetParam().den), GetParam().step);
}
INSTANTIATE_TEST_SUITE_P(Cases, SceneColorStepTest,
                         ::testing::Values(StepCase{30000, 1001, 63504000000},
                                           StepCase{1, 1, 254016000000},
                                           StepCase{2, 1, 127008000000},
                                           StepCase{0, 0, 63504000000},
                                           StepCase{120, 1, 63504000000}));

std::vector<std::uint8_t> Picture(int width, int height, std::uint8_t b, std::uint8_t g,
                                  std::uint8_t r) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = b;
    pixels[i + 1] = g;
    pixels[i + 2] = r;
  }
  return pixels;
}

TEST(AverageFrameColorTest, PureRedInMemoryOrder) {
  const auto pixels = Picture(1920, 1080, 0, 0, 255);
  std::uint8_t r = 1, g = 1, b = 1;
  AverageFrameColor(pixels.data(), 1920, 1080, 1920 * 4, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
}

TEST(AverageFrameColorTest, NearBlackSamplesAreLeftOutUnlessNearlyAll) {
  // 10 × 3: every pixel is a sample (30 samples).
  auto pixels = Picture(10, 3, 0, 0, 0);
  const auto paint = [&](int index) { pixels[index * 4 + 1] = 200; };
  paint(0);  // 1 of 30 bright: fewer than one in twenty, so all samples count
  std::uint8_t r, g, b;
  AverageFrameColor(pixels.data(), 10, 3, 40, &r, &g, &b);
  EXPECT_EQ(g, 7);  // 200 / 30, rounded
  paint(1);
  AverageFrameColor(pixels.data(), 10, 3, 40, &r, &g, &b);
  EXPECT_EQ(g, 200);
  AverageFrameColor(nullptr, 10, 3, 40, &r, &g, &b);
  EXPECT_EQ(g, 0);
}

TEST(SceneColorTrackTest, AppendsMergesAndLooksUp) {
  std::vector<SceneColorSegment> track;
  AppendSceneColor(track, 0x12, 0x34, 0x56, 10);
  AppendSceneColor(track, 0x1F, 0x30, 0x50, 5);  // within 24: merged
  AppendSceneColor(track, 0xF0, 0x00, 0x00, 0);  // no duration: ignored
  AppendSceneColor(track, 0xF0, 0x00, 0x00, 7);
  ASSERT_EQ(track.size(), 2u);
  EXPECT_EQ(track[0].red, 0x18);
  EXPECT_EQ(track[0].duration, 15);
  EXPECT_EQ(track[1].red, 0xF8);
  EXPECT_EQ(SceneColorAt(track, -5)[0], 0x18 / 255.0f);
  EXPECT_EQ(SceneColorAt(track, 15)[0], 0xF8 / 255.0f);
  EXPECT_EQ(SceneColorAt(track, 1000)[0], 0xF8 / 255.0f);
  EXPECT_EQ(SceneColorAt({}, 3), (std::array<float, 4>{0, 0, 0, 1}));
}

TEST(SceneColorTrackTest, ARunKeepsTheColourThatOpenedIt) {
  // A slow fade: each sample one level from the one before, but the run is measured from its
  // first colour, so the third sample (two levels away) opens a new run.
  std::vector<SceneColorSegment> track;
  AppendSceneColor(track, 200, 100, 50, 10);
  AppendSceneColor(track, 215, 100, 50, 5);
  ASSERT_EQ(track.size(), 1u);
  EXPECT_EQ(track[0].red, 200);
  EXPECT_EQ(track[0].green, 104);
  EXPECT_EQ(track[0].blue, 56);
  EXPECT_EQ(track[0].duration, 15);
  AppendSceneColor(track, 232, 100, 50, 5);
  ASSERT_EQ(track.size(), 2u);
  EXPECT_EQ(track[1].red, 232);
  AppendSceneColor(track, 0, 0, 0, -1);
  std::vector<SceneColorSegment> extremes;
  AppendSceneColor(extremes, 15, 0, 7, 1);
  AppendSceneColor(extremes, 255, 240, 250, 1);
  ASSERT_EQ(extremes.size(), 2u);
  EXPECT_EQ(extremes[0].red, 8);
  EXPECT_EQ(extremes[0].blue, 8);
  EXPECT_EQ(extremes[1].green, 248);
  EXPECT_EQ(track.size(), 2u);
}

}  // namespace
}  // namespace rhv::media
