#include "ui/render/recording_renderer.h"

#include <gtest/gtest.h>

#include "ui/render/chrome_painter.h"

namespace crl::ui {
namespace {

TEST(PackColorTest, ChannelsAreClampedAndRoundedHalfUp) {
  struct Case {
    Color color;
    uint32_t packed;
  };
  const Case cases[] = {
      {{1, 0, 0, 1}, 0xFFFF0000u},
      {{2, -1, 0.5f, 1}, 0xFFFF0080u},
      {{0, 0, 0, 0}, 0u},
      {{0.0019f, 0.002f, 0, 0.5f}, 0x80000100u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PackColor(c.color), c.packed);
}

TEST(RecordingRendererTest, CallsAreWrittenWithRoundedNumbersAndHexColours) {
  RecordingRenderer r;
  r.FillRect({0.004f, 1.5f, 100.333f, 20}, {1, 0, 0, 1});
  r.DrawLine({0, 0}, {3, 4}, {0, 0, 0, 0.5f}, 1.25f);
  r.DrawText(u"Hi", {0, 0, 50, 10}, {1, 1, 1, 1}, 11, true, 0, 1, true, 0, false, true);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{
                               "FillRect 0 1.5 100.33 20 #FF0000",
                               "DrawLine 0 0 3 4 #00000080 1.25",
                               "DrawText \"Hi\" 0 0 50 10 #FFFFFF 11 bold h0 v1 ellipsis literal",
                           }));
  EXPECT_TRUE(r.Calls().empty());
}

TEST(RecordingRendererTest, OpacityMultipliesAndFramesResetStacks) {
  RecordingRenderer r;
  ASSERT_TRUE(r.Initialize({}, false));
  ASSERT_TRUE(r.BeginFrame());
  r.PushOpacity(0.5f);
  r.PushOpacity(0.5f);
  EXPECT_FLOAT_EQ(r.CurrentOpacity(), 0.25f);
  r.PushClip({0, 0, 1, 1});
  EXPECT_TRUE(r.Present(nullptr, nullptr));
  ASSERT_TRUE(r.BeginFrame());
  EXPECT_FLOAT_EQ(r.CurrentOpacity(), 1);
  EXPECT_EQ(r.ClipDepth(), 0u);
  EXPECT_EQ(r.Stats().clipImbalance, 1u);
  r.SetReady(false);
  EXPECT_FALSE(r.BeginFrame());
}

TEST(RecordingRendererTest, AskingForAPictureFailsInsteadOfPretending) {
  RecordingRenderer r;
  ASSERT_TRUE(r.Initialize({}, false));
  ASSERT_TRUE(r.BeginFrame());
  const std::filesystem::path png = "/nonexistent/snap.png";
  EXPECT_FALSE(r.Present(&png, nullptr));
  ASSERT_TRUE(r.BeginFrame());
  FrameCapture capture;
  EXPECT_TRUE(r.Present(nullptr, &capture));
  EXPECT_TRUE(capture.complete);
}

TEST(DefaultChromePainterTest, SurfacePartsDrawFillAndBorderOnlyWhenVisible) {
  RecordingRenderer r;
  ChromeSurface s;
  s.bounds = {0, 0, 10, 10};
  s.fill = {0, 0, 0, 0.0005f};
  CurrentChromePainter().PaintSurface(r, kChromeSurfacePart, s);
  EXPECT_TRUE(r.TakeCalls().empty());
  s.fill = {1, 1, 1, 1};
  s.cornerRadius = 4;
  s.borderWidth = 1;
  s.borderColor = {0, 0, 0, 1};
  CurrentChromePainter().PaintSurface(r, kChromeSurfacePart, s);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"FillRoundedRect 0 0 10 10 4 #FFFFFF",
                                                     "DrawRoundedRect 0 0 10 10 4 #000000 1"}));
}

TEST(DefaultChromePainterTest, ActiveTabDrawsItsIndicatorOnTheChosenEdge) {
  RecordingRenderer r;
  ChromeSurface s;
  s.bounds = {10, 0, 80, 26};
  s.state = kChromeActive;
  s.borderWidth = 2;
  s.borderColor = {0, 1, 0, 1};
  s.edge = 3;
  CurrentChromePainter().PaintSurface(r, kChromeTab, s);
  s.edge = 4;
  CurrentChromePainter().PaintSurface(r, kChromeTab, s);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"FillRect 10 0 80 2 #00FF00",
                                                     "FillRect 10 24 80 2 #00FF00"}));
}

}  // namespace
}  // namespace crl::ui
