#include "graphics/masks/mask_rasterizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace rhv::project {
namespace {

constexpr const char* kSize = "The mask raster exceeds the 16-megapixel working limit.";

Mask Rectangle(double x, double y, double width, double height, bool antialias = false) {
  Mask mask(MaskShape::Rectangle, 1, 2);
  mask.antialias = antialias;
  MaskContour& contour = mask.contours[0];
  contour.x = Curve(x);
  contour.y = Curve(y);
  contour.width = Curve(width);
  contour.height = Curve(height);
  return mask;
}

MaskRaster Draw(const Mask& mask, std::int32_t width, std::int32_t height) {
  MaskRaster raster;
  std::string message;
  EXPECT_TRUE(RasterizeMask(mask, 0, width, height, width, height, &raster, &message)) << message;
  return raster;
}

std::uint8_t At(const MaskRaster& raster, std::int32_t x, std::int32_t y) {
  return raster.pixels[static_cast<std::size_t>(y) * raster.width + x];
}

TEST(MaskRasterizerTest, RasterLimits) {
  // The size check comes first: a mask the check then refuses shows which sizes pass it without
  // drawing 16 million pixels.
  Mask broken = Rectangle(0.5, 0.5, 0.5, 0.5);
  broken.falloff = 9;
  const std::string edge = "The mask edge mode is invalid.";
  const struct {
    std::int32_t frameWidth, frameHeight, width, height;
    bool pointer;
    std::string message;
  } cases[] = {
      {64, 64, 4096, 4096, true, edge},   {64, 64, 4097, 4096, true, kSize},
      {64, 64, 1, 16385, true, kSize},    {64, 64, 1, 16384, true, edge},
      {64, 64, 0, 10, true, kSize},       {0, 64, 10, 10, true, kSize},
      {64, -1, 10, 10, true, kSize},      {64, 64, 10, 10, false, kSize},
  };
  for (const auto& c : cases) {
    MaskRaster raster;
    raster.width = 77;
    std::string message;
    EXPECT_FALSE(RasterizeMask(broken, 0, c.frameWidth, c.frameHeight, c.width, c.height,
                               c.pointer ? &raster : nullptr, &message));
    EXPECT_EQ(message, c.message) << c.width << " × " << c.height;
    EXPECT_EQ(raster.width, 77);
  }
  MaskRaster raster;
  std::string message;
  EXPECT_TRUE(RasterizeMask(Rectangle(0.5, 0.5, 0.5, 0.5), 0, 64, 64, 1, 16384, &raster, &message))
      << message;
  EXPECT_EQ(raster.pixels.size(), 16384u);
}

TEST(MaskRasterizerTest, SwitchesOpacityAndInvert) {
  Mask left = Rectangle(0.25, 0.5, 0.5, 1.0);
  const MaskRaster plain = Draw(left, 40, 20);
  EXPECT_EQ(At(plain, 5, 10), 255);
  EXPECT_EQ(At(plain, 19, 0), 255);
  EXPECT_EQ(At(plain, 20, 19), 0);
  EXPECT_EQ(At(plain, 35, 10), 0);

  Mask inverted = left;
  inverted.invert = true;
  EXPECT_EQ(At(Draw(inverted, 40, 20), 5, 10), 0);
  EXPECT_EQ(At(Draw(inverted, 40, 20), 35, 10), 255);

  Mask half = left;
  half.opacity = Curve(50);
  EXPECT_EQ(At(Draw(half, 40, 20), 5, 10), 128);  // 127.5 rounds up
  EXPECT_EQ(At(Draw(half, 40, 20), 35, 10), 0);

  Mask disabled = left;
  disabled.enabled = false;
  for (std::uint8_t v : Draw(disabled, 40, 20).pixels) ASSERT_EQ(v, 255);

  // An animated switch decides at the tick.
  Mask animated = left;
  animated.optionCurves[u"Invert"].SetKeyValue(100, 1, Interpolation::Hold);
  animated.optionCurves[u"Invert"].SetKeyValue(0, 0, Interpolation::Hold);
  MaskRaster early, late;
  ASSERT_TRUE(RasterizeMask(animated, 50, 40, 20, 40, 20, &early, nullptr));
  ASSERT_TRUE(RasterizeMask(animated, 150, 40, 20, 40, 20, &late, nullptr));
  EXPECT_EQ(At(early, 5, 10), 255);
  EXPECT_EQ(At(late, 5, 10), 0);
}

Mask TwoEllipses(MaskCombine second) {
  Mask mask(MaskShape::Ellipse, 1, 2);
  mask.antialias = false;
  mask.contours[0].x = Curve(0.4);
  MaskContour other = mask.contours[0];
  other.id = 3;
  other.x = Curve(0.6);
  other.combine = second;
  mask.contours.push_back(other);
  return mask;
}

TEST(MaskRasterizerTest, CombineModes) {
  // Ellipses centred at x 40 and 60 of 100, each 50 wide: overlap at 50, left only at 20.
  const struct {
    MaskCombine combine;
    std::uint8_t leftOnly, overlap, rightOnly;
  } cases[] = {
      {MaskCombine::Add, 255, 255, 255},     {MaskCombine::Subtract, 255, 0, 0},
      {MaskCombine::Intersect, 0, 255, 0},   {MaskCombine::Replace, 0, 255, 255},
      {MaskCombine::Exclude, 255, 0, 255},
  };
  for (const auto& c : cases) {
    const MaskRaster raster = Draw(TwoEllipses(c.combine), 100, 100);
    EXPECT_EQ(At(raster, 20, 50), c.leftOnly) << int(c.combine);
    EXPECT_EQ(At(raster, 50, 50), c.overlap) << int(c.combine);
    EXPECT_EQ(At(raster, 80, 50), c.rightOnly) << int(c.combine);
  }
  // The first contour's own mode never acts.
  Mask first = TwoEllipses(MaskCombine::Add);
  first.contours[0].combine = MaskCombine::Subtract;
  EXPECT_EQ(At(Draw(first, 100, 100), 20, 50), 255);

  // A following intersect whose box is empty clears everything.
  Mask cleared = TwoEllipses(MaskCombine::Intersect);
  cleared.contours[1].width = Curve(0);
  for (std::uint8_t v : Draw(cleared, 100, 100).pixels) ASSERT_EQ(v, 0);
}

TEST(MaskRasterizerTest, ContourOpacityTakesThePerContourPath) {
  Mask mask = TwoEllipses(MaskCombine::Add);
  mask.contours[1].opacity = Curve(99.9);
  const MaskRaster raster = Draw(mask, 100, 100);
  EXPECT_EQ(At(raster, 20, 50), 255);
  EXPECT_EQ(At(raster, 80, 50), 255);  // 0.999 × 255 rounds to 255
  mask.contours[1].opacity = Curve(50);
  EXPECT_EQ(At(Draw(mask, 100, 100), 80, 50), 128);

  // A blurred contour softens its own edge only.
  Mask blurred = TwoEllipses(MaskCombine::Add);
  blurred.contours[1].x = Curve(0.8);
  blurred.contours[1].width = Curve(0.3);
  blurred.contours[1].blur = Curve(10);
  const MaskRaster soft = Draw(blurred, 100, 100);
  int partial = 0;
  for (std::int32_t x = 60; x < 100; ++x) partial += At(soft, x, 50) > 0 && At(soft, x, 50) < 255;
  EXPECT_GT(partial, 4);
  EXPECT_EQ(At(soft, 30, 50), 255);
}

TEST(MaskRasterizerTest, ExpandMovesTheEdge) {
  // Frame columns 30 to 70 covered; expand reaches pixels whose centres lie within 10 pixels.
  Mask grown = Rectangle(0.5, 0.5, 0.4, 1.0);
  grown.expand = Curve(10);
  const MaskRaster out = Draw(grown, 100, 20);
  EXPECT_EQ(At(out, 20, 10), 0);  // 10 from pixel 30's centre: not less than 10
  EXPECT_EQ(At(out, 21, 10), 255);
  EXPECT_EQ(At(out, 78, 10), 255);
  EXPECT_EQ(At(out, 79, 10), 0);
  Mask shrunk = grown;
  shrunk.expand = Curve(-10);
  const MaskRaster in = Draw(shrunk, 100, 20);
  EXPECT_EQ(At(in, 35, 10), 0);
  EXPECT_EQ(At(in, 45, 10), 255);
}

TEST(MaskRasterizerTest, FeatherDirections) {
  // The rectangle covers frame columns 0 to 50 of 200; d counts from its edge at 50.
  const struct {
    std::int32_t direction;
    std::int32_t fullTo;   // columns below are 255
    std::int32_t emptyFrom;  // columns from here on are 0
  } cases[] = {{1, 30, 50}, {2, 50, 70}, {0, 40, 60}};
  for (const auto& c : cases) {
    Mask mask = Rectangle(0.125, 0.5, 0.25, 1.0);
    mask.feather = Curve(20);
    mask.direction = c.direction;
    mask.falloff = 1;
    const MaskRaster raster = Draw(mask, 200, 10);
    for (std::int32_t x = 0; x < 200; ++x) {
      const std::uint8_t v = At(raster, x, 5);
      if (x < c.fullTo) {
        EXPECT_EQ(v, 255) << c.direction << " at " << x;
      } else if (x >= c.emptyFrom) {
        EXPECT_EQ(v, 0) << c.direction << " at " << x;
      } else if (x > c.fullTo + 1 && x < c.emptyFrom - 2) {
        EXPECT_TRUE(v > 0 && v < 255) << x;
      }
    }
  }
}

TEST(MaskRasterizerTest, ACancelledRasterLeavesItsOutput) {
  SetMaskHardwareThreadsForTesting(8);
  Mask mask = Rectangle(0.5, 0.5, 0.6, 0.6, true);
  mask.feather = Curve(30);
  MaskRaster raster;
  raster.width = 3;
  raster.pixels = {1, 2, 3};
  for (int after : {0, 5, 200}) {
    std::atomic<int> polls{0};
    std::string message;
    EXPECT_FALSE(RasterizeMask(mask, 0, 1920, 1080, 1920, 1080, &raster, &message,
                               [&] { return ++polls > after; }));
    EXPECT_EQ(message, "Mask rasterization was canceled.");
    EXPECT_EQ(raster.width, 3);
    EXPECT_EQ(raster.pixels, (std::vector<std::uint8_t>{1, 2, 3}));
  }
  SetMaskHardwareThreadsForTesting(0);
}

TEST(MaskRasterizerTest, FalloffShapes) {
  EXPECT_EQ(MaskFalloffShape(-0.1, 0, 0), 1.0);
  EXPECT_EQ(MaskFalloffShape(0.0, 0, 0), 0.0);
  const struct {
    std::int32_t falloff;
    double value;
  } cases[] = {{0, 0.75 * 0.75 * 1.5}, {1, 0.75}, {2, 0.5625}, {3, 1 - 0.0625}, {7, 0.75}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(MaskFalloffShape(-2.5, 10, c.falloff), c.value);
  EXPECT_EQ(CombineCoverage(2.0f, 0.5f, MaskCombine::Add), 1.0f);
  EXPECT_EQ(CombineCoverage(0.5f, 0.5f, static_cast<MaskCombine>(9)), 0.0f);
}

}  // namespace
}  // namespace rhv::project
