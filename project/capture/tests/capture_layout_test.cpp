#include "project/capture/capture_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rhv::app {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(CaptureLayoutTest, NormalizeKeepsTheBoxInsideAndTheCropsUnderTheLimit) {
  struct Case {
    const char* name;
    CaptureSourceLayout in;
    CaptureSourceLayout out;
  };
  const Case cases[] = {
      {"tiny box", {0, 0, 0.01f, 1, 0, 0, 0, 0, 0}, {0, 0, 0.05f, 1, 0, 0, 0, 0, 0}},
      {"box past the edge", {0.99f, 0, 0.5f, 1, 0, 0, 0, 0, 0}, {0.5f, 0, 0.5f, 1, 0, 0, 0, 0, 0}},
      {"negative place", {-0.2f, -1, 1, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"crops over 90 %", {0, 0, 1, 1, 0, 0.6f, 0, 0.6f, 0}, {0, 0, 1, 1, 0, 0.45f, 0, 0.45f, 0}},
      {"negative crop", {0, 0, 1, 1, 0, 0, -0.3f, 0, 0.95f}, {0, 0, 1, 1, 0, 0, 0, 0, 0.9f}},
      {"not a number", {kNaN, 0.25f, 0.5f, 0.5f, 1, 0, kNaN, 0, 0},
       {0, 0.25f, 0.5f, 0.5f, 1, 0, 0, 0, 0}},
      {"unknown mode", {0, 0, 1, 1, 7, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"stretch stays", {0, 0, 1, 1, 2, 0, 0, 0, 0}, {0, 0, 1, 1, 2, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureSourceLayout layout = c.in;
    NormalizeLayout(layout);
    EXPECT_EQ(layout, c.out);
  }
}

TEST(CaptureLayoutTest, FullFrameAllowsAHairOfSlack) {
  EXPECT_TRUE(IsFullFrameLayout({0.00005f, 0, 0.9995f, 1, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(IsFullFrameLayout({}));
  for (int edge = 0; edge < 4; ++edge) {
    CaptureSourceLayout cropped;
    float* crops[] = {&cropped.cropLeft, &cropped.cropTop, &cropped.cropRight,
                      &cropped.cropBottom};
    *crops[edge] = 0.0002f;
    EXPECT_FALSE(IsFullFrameLayout(cropped)) << edge;
  }
  EXPECT_FALSE(IsFullFrameLayout({kNaN, 0, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(IsFullFrameLayout({0, 0, 0.5f, 1, 0, 0, 0, 0, 0}));
}

TEST(CaptureLayoutTest, ScaleFactorsByMode) {
  using Factors = std::pair<double, double>;
  EXPECT_EQ(CaptureScaleFactors(0, 1920, 1080, 1280, 1024), (Factors{1.0546875, 1.0546875}));
  EXPECT_EQ(CaptureScaleFactors(1, 1920, 1080, 1280, 1024), (Factors{1.5, 1.5}));
  EXPECT_EQ(CaptureScaleFactors(2, 1920, 1080, 1280, 1024), (Factors{1.5, 1.0546875}));
  EXPECT_EQ(CaptureScaleFactors(9, 1920, 1080, 1280, 1024), (Factors{1.0546875, 1.0546875}));
  EXPECT_EQ(CaptureScaleFactors(1, 1920, 0, 1280, 1024), (Factors{1, 1}));
}

TEST(CaptureLayoutTest, ContentRectCentresTheVisiblePart) {
  const CaptureSourceLayout fit;
  EXPECT_EQ(CaptureContentRect(fit, {0, 0, 200, 100}, 100, 100), (CaptureRect{50, 0, 100, 100}));
  CaptureSourceLayout cropped;
  cropped.cropLeft = 0.5f;
  cropped.scaleMode = 2;
  EXPECT_EQ(CaptureContentRect(cropped, {10, 10, 100, 50}, 200, 100),
            (CaptureRect{10, 10, 100, 50}));
  // A source of no size counts as one pixel, scaled to the box.
  EXPECT_EQ(CaptureContentRect(fit, {0, 0, 30, 30}, 0, 0), (CaptureRect{0, 0, 30, 30}));
  EXPECT_EQ(MapLayoutBox({0.5f, 0.25f, 0.5f, 0.5f}, {10, 20, 200, 100}),
            (CaptureRect{110, 45, 100, 50}));
}

TEST(CaptureLayoutTest, SettingsNumberingRoundTrips) {
  for (std::int32_t mode : {0, 1, 2}) EXPECT_EQ(ScaleModeFromSettings(ScaleModeToSettings(mode)), mode);
  EXPECT_EQ(ScaleModeToSettings(0), 2);
  EXPECT_EQ(ScaleModeToSettings(1), 3);
  EXPECT_EQ(ScaleModeToSettings(2), 1);
  EXPECT_EQ(ScaleModeToSettings(5), 2);
  EXPECT_EQ(ScaleModeFromSettings(0), 0);
}

TEST(CaptureLayoutTest, ApplyingPlacesTheClip) {
  // Full frame: the clip's own fit does the work.
  project::Clip full;
  ApplyCaptureLayout(full, {}, 1920, 1080, 1280, 720);
  EXPECT_EQ(full.motion.scaleMode, project::ScaleMode::AspectFit);
  EXPECT_EQ(full.motion.positionX.constant, 960);
  EXPECT_EQ(full.motion.anchorY.constant, 360);
  EXPECT_EQ(full.motion.scale.constant, 100);
  EXPECT_TRUE(full.motion.uniformScale);

  // The right half of the frame, fitting a 1920 x 1080 screen with its left quarter cropped.
  project::Clip half;
  CaptureSourceLayout layout{0.5f, 0, 0.5f, 1, 0, 0.25f, 0, 0, 0};
  ApplyCaptureLayout(half, layout, 1920, 1080, 1920, 1080);
  EXPECT_EQ(half.motion.scaleMode, project::ScaleMode::None);
  EXPECT_EQ(half.motion.positionX.constant, 1440);
  EXPECT_EQ(half.motion.positionY.constant, 540);
  EXPECT_EQ(half.motion.anchorX.constant, 480 + 720);
  EXPECT_EQ(half.crop.left.constant, 25);
  EXPECT_DOUBLE_EQ(half.motion.scale.constant, 100.0 * 960 / 1440);
  EXPECT_TRUE(half.motion.uniformScale);

  layout.scaleMode = 2;
  ApplyCaptureLayout(half, layout, 1920, 1080, 1920, 1080);
  EXPECT_FALSE(half.motion.uniformScale);
  EXPECT_DOUBLE_EQ(half.motion.scaleWidth.constant, 100.0 * 960 / 1440);
  EXPECT_DOUBLE_EQ(half.motion.scale.constant, 100.0);
}

}  // namespace
}  // namespace rhv::app
