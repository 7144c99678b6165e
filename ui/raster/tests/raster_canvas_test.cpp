#include "ui/raster/raster_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace crl::ui {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr Color kOpaqueWhite{1, 1, 1, 1};

std::string Hex(const std::vector<uint32_t>& pixels) {
  std::string out;
  for (uint32_t p : pixels) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08X ", p);
    out += buf;
  }
  return out;
}

TEST(PackArgbTest, ClampsRoundsAndOrdersTheChannels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float r, g, b, a;
    uint32_t packed;
  };
  const Case cases[] = {
      {255, 0, 0, 255, 0xFFFF0000u},       {0, 255, 0, 0, 0x0000FF00u},
      {0, 0, 255, 128, 0x800000FFu},       {127.5f, 127.49f, 0.49f, 0.5f, 0x01807F00u},
      {-4, 300, 1e9f, -1e9f, 0x0000FFFFu}, {nan, nan, 12, nan, 0x0000000Cu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackArgb(c.r, c.g, c.b, c.a), c.packed)
        << c.r << " " << c.g << " " << c.b << " " << c.a;
  }
}

TEST(RasterCanvasTest, ANewCanvasIsOpaqueBlackAndAtLeastOnePixelWide) {
  struct Case {
    int32_t width, height, wantWidth, wantHeight;
  };
  const Case cases[] = {{0, 0, 1, 1}, {-3, 2, 1, 2}, {1, 1, 1, 1}, {3, 2, 3, 2}};
  for (const Case& c : cases) {
    RasterCanvas canvas(c.width, c.height, Rect{0, 0, 10, 10});
    EXPECT_EQ(canvas.Width(), c.wantWidth);
    EXPECT_EQ(canvas.Height(), c.wantHeight);
    EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(c.wantWidth * c.wantHeight, kBlack));
  }
}

// Every fill on tiny canvases whose source rectangle maps one unit to one pixel unless a case
// says otherwise; expected pixels are worked out by hand from three sample lines per row.
TEST(RasterCanvasTest, FillsCoverPixelsByTheirSampledArea) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    int32_t width, height;
    Rect source;
    std::function<void(RasterCanvas&)> draw;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {"whole canvas in opaque white",
       2,
       2,
       {0, 0, 2, 2},
       [](RasterCanvas& c) {
         c.FillRect({0, 0, 2, 2}, kOpaqueWhite);
       },
       {kWhite, kWhite, kWhite, kWhite}},
      {"half of each of two columns",
       3,
       1,
       {0, 0, 3, 1},
       [](RasterCanvas& c) {
         c.FillRect({0.5f, 0, 1, 1}, kOpaqueWhite);
       },
       {0xFF808080u, 0xFF808080u, kBlack}},
      {"top edge at 0.5 catches two of three sample lines",
       1,
       2,
       {0, 0, 1, 2},
       [](RasterCanvas& c) {
         c.FillRect({0, 0.5f, 1, 1.5f}, kOpaqueWhite);
       },
       {0xFFAAAAAAu, kWhite}},
      {"half-transparent colour blends over black",
       1,
       1,
       {0, 0, 1, 1},
       [](RasterCanvas& c) {
         c.FillRect({0, 0, 1, 1}, {1, 0, 0, 0.5f});
       },
       {0xFF800000u}},
      {"a colour of alpha 0.002 draws nothing",
       1,
       1,
       {0, 0, 1, 1},
       [](RasterCanvas& c) {
         c.FillRect({0, 0, 1, 1}, {1, 1, 1, 0.002f});
       },
       {kBlack}},
      {"source rectangle maps to the canvas",
       2,
       2,
       {10, 10, 20, 20},
       [](RasterCanvas& c) {
         c.FillRect({20, 20, 10, 10}, kOpaqueWhite);
       },
       {kBlack, kBlack, kBlack, kWhite}},
      {"empty source extent maps one unit to one pixel",
       2,
       1,
       {1, 0, 0, 0},
       [](RasterCanvas& c) {
         c.FillRect({2, 0, 5, 1}, kOpaqueWhite);
       },
       {kBlack, kWhite}},
      {"rectangle of no width",
       1,
       1,
       {0, 0, 1, 1},
       [](RasterCanvas& c) {
         c.FillRect({0.5f, 0, 0, 1}, kOpaqueWhite);
       },
       {kBlack}},
      {"later fills blend over earlier ones",
       1,
       1,
       {0, 0, 1, 1},
       [](RasterCanvas& c) {
         c.FillRect({0, 0, 1, 1}, {0, 0, 1, 1});
         c.FillRect({0, 0, 1, 1}, {1, 1, 1, 0.25f});
       },
       {0xFF4040FFu}},
      {"a shape outside the canvas is cut at its edges",
       2,
       1,
       {0, 0, 2, 1},
       [](RasterCanvas& c) {
         c.FillRect({-5, -5, 6, 10}, kOpaqueWhite);
       },
       {kWhite, kBlack}},
      {"huge extents fill the canvas",
       2,
       1,
       {0, 0, 2, 1},
       [](RasterCanvas& c) {
         c.FillRect({-1e30f, -1e30f, 2e30f, 2e30f}, kOpaqueWhite);
       },
       {kWhite, kWhite}},
      {"an infinite rectangle has no right edge and draws nothing",
       2,
       1,
       {0, 0, 2, 1},
       [=](RasterCanvas& c) {
         c.FillRect({-inf, -inf, inf, inf}, kOpaqueWhite);
       },
       {kBlack, kBlack}},
      {"numbers that are not numbers draw nothing",
       2,
       1,
       {0, 0, 2, 1},
       [=](RasterCanvas& c) {
         c.FillRect({nan, 0, 1, 1}, kOpaqueWhite);
         c.FillCircle({0.5f, nan}, 1, kOpaqueWhite);
         c.FillRoundedRect({0, 0, 2, 1}, nan, {1, 0, 0, 1});
         const Point tri[] = {{0, 0}, {nan, 0}, {0, 1}};
         c.FillPolygon(tri, 3, {0, 1, 0, 1});
       },
       {0xFFFF0000u, 0xFFFF0000u}},
      {"circle inside one pixel",
       3,
       3,
       {0, 0, 3, 3},
       [](RasterCanvas& c) {
         c.FillCircle({1.5f, 1.5f}, 0.5f, kOpaqueWhite);
       },
       {kBlack, kBlack, kBlack, kBlack, 0xFFD4D4D4u, kBlack, kBlack, kBlack, kBlack}},
      {"circle of radius 0",
       1,
       1,
       {0, 0, 1, 1},
       [](RasterCanvas& c) {
         c.FillCircle({0.5f, 0.5f}, 0, kOpaqueWhite);
       },
       {kBlack}},
      {"rounded corners take coverage from the corner pixels",
       4,
       2,
       {0, 0, 4, 2},
       [](RasterCanvas& c) {
         c.FillRoundedRect({0, 0, 4, 2}, 1, kOpaqueWhite);
       },
       {0xFFCCCCCCu, kWhite, kWhite, 0xFFCCCCCCu, 0xFFCCCCCCu, kWhite, kWhite, 0xFFCCCCCCu}},
      {"a radius beyond half the height is clamped to it",
       4,
       2,
       {0, 0, 4, 2},
       [](RasterCanvas& c) {
         c.FillRoundedRect({0, 0, 4, 2}, 40, kOpaqueWhite);
       },
       {0xFFCCCCCCu, kWhite, kWhite, 0xFFCCCCCCu, 0xFFCCCCCCu, kWhite, kWhite, 0xFFCCCCCCu}},
      {"rounded rectangle of radius 0 is a rectangle",
       2,
       1,
       {0, 0, 2, 1},
       [](RasterCanvas& c) {
         c.FillRoundedRect({0, 0, 2, 1}, 0, kOpaqueWhite);
       },
       {kWhite, kWhite}},
      {"triangle covers half of its diagonal pixels",
       2,
       2,
       {0, 0, 2, 2},
       [](RasterCanvas& c) {
         const Point tri[] = {{0, 0}, {2, 0}, {0, 2}};
         c.FillPolygon(tri, 3, kOpaqueWhite);
       },
       {kWhite, 0xFF808080u, 0xFF808080u, kBlack}},
      {"a polygon needs three points",
       1,
       1,
       {0, 0, 1, 1},
       [](RasterCanvas& c) {
         const Point line[] = {{0, 0}, {1, 1}};
         c.FillPolygon(line, 2, kOpaqueWhite);
         c.FillPolygon(nullptr, 3, kOpaqueWhite);
       },
       {kBlack}},
  };
  for (const Case& c : cases) {
    RasterCanvas canvas(c.width, c.height, c.source);
    c.draw(canvas);
    EXPECT_EQ(Hex(canvas.Pixels()), Hex(c.pixels)) << c.name;
  }
}

TEST(RasterCanvasTest, PixelsMovedOutLeaveACanvasThatDrawsNothing) {
  RasterCanvas canvas(2, 1, Rect{0, 0, 2, 1});
  canvas.FillRect({0, 0, 1, 1}, kOpaqueWhite);
  const std::vector<uint32_t> taken = canvas.TakePixels();
  EXPECT_EQ(taken, (std::vector<uint32_t>{kWhite, kBlack}));
  canvas.FillRect({0, 0, 2, 1}, kOpaqueWhite);
  EXPECT_TRUE(canvas.Pixels().empty());
}

// One white pixel among transparent black in a single row: the vertical passes see one sample
// and change nothing, the three horizontal box passes of half-width 1 spread it as 1 3 6 7 6 3 1
// (in 27ths).
const std::vector<uint32_t> kSpike = {0, 0, 0, 0, 0, 0, 0, kWhite, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint32_t> kSpikeBoxed = {
    0,           0,           0,           0,           0x09090909u,
    0x1C1C1C1Cu, 0x39393939u, 0x42424242u, 0x39393939u, 0x1C1C1C1Cu,
    0x09090909u, 0,           0,           0,           0};

TEST(BlurPixelsTest, RadiusChoosesTheBoxOrNothing) {
  std::vector<uint32_t> gradient;
  for (uint32_t i = 0; i < 12; ++i)
    gradient.push_back(0xFF000000u | (i * 20) << 8);
  struct Case {
    const char* name;
    std::vector<uint32_t> pixels;
    int32_t width, height;
    float radius;
    std::vector<uint32_t> want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"radius 0.3 leaves the pixels alone", gradient, 4, 3, 0.3f, gradient},
      {"radius 0.35 leaves the pixels alone", gradient, 4, 3, 0.35f, gradient},
      {"radius that is not a number", gradient, 4, 3, nan, gradient},
      {"zero width", gradient, 0, 3, 5, gradient},
      {"negative height", gradient, 4, -1, 5, gradient},
      {"vector shorter than the size", gradient, 4, 4, 5, gradient},
      {"radius 0.36 already boxes over three", kSpike, 15, 1, 0.36f, kSpikeBoxed},
      {"radius 1.2 still boxes over three", kSpike, 15, 1, 1.2f, kSpikeBoxed},
      {"one colour stays unchanged up to its borders", std::vector<uint32_t>(20, 0x80336699u), 5, 4,
       30, std::vector<uint32_t>(20, 0x80336699u)},
      {"one colour under an absurd radius", std::vector<uint32_t>(6, 0xFF102030u), 3, 2, 1e30f,
       std::vector<uint32_t>(6, 0xFF102030u)},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels = c.pixels;
    BlurPixels(pixels, c.width, c.height, c.radius);
    EXPECT_EQ(Hex(pixels), Hex(c.want)) << c.name;
  }
}

TEST(BlurPixelsTest, ColumnsBlurLikeRows) {
  std::vector<uint32_t> column = kSpike;
  BlurPixels(column, 1, 15, 0.5f);
  EXPECT_EQ(Hex(column), Hex(kSpikeBoxed));
}

TEST(BlurPixelsTest, LargerRadiiSpreadFurtherAndKeepTheTotal) {
  std::vector<uint32_t> narrow = kSpike;
  std::vector<uint32_t> wide = kSpike;
  BlurPixels(narrow, 15, 1, 1);
  BlurPixels(wide, 15, 1, 2);  // half-width 2
  EXPECT_EQ(narrow[7] & 0xFF, 0x42u);
  EXPECT_LT(wide[7] & 0xFF, narrow[7] & 0xFF);
  EXPECT_GT(wide[2] & 0xFF, 0u);
  uint32_t total = 0;
  for (uint32_t p : wide)
    total += p & 0xFF;
  EXPECT_NEAR(total, 255u, 8u);  // rounding of each sample only
}

}  // namespace
}  // namespace crl::ui
