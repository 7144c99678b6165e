#include "graphics/svg_media/svg_raster_worker.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "graphics/svg/svg_parser.h"
#include "graphics/svg/svg_rasterizer.h"

namespace rhv::media {
namespace {

TEST(SvgRasterWorkerTest, SizesFollowTheRequestWithinLimits) {
  const std::string picture = "<svg width=\"100.4\" height=\"50.5\"/>";
  struct Case {
    std::int32_t width;
    std::int32_t height;
    std::int32_t outWidth;
    std::int32_t outHeight;
  } const cases[] = {
      {0, 0, 100, 51},
      {-5, 7, 100, 7},
      {10000, 10, 8192, 10},
      {3, 9000, 3, 8192},
  };
  for (const Case& c : cases) {
    const RasterFrame frame = RasterizeSvgText(picture, c.width, c.height);
    ASSERT_TRUE(frame.Usable()) << frame.error;
    EXPECT_EQ(frame.width, c.outWidth);
    EXPECT_EQ(frame.height, c.outHeight);
    EXPECT_EQ(frame.stride, c.outWidth * 4);
    EXPECT_EQ(frame.pixels->size(), static_cast<std::size_t>(c.outWidth) * c.outHeight * 4);
  }
  const RasterFrame refused = RasterizeSvgText("<svg><text>x</text>", 0, 0);
  EXPECT_FALSE(refused.Usable());
  EXPECT_FALSE(refused.error.empty());
  EXPECT_EQ(RasterizeSvgFile(u"/nonexistent/x.svg", 1, 1).error, "The SVG file could not be read.");
}

TEST(SvgRasterWorkerTest, PlansBands) {
  EXPECT_EQ(SvgBandCount(1024, 511, 8), 1);
  EXPECT_EQ(SvgBandCount(1024, 512, 8), 8);
  EXPECT_EQ(SvgBandCount(1024, 1000, 3), 3);
  EXPECT_EQ(SvgBandCount(1024, 1000, 64), 8);
  EXPECT_EQ(SvgBandCount(1024, 1000, 0), 1);
}

TEST(SvgRasterWorkerTest, PremultipliesIntoBgraAndScalesByWidth) {
  // Requesting 200 × 200 of a 100 × 50 picture scales by 2: rows 100 on stay transparent.
  const RasterFrame frame = RasterizeSvgText(
      "<svg width=\"100\" height=\"50\"><rect width=\"100\" height=\"50\" fill=\"red\" "
      "fill-opacity=\"0.502\"/></svg>",
      200, 200);
  ASSERT_TRUE(frame.Usable());
  const std::uint8_t* top = frame.pixels->data() + (50 * 200 + 100) * 4;
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[1], 0);
  EXPECT_EQ(top[2], 128);
  EXPECT_EQ(top[3], 128);
  EXPECT_EQ(frame.pixels->at((99 * 200 + 5) * 4 + 3), 128);
  EXPECT_EQ(frame.pixels->at((100 * 200 + 5) * 4 + 3), 0);
}

TEST(SvgRasterWorkerTest, BandsOnThePoolDrawWhatOneCallDraws) {
  const std::string text =
      "<svg width=\"64\" height=\"64\"><circle cx=\"32\" cy=\"30\" r=\"25\" fill=\"navy\" "
      "stroke=\"gold\" stroke-width=\"3\" stroke-dasharray=\"5 2\"/>"
      "<path d=\"M0 64 Q32 -20 64 64\" fill=\"none\" stroke=\"crimson\"/></svg>";
  SetSvgRasterHardwareThreadsForTesting(1);
  const RasterFrame single = RasterizeSvgText(text, 1024, 1024);
  SetSvgRasterHardwareThreadsForTesting(7);
  const RasterFrame banded = RasterizeSvgText(text, 1024, 1024);
  SetSvgRasterHardwareThreadsForTesting(0);
  ASSERT_TRUE(single.Usable());
  ASSERT_TRUE(banded.Usable());
  // Visible pixels agree exactly; transparent ones may take colours only from their own band.
  const std::vector<std::uint8_t>& a = *single.pixels;
  const std::vector<std::uint8_t>& b = *banded.pixels;
  for (std::size_t i = 0; i < a.size(); i += 4) {
    if (a[i + 3] == 0) {
      ASSERT_EQ(b[i + 3], 0) << i / 4;
      continue;
    }
    ASSERT_EQ(std::memcmp(&a[i], &b[i], 4), 0) << i / 4;
  }
}

}  // namespace
}  // namespace rhv::media
