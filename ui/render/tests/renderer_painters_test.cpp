#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/colors/label_color.h"
#include "ui/render/recording_renderer.h"
#include "ui/render/tests/call_counts.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

class RendererPaintersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHighContrastEnabled(false);
    SetMotionOverride(1);
    ASSERT_TRUE(r.Initialize({}, false));
  }
  void TearDown() override {
    SetHighContrastEnabled(false);
    SetMotionOverride(0);
  }
  std::string Accent() const { return FormatCallColor(CurrentStyle().accent); }
  RecordingRenderer r;
};

TEST_F(RendererPaintersTest, FocusOutlinesFallBackToPlainStrokes) {
  // Without gradients the animated ring is a plain stroke in its first colour, whether motion,
  // high contrast or neither asks for the plain form.
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    SetMotionOverride(mode == 1 ? 2 : 1);
    SetHighContrastEnabled(mode == 2);
    r.DrawFocusRing({1, 2, 30, 20}, 4, 0.5f, 2);
    EXPECT_EQ(r.TakeCalls(),
              (std::vector<std::string>{"DrawRoundedRect 1 2 30 20 4 " +
                                        FormatCallColor(CurrentStyle().accent) + " 2"}));
  }
  SetHighContrastEnabled(false);
  // A quad that is a rectangle is drawn as the ring; other polygons by their outset edges.
  const Point quad[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  r.DrawFocusPolygon(quad, 4, 3, 0, 2);
  EXPECT_EQ(r.TakeCalls(),
            (std::vector<std::string>{"DrawRoundedRect 0 0 10 10 3 " + Accent() + " 2"}));
  const Point triangle[] = {{0, 0}, {40, 0}, {40, 40}};
  r.DrawFocusPolygon(triangle, 3, 3, 0, 2);
  const auto calls = r.TakeCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const std::string& c : calls) {
    EXPECT_TRUE(StartsWith(c, "DrawLine ")) << c;
    EXPECT_NE(c.find(Accent()), std::string::npos) << c;
  }
  // Nothing for too few points or no width.
  r.DrawFocusPolygon(triangle, 2, 3, 0, 2);
  r.DrawFocusPolygon(triangle, 3, 3, 0, 0);
  r.DrawAnimatedFocusRing({0, 0, 0, 10}, 2, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 2);
  EXPECT_TRUE(r.TakeCalls().empty());
}

TEST_F(RendererPaintersTest, SpecialStrokesUseTheirPlainColours) {
  const std::string magenta = FormatCallColor(LabelColorValue(8));
  const std::string red = FormatCallColor(LabelColorValue(1));
  r.DrawRainbowRing({0, 0, 10, 10}, 2, 1, 1);
  r.DrawScanningRing({0, 0, 10, 10}, 2, 1, 1);
  r.DrawScanningLine({0, 0}, {10, 0}, 1, 1);
  r.DrawShimmerLine({0, 0}, {10, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, 1, 1);
  r.DrawShimmerLine({3, 3}, {3, 3}, {0, 0, 1, 1}, {1, 0, 0, 1}, 1, 1);  // no length
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{
                               "DrawRoundedRect 0 0 10 10 2 " + magenta + " 1",
                               "DrawRoundedRect 0 0 10 10 2 " + red + " 1",
                               "DrawLine 0 0 10 0 " + red + " 1",
                               "DrawLine 0 0 10 0 #0000FF 1",
                           }));
  SetHighContrastEnabled(true);
  const Point concave[] = {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}};
  r.DrawRainbowPolygon(concave, 5, 2, 0, 1);
  const auto calls = r.TakeCalls();
  EXPECT_EQ(CountPrefix(calls, "DrawLine "), 5u);
  EXPECT_NE(calls[0].find(FormatCallColor(CurrentStyle().accent)), std::string::npos);
}

TEST_F(RendererPaintersTest, WaveformStripDrawsBackgroundColumnsAndPlayhead) {
  const float samples[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  r.DrawWaveform({0, 0, 4, 10}, samples, 4, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f);
  const auto calls = r.TakeCalls();
  ASSERT_EQ(calls.size(), 1u + 4 * 2 + 1);
  EXPECT_EQ(calls[0], "FillRoundedRect 0 0 4 10 4 #000000");
  // One device pixel wider than the column; the RMS bar lies on the peak bar.
  EXPECT_EQ(calls[1], "FillRect 0 2.55 2 4.9 #FFFFFF66");
  EXPECT_EQ(calls[2], "FillRect 0 2.55 2 4.9 #FFFFFFE6");
  EXPECT_EQ(calls.back(), "DrawLine 2 0 2 10 " + FormatCallColor(CurrentStyle().playhead) + " 1.5");
  // No playhead outside 0..1, no columns without samples.
  r.DrawWaveform({0, 0, 4, 10}, samples, 0, {1, 1, 1, 1}, {0, 0, 0, 1}, -1);
  EXPECT_EQ(r.TakeCalls().size(), 1u);
}

TEST_F(RendererPaintersTest, WaveformSamplesBecomeOneColumnPerUnit) {
  std::vector<WaveformSample> samples(1000, WaveformSample{-0.5f, 0.5f, 0.25f});
  r.DrawWaveformColumns({0, 0, 100, 20}, samples.data(), samples.size(), {1, 1, 1, 1});
  const auto calls = r.TakeCalls();
  EXPECT_EQ(calls.size(), 200u);  // a peak and an RMS bar per column
  r.DrawWaveformColumn({0, 0, 2, 10}, -0.001f, 0.001f, 0, {1, 1, 1, 1});
  EXPECT_TRUE(r.TakeCalls().empty());
}

TEST_F(RendererPaintersTest, HeatmapPixelsAreRebuiltOnlyForANewVersionOrSize) {
  const float values[6] = {0, 0.2f, 0.45f, 0.68f, 0.86f, 1};
  int owner = 0;
  r.DrawHeatmap({0, 0, 30, 20}, values, 3, 2, 1, &owner);
  const std::string outline = FormatCallColor(
      {CurrentStyle().separator.r, CurrentStyle().separator.g, CurrentStyle().separator.b, 0.55f});
  EXPECT_EQ(r.TakeCalls(),
            (std::vector<std::string>{
                "FillRoundedRect 0 0 30 20 4 " + FormatCallColor(CurrentStyle().waveformBackground),
                "DrawPixelBuffer 3x2 v1 0 0 30 20 1",
                "DrawRoundedRect 0 0 30 20 4 " + outline + " 1",
            }));
  EXPECT_EQ(r.HeatmapBuilds(), 1u);
  r.DrawHeatmap({0, 0, 30, 20}, values, 3, 2, 1, &owner);
  EXPECT_EQ(r.HeatmapBuilds(), 1u);
  r.DrawHeatmap({0, 0, 30, 20}, values, 3, 2, 2, &owner);
  r.DrawHeatmap({0, 0, 30, 20}, values, 2, 3, 2, &owner);
  EXPECT_EQ(r.HeatmapBuilds(), 3u);
  r.TakeCalls();
  // Without values or an owner only the panel shows.
  r.DrawHeatmap({0, 0, 30, 20}, nullptr, 3, 2, 1, &owner);
  r.DrawHeatmap({0, 0, 30, 20}, values, 3, 2, 1, nullptr);
  EXPECT_EQ(r.TakeCalls().size(), 2u);
}

TEST_F(RendererPaintersTest, TilesFollowTheirOriginAtOneBufferPixelPerDevicePixel) {
  r.SetDpi(192);
  std::vector<uint32_t> pixels(16 * 16, 0xFF336699u);
  PixelBuffer buffer;
  buffer.pixels = pixels.data();
  buffer.width = 16;
  buffer.height = 16;
  buffer.version = 1;
  buffer.ownerKey = 7;
  buffer.tiled = true;
  buffer.tileOriginX = 3;
  r.DrawPixelBuffer(buffer, {20, 0, 10, 8});
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{
                               "PushClip 20 0 10 8",
                               "DrawPixelBuffer 16x16 v1 19 0 8 8 1",
                               "DrawPixelBuffer 16x16 v1 27 0 8 8 1",
                               "PopClip",
                           }));
  buffer.ownerKey = 0;
  r.DrawPixelBuffer(buffer, {20, 0, 10, 8});
  EXPECT_TRUE(r.TakeCalls().empty());
}

}  // namespace
}  // namespace crl::ui
