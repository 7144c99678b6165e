#include "media/analyses/masks/mask_selection.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

project::MediaItem MaskFixture(const char* name) {
  const MediaProbeResult probe =
      ProbeMedia(crl::platform::WidenText(testing::Fixture(name).string()));
  EXPECT_EQ(probe.error, "") << name;
  return probe.item;
}

TEST(DecodeMaskSelectionFrameTest, KeepsTheLongSideWithin1024) {
  const struct {
    const char* fixture;
    std::int32_t width, height;
  } cases[] = {{"h264_1080p.mp4", 1024, 576}, {"h264_576p.mp4", 720, 576}};
  for (const auto& c : cases) {
    std::string message;
    const auto frame = DecodeMaskSelectionFrame(MaskFixture(c.fixture), 3 * 10160640000, &message, {});
    ASSERT_TRUE(frame) << message;
    EXPECT_EQ(frame->width, c.width) << c.fixture;
    EXPECT_EQ(frame->height, c.height) << c.fixture;
    EXPECT_EQ(frame->time, 3 * 10160640000);
    EXPECT_EQ(frame->pixels.size(), static_cast<std::size_t>(c.width) * c.height * 4);
    for (std::size_t i = 3; i < frame->pixels.size(); i += 4) ASSERT_EQ(frame->pixels[i], 255);
  }
  // The optimized copy is never read: a missing one does not matter.
  project::MediaItem optimized = MaskFixture("h264_576p.mp4");
  optimized.optimizedState = project::OptimizedMediaState::Ready;
  optimized.optimizedPath = u"/nonexistent/proxy.mkv";
  EXPECT_TRUE(DecodeMaskSelectionFrame(optimized, 0, nullptr, {}));
}

TEST(DecodeMaskSelectionFrameTest, FailuresAndCancellation) {
  std::string message;
  // Beyond the last frame: the stream ends before a frame reaches the time.
  EXPECT_FALSE(DecodeMaskSelectionFrame(MaskFixture("h264_576p.mp4"), 100 * 10160640000, &message, {}));
  EXPECT_EQ(message, "The selected frame could not be decoded.");
  project::MediaItem missing;
  missing.path = u"/nonexistent/clip.mp4";
  message.clear();
  EXPECT_FALSE(DecodeMaskSelectionFrame(missing, 0, &message, {}));
  EXPECT_NE(message, "");
  message.clear();
  EXPECT_FALSE(DecodeMaskSelectionFrame(MaskFixture("h264_576p.mp4"), 0, &message, [] { return true; }));
  EXPECT_EQ(message, "");
}

MaskSelectionFrame GreyFrame(std::int32_t width, std::int32_t height, std::uint8_t level) {
  MaskSelectionFrame frame;
  frame.width = frame.sourceWidth = width;
  frame.height = frame.sourceHeight = height;
  frame.pixels.assign(static_cast<std::size_t>(width) * height * 4, level);
  for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
  return frame;
}

project::Mask LeftHalf() {
  project::Mask mask(project::MaskShape::Rectangle, 1, 2);
  mask.antialias = false;
  project::MaskContour& contour = mask.contours.front();
  contour.x = project::Curve(0.25);
  contour.y = project::Curve(0.5);
  contour.width = project::Curve(0.5);
  contour.height = project::Curve(2.0);
  return mask;
}

TEST(RenderMaskSelectionPreviewTest, DimsOutsideTintsInsideAndTracesTheEdge) {
  const MaskSelectionFrame frame = GreyFrame(8, 4, 200);
  const MaskSelectionPreview matte = RenderMaskSelectionPreview(frame, LeftHalf(), {1, 0, 0}, true, {});
  ASSERT_EQ(matte.message, "");
  ASSERT_EQ(matte.pixels.size(), frame.pixels.size());
  EXPECT_EQ(matte.pixels[0], 255);          // left: inside
  EXPECT_EQ(matte.pixels[7 * 4], 0);        // right: outside
  ASSERT_EQ(matte.outline.size(), 4u);      // one straight edge, one segment a row
  for (const auto& segment : matte.outline) {
    EXPECT_FLOAT_EQ(segment[0], 0.5f);
    EXPECT_FLOAT_EQ(segment[2], 0.5f);
  }
  const MaskSelectionPreview tinted = RenderMaskSelectionPreview(frame, LeftHalf(), {1, 0, 0}, false, {});
  // Inside: 80 % of the picture plus a fifth of the tint on red; outside: 28 %.
  EXPECT_EQ(tinted.pixels[2], 211);  // red: 80 % of 200 plus a fifth of 255
  EXPECT_EQ(tinted.pixels[0], 160);  // blue
  EXPECT_EQ(tinted.pixels[7 * 4 + 2], 56);  // 28 % of 200
  EXPECT_EQ(tinted.pixels[7 * 4 + 3], 255);
}

TEST(RenderMaskSelectionPreviewTest, AThinColumnHasTwoEdgesAndCancelIsSilent) {
  const MaskSelectionFrame frame = GreyFrame(1024, 1024, 100);
  project::Mask stripes = LeftHalf();
  stripes.contours.front().width = project::Curve(0.001);  // a one-pixel column
  const MaskSelectionPreview few = RenderMaskSelectionPreview(frame, stripes, {0, 1, 0}, true, {});
  // Both sides of the column, one segment each a row.
  EXPECT_EQ(few.outline.size(), 2048u);
  const MaskSelectionPreview cancelled =
      RenderMaskSelectionPreview(frame, LeftHalf(), {0, 1, 0}, false, [] { return true; });
  EXPECT_TRUE(cancelled.pixels.empty());
}

}  // namespace
}  // namespace rhv::media
