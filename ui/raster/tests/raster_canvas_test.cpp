#include "ui/raster/raster_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace crl::ui {
namespace {

const Color kWhite{1, 1, 1, 1};

// Alpha-free grey level of a pixel (the red channel).
int Red(uint32_t px) {
  return static_cast<int>((px >> 16) & 0xFF);
}

TEST(PackArgbTest, ChannelsAreClampedAndRoundedHalfUp) {
  struct Case {
    float r, g, b, a;
    uint32_t packed;
  };
  for (const Case& c : std::vector<Case>{{255, 0, 0, 255, 0xFFFF0000u},
                                         {300, -5, 127.5f, 0.49f, 0x00FF0080u},
                                         {NAN, 1.5f, 2.49f, 255, 0xFF000202u}}) {
    EXPECT_EQ(PackArgb(c.r, c.g, c.b, c.a), c.packed);
  }
}

TEST(RasterCanvasTest, CoverageOfRectsAndEdges) {
  RasterCanvas tiny(0, 0, {0, 0, 1, 1});
  EXPECT_EQ(tiny.Width(), 1);
  EXPECT_EQ(tiny.Pixels(), std::vector<uint32_t>{0xFF000000u});

  RasterCanvas whole(4, 3, {0, 0, 4, 3});
  whole.FillRect({0, 0, 4, 3}, kWhite);
  EXPECT_EQ(whole.Pixels(), std::vector<uint32_t>(12, 0xFFFFFFFFu));

  // Half a pixel into columns 0 and 1: half coverage each.
  RasterCanvas half(3, 1, {0, 0, 3, 1});
  half.FillRect({0.5f, 0, 1, 1}, kWhite);
  EXPECT_EQ(half.Pixels(), (std::vector<uint32_t>{0xFF808080u, 0xFF808080u, 0xFF000000u}));

  // A top edge at 0.5 leaves the first sample line of row 0 out: two thirds.
  RasterCanvas top(1, 2, {0, 0, 1, 2});
  top.FillRect({0, 0.5f, 1, 1.5f}, kWhite);
  EXPECT_EQ(top.Pixels(), (std::vector<uint32_t>{0xFFAAAAAAu, 0xFFFFFFFFu}));

  // The source rectangle maps onto the canvas: two canvas pixels per unit.
  RasterCanvas scaled(4, 2, {10, 10, 2, 1});
  scaled.FillRect({11, 10, 1, 1}, {1, 0, 0, 1});
  EXPECT_EQ(scaled.Pixels(),
            (std::vector<uint32_t>{0xFF000000u, 0xFF000000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u,
                                   0xFF000000u, 0xFFFF0000u, 0xFFFF0000u}));
  RasterCanvas faint(1, 1, {0, 0, 1, 1});
  faint.FillRect({0, 0, 1, 1}, {1, 1, 1, 0.001f});
  EXPECT_EQ(faint.Pixels()[0], 0xFF000000u);
}

TEST(RasterCanvasTest, ShapesFillTheirInsides) {
  RasterCanvas c(9, 9, {0, 0, 9, 9});
  c.FillCircle({4.5f, 4.5f}, 3, kWhite);
  EXPECT_EQ(c.Pixels()[4 * 9 + 4], 0xFFFFFFFFu);  // centre
  EXPECT_EQ(c.Pixels()[0], 0xFF000000u);          // corner
  const int rim = Red(c.Pixels()[4 * 9 + 1]);     // the edge at x 1.5: half covered
  EXPECT_GT(rim, 90);
  EXPECT_LT(rim, 170);

  RasterCanvas rounded(8, 8, {0, 0, 8, 8});
  rounded.FillRoundedRect({0, 0, 8, 8}, 3, kWhite);
  EXPECT_LT(Red(rounded.Pixels()[0]), 40);              // the corner is cut
  EXPECT_EQ(rounded.Pixels()[3 * 8 + 0], 0xFFFFFFFFu);  // the middle of an edge is not

  RasterCanvas tri(4, 4, {0, 0, 4, 4});
  const Point triangle[3] = {{0, 0}, {4, 0}, {0, 4}};
  tri.FillPolygon(triangle, 3, kWhite);
  EXPECT_EQ(tri.Pixels()[0], 0xFFFFFFFFu);
  EXPECT_EQ(tri.Pixels()[15], 0xFF000000u);
  const Point two[2] = {{0, 0}, {4, 4}};
  RasterCanvas none(2, 2, {0, 0, 2, 2});
  none.FillPolygon(two, 2, kWhite);
  EXPECT_EQ(none.Pixels(), std::vector<uint32_t>(4, 0xFF000000u));
}

TEST(BlurTest, SpreadsEdgesAndKeepsFlatAreas) {
  std::vector<uint32_t> flat(25, 0xFF336699u);
  BlurPixels(flat, 5, 5, 4);
  EXPECT_EQ(flat, std::vector<uint32_t>(25, 0xFF336699u));  // borders repeat: no darkening

  std::vector<uint32_t> dot(25, 0xFF000000u);
  dot[12] = 0xFFFFFFFFu;
  auto small = dot;
  BlurPixels(small, 5, 5, 0.3f);
  EXPECT_EQ(small, dot);  // at most 0.35: untouched
  BlurPixels(dot, 5, 5, 0.36f);
  EXPECT_LT(Red(dot[12]), 255);
  EXPECT_GT(Red(dot[11]), 0);
  EXPECT_GT(Red(dot[0]), 0);  // three rounds reach three pixels away
  EXPECT_EQ(dot[11], dot[13]);
  EXPECT_EQ(dot[7], dot[17]);

  std::vector<uint32_t> shortBuffer(3, 0xFFFFFFFFu);
  BlurPixels(shortBuffer, 5, 5, 2);  // fewer values than the size says: nothing
  EXPECT_EQ(shortBuffer, std::vector<uint32_t>(3, 0xFFFFFFFFu));
}

}  // namespace
}  // namespace crl::ui
