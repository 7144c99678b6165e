#include <gtest/gtest.h>

#include "graphics/svg/svg_raster_state.h"
#include "graphics/svg/tests/svg_test_parse.h"

namespace rhv::media {
namespace {

SvgPaint GradientPaint(std::vector<SvgGradientStop> stops) {
  SvgPaint paint;
  paint.type = kSvgPaintLinear;
  paint.gradient = std::make_unique<SvgGradient>();
  paint.gradient->stops = std::move(stops);
  return paint;
}

TEST(SvgRasterPaintTest, BuildsGradientTables) {
  const std::uint32_t red = SvgRgba(255, 0, 0);
  const std::uint32_t blue = SvgRgba(0, 0, 255);
  SvgPaintTable table;

  BuildSvgPaintTable(GradientPaint({}), 1.0f, table);
  EXPECT_EQ(table.colors[0], 0u);
  EXPECT_EQ(table.colors[255], 0u);

  BuildSvgPaintTable(GradientPaint({{red, 0.3f}}), 0.5f, table);
  EXPECT_EQ(table.colors[0], SvgRgba(255, 0, 0, 127));
  EXPECT_EQ(table.colors[255], SvgRgba(255, 0, 0, 127));

  // Equal offsets: below the first stop's index the first colour, from it on the second.
  BuildSvgPaintTable(GradientPaint({{red, 0.5f}, {blue, 0.5f}}), 1.0f, table);
  EXPECT_EQ(table.colors[126], red);
  EXPECT_EQ(table.colors[127], blue);
  EXPECT_EQ(table.colors[255], blue);

  BuildSvgPaintTable(GradientPaint({{red, -1.0f}, {blue, 2.0f}}), 1.0f, table);
  EXPECT_EQ(table.colors[0], red);
  EXPECT_EQ(table.colors[255], blue);
  // Halfway the channels are mixed by ⌊u × 256⌋ ÷ 256.
  EXPECT_EQ(table.colors[128] & 0xff, (255u * (256 - 128)) >> 8);
  EXPECT_EQ((table.colors[128] >> 16) & 0xff, (255u * 128) >> 8);

  SvgPaint color;
  color.type = kSvgPaintColor;
  color.color = SvgRgba(10, 20, 30, 200);
  BuildSvgPaintTable(color, std::nanf(""), table);
  EXPECT_EQ(table.colors[0], SvgRgb(10, 20, 30));
}

TEST(SvgRasterPaintTest, FinishingUnpremultipliesAndFillsTransparentNeighbours) {
  // A 3 × 2 target: one half-transparent premultiplied red pixel at (0, 0).
  std::uint8_t pixels[3 * 2 * 4] = {};
  pixels[0] = 64;
  pixels[3] = 128;
  FinishSvgRows(pixels, 3, 2, 12);
  EXPECT_EQ(pixels[0], 127);
  EXPECT_EQ(pixels[3], 128);
  // The pixels right of and below it take its colour and stay transparent.
  EXPECT_EQ(pixels[4], 127);
  EXPECT_EQ(pixels[7], 0);
  EXPECT_EQ(pixels[12], 127);
  EXPECT_EQ(pixels[15], 0);
  // A pixel with no visible neighbour stays black.
  EXPECT_EQ(pixels[20], 0);
}

}  // namespace
}  // namespace rhv::media
