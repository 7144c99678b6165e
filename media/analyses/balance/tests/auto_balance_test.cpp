#include "media/analyses/balance/auto_balance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

constexpr std::int64_t kSecond = 254016000000;

project::MediaItem BalanceFixture(const char* name) {
  const MediaProbeResult probe =
      ProbeMedia(crl::platform::WidenText(testing::Fixture(name).string()));
  EXPECT_EQ(probe.error, "") << name;
  return probe.item;
}

// A picture of one linear colour.
gfx::RgbFloatImage Flat(std::uint32_t width, std::uint32_t height, float r, float g, float b) {
  gfx::RgbFloatImage image;
  image.width = width;
  image.height = height;
  for (std::uint32_t i = 0; i < width * height; ++i)
    image.pixels.insert(image.pixels.end(), {r, g, b});
  return image;
}

// A horizontal ramp of linear values scaled per channel, so it has a cast and a tonal spread.
gfx::RgbFloatImage Ramp(float r, float g, float b) {
  gfx::RgbFloatImage image;
  image.width = 64;
  image.height = 8;
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      const float t = static_cast<float>(x) / 63.0F;
      image.pixels.insert(image.pixels.end(), {t * r, t * g, t * b});
    }
  }
  return image;
}

TEST(DownsampleToLinearTest, DecodesEveryByteWithTheSrgbCurve) {
  std::vector<std::uint8_t> bytes(256 * 4);
  for (int i = 0; i < 256; ++i) {
    bytes[i * 4] = static_cast<std::uint8_t>(255 - i);
    bytes[i * 4 + 1] = static_cast<std::uint8_t>(i);
    bytes[i * 4 + 2] = static_cast<std::uint8_t>(i);
  }
  const gfx::RgbFloatImage image = DownsampleToLinear(bytes, 256, 1, 256 * 4, 256);
  ASSERT_EQ(image.width, 256U);
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(image.pixels[i * 3], linear, 1e-6) << i;      // red from byte 2
    EXPECT_NEAR(image.pixels[i * 3 + 1], linear, 1e-6) << i;  // green from byte 1
    const double w = (255 - i) / 255.0;
    EXPECT_NEAR(image.pixels[i * 3 + 2],
                w <= 0.04045 ? w / 12.92 : std::pow((w + 0.055) / 1.055, 2.4), 1e-6);
  }
}

TEST(DownsampleToLinearTest, ShrinksByAWholeFactorAndReadsOnlyTheFrame) {
  const struct {
    std::int32_t width, height, stride;
    std::size_t bytes;
    std::uint32_t outWidth, outHeight;
  } cases[] = {
      {1920, 1080, 1920 * 4, 1920u * 1080 * 4, 240, 135},
      {1080, 1920, 1080 * 4, 1080u * 1920 * 4, 216, 384},
      {256, 10, 256 * 4 + 64, (256 * 4 + 64) * 10u, 256, 10},  // padded rows
      {2000, 3, 2000 * 4, 2000u * 3 * 4, 250, 1},              // less tall than the factor 8
      {640, 480, 640 * 4, 640u * 480 * 4 - 1, 0, 0},           // a buffer one byte short
      {640, 480, 100, 640u * 480 * 4, 0, 0},                   // a stride below a row
      {0, 480, 0, 16, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes, 0x80);
    const gfx::RgbFloatImage image = DownsampleToLinear(bytes, c.width, c.height, c.stride, 256);
    EXPECT_EQ(image.width, c.outWidth) << c.width << "x" << c.height;
    EXPECT_EQ(image.height, c.outHeight) << c.width << "x" << c.height;
    if (c.outWidth != 0) {
      EXPECT_NEAR(image.pixels.back(), 0.2158605, 1e-6);
    }
  }
}

TEST(MeasureBalanceStatsTest, CastsLevelsAndPlainMeans) {
  const BalanceStats grey = MeasureBalanceStats(Flat(4, 4, 0.18F, 0.18F, 0.18F));
  EXPECT_NEAR(grey.warm, 0.0F, 1e-6);
  EXPECT_NEAR(grey.green, 0.0F, 1e-6);
  // 0.18 linear encodes to 0.4614; its bin is 118.
  EXPECT_FLOAT_EQ(grey.median, 118.0F / 255.0F);
  EXPECT_FLOAT_EQ(grey.low, grey.median);
  EXPECT_FLOAT_EQ(grey.high, grey.median);
  // Saturated pixels weigh nothing, so the plain means of the encoded values serve.
  const BalanceStats red = MeasureBalanceStats(Flat(4, 4, 1.0F, 0.0F, 0.0F));
  EXPECT_FLOAT_EQ(red.warm, 1.0F);
  EXPECT_FLOAT_EQ(red.green, -0.5F);
  const BalanceStats none = MeasureBalanceStats(gfx::RgbFloatImage{});
  EXPECT_EQ(none.high, 0.0F);
}

TEST(SolveAutoBalanceTest, RefusesWhatCannotBeBalanced) {
  const struct {
    gfx::RgbFloatImage image;
    std::string reason;
  } cases[] = {
      {gfx::RgbFloatImage{}, "The frame has no picture to balance."},
      {Flat(8, 8, 0.0F, 0.0F, 0.0F),
       "The frame at the playhead is too dark to balance. Move the playhead to a lit frame and try "
       "again."},
      {Flat(8, 8, 1.0F, 1.0F, 1.0F),
       "The frame at the playhead is too bright to balance. Move the playhead to a frame with "
       "detail and try again."},
  };
  for (const auto& c : cases) {
    const AutoBalanceSolution solution = SolveAutoBalance(c.image, AutoBalanceTargets{});
    EXPECT_FALSE(solution.ok);
    ASSERT_NE(solution.reason, nullptr);
    EXPECT_EQ(std::string(solution.reason), c.reason);
    EXPECT_EQ(solution.exposure, 0.0F);
  }
}

TEST(SolveAutoBalanceTest, PullsACastAndExposureTowardsTheTargets) {
  const struct {
    const char* name;
    gfx::RgbFloatImage image;
    bool improves;  // a frame with a full tonal range; a nearly black one only stays in bounds
  } cases[] = {
      {"warm", Ramp(1.0F, 0.75F, 0.5F), true},
      {"green", Ramp(0.6F, 0.9F, 0.6F), true},
      {"cool and bright", Ramp(0.8F, 1.0F, 1.4F), true},
      {"dim and warm", Ramp(0.35F, 0.2F, 0.1F), false},
      {"nearly black", Ramp(0.01F, 0.01F, 0.01F), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AutoBalanceSolution s = SolveAutoBalance(c.image, AutoBalanceTargets{});
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.evaluations, 12);
    if (c.improves) {
      EXPECT_LE(std::fabs(s.warmAfter), std::fabs(s.warmBefore) + 1e-6F);
      EXPECT_LE(std::fabs(s.greenAfter), std::fabs(s.greenBefore) + 1e-6F);
      EXPECT_LE(std::fabs(s.medianAfter - 0.45F), std::fabs(s.medianBefore - 0.45F) + 1e-6F);
    }
    EXPECT_GE(s.exposure, -3.0F);
    EXPECT_LE(s.exposure, 3.0F);
    EXPECT_GE(s.contrast, -20.0F);
    EXPECT_LE(s.contrast, 60.0F);
    EXPECT_FLOAT_EQ(s.exposure, std::round(s.exposure / 0.01F) * 0.01F);
  }
}

TEST(DecodeBalanceFrameTest, Messages) {
  const std::atomic<bool> idle{false};
  project::MediaItem noPicture = BalanceFixture("h264_576p.mp4");
  noPicture.videoStreams = 0;
  project::MediaItem offline = BalanceFixture("h264_576p.mp4");
  offline.offline = true;
  project::MediaItem missing = BalanceFixture("h264_576p.mp4");
  missing.path = u"/nonexistent/clip.mp4";
  const struct {
    project::MediaItem item;
    std::string message;
  } cases[] = {
      {noPicture, "This clip has no picture to balance."},
      {offline, "The media is offline. Relink it first."},
      {project::MediaItem{}, "This clip has no picture to balance."},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_FALSE(DecodeBalanceFrame(c.item, 0, idle, &message).Usable());
    EXPECT_EQ(message, c.message);
  }
  std::string message;
  EXPECT_FALSE(DecodeBalanceFrame(missing, 0, idle, &message).Usable());
  EXPECT_EQ(message.rfind("clip.mp4 could not be decoded", 0), 0U) << message;
  EXPECT_EQ(message.back(), '.');

  const std::atomic<bool> canceled{true};
  const AutoBalanceAnalysis analysis =
      AnalyzeAutoBalance(BalanceFixture("h264_576p.mp4"), 0, canceled);
  EXPECT_TRUE(analysis.canceled);
  EXPECT_EQ(analysis.message, "Auto Balance was canceled.");
}

TEST(DecodeBalanceFrameTest, FramesAtAnyTime) {
  const std::atomic<bool> idle{false};
  const struct {
    const char* fixture;
    std::int64_t time;
    std::uint32_t width, height;
  } cases[] = {
      {"h264_1080p.mp4", kSecond / 10, 240, 135},
      {"h264_1080p.mp4", 100 * kSecond, 240, 135},  // beyond the end: the last frame
      {"h264_576p.mp4", -kSecond, 240, 192},        // before the start: the first frame
      {"still.png", 50 * kSecond, 128, 96},         // a still: its one picture
  };
  for (const auto& c : cases) {
    std::string message;
    const gfx::RgbFloatImage image =
        DecodeBalanceFrame(BalanceFixture(c.fixture), c.time, idle, &message);
    EXPECT_EQ(message, "") << c.fixture;
    EXPECT_EQ(image.width, c.width) << c.fixture;
    EXPECT_EQ(image.height, c.height) << c.fixture;
  }
  const AutoBalanceAnalysis analysis =
      AnalyzeAutoBalance(BalanceFixture("h264_576p.mp4"), kSecond / 5, idle);
  EXPECT_TRUE(analysis.ok) << analysis.message;
  EXPECT_EQ(analysis.message, "");
  EXPECT_EQ(analysis.evaluations, 12);
}

}  // namespace
}  // namespace rhv::media
