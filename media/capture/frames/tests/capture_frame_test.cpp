#include "media/capture/frames/capture_frame.h"

#include <gtest/gtest.h>

#include "media/capture/frames/source_format_state.h"
#include "platform/time/rational.h"

namespace rhv::media::capture {
namespace {

TEST(CaptureFrameTest, PeriodsStampsAndRows) {
  EXPECT_DOUBLE_EQ(FramePeriodSeconds({1920, 1080, 0, 0}), 1.0 / 60);
  EXPECT_DOUBLE_EQ(FramePeriodSeconds({1920, 1080, -25, 1}), 1.0 / 60);
  EXPECT_DOUBLE_EQ(FramePeriodSeconds({1920, 1080, 30000, 1001}), 1001.0 / 30000);
  EXPECT_EQ(TickDueNanos(100, 3, 0.5), 100 + 1500000000);
  EXPECT_EQ(TicksSince(1000, 1000 + 1500000000), crl::kTicksPerSecond * 3 / 2);
  EXPECT_EQ(TicksSince(1000, 1000 - 1), -254);
  EXPECT_EQ(FrameRows(CapturePixelFormat::Nv12, 719), 719 + 359);
  EXPECT_EQ(FrameRows(CapturePixelFormat::Bgra, 720), 720);
}

TEST(SourceFormatStateTest, APendingSizeHoldsBackNewPicturesUntilApplied) {
  SourceFormatState state;
  state.Reset({640, 480, 30, 1});
  state.NoteSizeChange(640, 480);
  EXPECT_FALSE(state.PendingFormatChange());
  state.NoteSizeChange(800, 600);
  ASSERT_TRUE(state.PendingFormatChange());
  EXPECT_EQ(*state.PendingFormatChange(), (CaptureVideoFormat{800, 600, 30, 1}));
  EXPECT_FALSE(state.Accepts(800, 600));
  EXPECT_TRUE(state.Accepts(640, 480));
  state.ApplyFormat({0, 600, 30, 1});  // not a format: ignored
  EXPECT_TRUE(state.PendingFormatChange());
  state.ApplyFormat({800, 600, 30, 1});
  EXPECT_FALSE(state.PendingFormatChange());
  EXPECT_TRUE(state.Accepts(800, 600));
  EXPECT_TRUE(state.Accepts(640, 480)) << "nothing is pending: any size is taken";
}

TEST(SourceFormatStateTest, TheFirstStopReasonStays) {
  SourceTexts texts;
  texts.SetLastError("first error");
  texts.SetLastError("second error");
  EXPECT_EQ(texts.StatusText(), "first error");
  texts.SetLiveStatus("live");
  EXPECT_EQ(texts.StatusText(), "live");
  texts.SetStopReason("gone");
  texts.SetStopReason("again");
  EXPECT_EQ(texts.StopReason(), "gone");
}

}  // namespace
}  // namespace rhv::media::capture
