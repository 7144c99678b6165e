#include "graphics/shape_raster/shape_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "graphics/shape_raster/shape_caches.h"
#include "graphics/shapes/shape_fill.h"
#include "graphics/shapes/shape_keys.h"

namespace rhv::gfx {
namespace {

using rhv::project::Curve;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
using rhv::project::GraphicPaintKind;

void Solid(rhv::project::GraphicPaint& paint, double r, double g, double b) {
  paint.kind = GraphicPaintKind::Solid;
  paint.color.red = Curve(r);
  paint.color.green = Curve(g);
  paint.color.blue = Curve(b);
}

GraphicShapeKey KeyOf(const GraphicNode& node, const GraphicAffine& pixel, std::int32_t w,
                      std::int32_t h) {
  const GraphicPixelRect bounds = GraphicShapeBounds(node, 0, pixel, w, h);
  return MakeGraphicShapeKey(node, 0, pixel, bounds.x, bounds.y, bounds.width, bounds.height);
}

GraphicAffine Turned(double degrees, double x, double y, double scale = 1.0) {
  const double r = degrees * std::numbers::pi / 180.0;
  return {scale * std::cos(r), scale * std::sin(r), -scale * std::sin(r), scale * std::cos(r), x, y};
}

// The vector rasteriser and the CPU filler draw the same key alike: their coverage differs
// only along edges, by the four-sample grid's steps.
TEST(ShapeRasterizerTest, AgreesWithTheCpuFillerWithinATolerance) {
  struct Case {
    const char* what;
    std::function<GraphicNode()> node;
    GraphicAffine pixel;
  };
  const std::vector<Case> cases = {
      {"rounded rectangle with a stroke",
       [] {
         GraphicNode n;
         n.kind = GraphicNodeKind::Rectangle;
         n.width = Curve(120);
         n.height = Curve(60);
         n.cornerRadius = Curve(14);
         Solid(n.fill, 1, 0, 0);
         n.stroke.enabled = true;
         n.stroke.width = Curve(6);
         Solid(n.stroke.paint, 0, 0, 1);
         return n;
       },
       Turned(0, 100.3, 70.6)},
      {"turned ellipse with a gradient",
       [] {
         GraphicNode n;
         n.kind = GraphicNodeKind::Ellipse;
         n.width = Curve(150);
         n.height = Curve(70);
         n.fill.kind = GraphicPaintKind::LinearGradient;
         n.fill.stops.resize(2);
         n.fill.stops[1].offset = Curve(1);
         n.fill.stops[1].color.red = Curve(0);
         return n;
       },
       Turned(25, 110, 90, 1.2)},
      {"star with a mitered stroke",
       [] {
         GraphicNode n;
         n.kind = GraphicNodeKind::Path;
         n.startY = Curve(-60);
         for (int i = 1; i <= 5; ++i) {
           const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
           rhv::project::GraphicPathSegment s;
           s.control1X = s.control2X = s.endX = Curve(60 * std::cos(a));
           s.control1Y = s.control2Y = s.endY = Curve(60 * std::sin(a));
           n.segments.push_back(s);
         }
         n.closed = true;
         n.nonzeroFill = true;
         Solid(n.fill, 0, 1, 0);
         n.stroke.enabled = true;
         n.stroke.width = Curve(4);
         n.stroke.miterLimit = Curve(10);
         Solid(n.stroke.paint, 1, 1, 1);
         return n;
       },
       Turned(10, 100, 100)},
      {"dashed rectangle with round caps",
       [] {
         GraphicNode n;
         n.kind = GraphicNodeKind::Rectangle;
         n.width = Curve(140);
         n.height = Curve(80);
         n.stroke.enabled = true;
         n.stroke.width = Curve(5);
         n.stroke.cap = rhv::project::GraphicLineCap::Round;
         n.stroke.dashPattern = {Curve(12), Curve(8)};
         Solid(n.stroke.paint, 1, 1, 0);
         return n;
       },
       Turned(0, 100.5, 80.25)},
  };
  for (const Case& c : cases) {
    const GraphicShapeKey key = KeyOf(c.node(), c.pixel, 220, 200);
    ASSERT_FALSE(key.dashFailed) << c.what;
    const std::vector<std::uint8_t> cpu = FillShapeOnCpu(key, 1);
    const std::vector<std::uint8_t> vector = DrawShapePixels(ToShapeRasterRecord(key));
    ASSERT_EQ(cpu.size(), vector.size()) << c.what;
    double total = 0;
    std::size_t far = 0, covered = 0;
    for (std::size_t i = 3; i < cpu.size(); i += 4) {
      const int difference = std::abs(int(cpu[i]) - int(vector[i]));
      total += difference;
      if (difference > 72) ++far;
      if (cpu[i] > 0) ++covered;
    }
    const std::size_t pixels = cpu.size() / 4;
    EXPECT_GT(covered, pixels / 20) << c.what << ": the shape shows";
    EXPECT_LT(total / pixels, 3.0) << c.what;
    EXPECT_LT(far, pixels / 100) << c.what;
  }
}

TEST(ShapeRasterizerTest, EdgeCasesOfTheDrawing) {
  auto rasterizer = CreateShapeRasterizer();
  ShapeRasterRecord record;
  record.width = 0;
  record.height = 10;
  EXPECT_FALSE(RasterizeShape(*rasterizer, record).ok) << "no size";
  record.width = 10;
  EXPECT_FALSE(RasterizeShape(*rasterizer, record).ok) << "no device";
  SetShapeRasterizerDevice(*rasterizer, crl::ui::GraphicsDevice::Create(true, true, 0));
  record.kind = 4;
  record.points = {{5, 5}};
  record.fill.kind = 1;
  record.fill.color = {1, 1, 1, 1};
  const ShapeSurface lone = RasterizeShape(*rasterizer, record);
  EXPECT_TRUE(lone.ok) << "a path of one point is a transparent raster";
  const auto allClear = [](const std::vector<std::uint8_t>& pixels) {
    for (std::uint8_t byte : pixels) {
      if (byte != 0) return false;
    }
    return !pixels.empty();
  };
  EXPECT_TRUE(allClear(DrawShapePixels(record)));

  ShapeRasterRecord box;
  box.kind = 2;
  box.width = box.height = 40;
  box.transform = {1, 0, 0, 1, 20, 20};
  box.halfWidth = 20;
  box.halfHeight = 10;
  box.fill.kind = 2;
  box.fill.color = {1, 1, 1, 0};
  box.fill.stopOffsets = {0, 1};
  box.fill.stopColors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
  EXPECT_TRUE(allClear(DrawShapePixels(box))) << "a gradient whose own colour has no alpha";
  box.fill = ShapePaint();
  box.stroke.kind = 1;
  box.stroke.color = {1, 1, 1, 1};
  box.dashed = true;
  box.dashPieces = {DashPiece{{{0, 0}, {10, 0}}, false, {1, 0}}};
  EXPECT_TRUE(allClear(DrawShapePixels(box))) << "stroke width 0 draws no dashes";
  box.strokeWidth = 4;
  box.cap = 0;
  box.dashPieces = {DashPiece{{{0, 0}, {0, 0}}, false, {1, 0}}};
  EXPECT_TRUE(allClear(DrawShapePixels(box))) << "a dot with butt caps is nothing";
  box.cap = 2;
  EXPECT_FALSE(allClear(DrawShapePixels(box))) << "with square caps it is a dot";

  // A corner radius beyond the box is limited to its half height.
  ShapeRasterRecord rounded = box;
  rounded.dashed = false;
  rounded.dashPieces.clear();
  rounded.strokeWidth = 0;
  rounded.fill.kind = 1;
  rounded.fill.color = {1, 1, 1, 1};
  rounded.cornerRadius = 50;
  const std::vector<std::uint8_t> pixels = DrawShapePixels(rounded);
  EXPECT_EQ(pixels[(11 * 40 + 1) * 4 + 3], 0) << "the corner is cut";
  EXPECT_EQ(pixels[(20 * 40 + 20) * 4 + 3], 255);
  rounded.cornerRadius = -3;
  EXPECT_EQ(DrawShapePixels(rounded)[(10 * 40 + 0) * 4 + 3], 255) << "square corners";
}

TEST(ShapeCachesTest, OldestGoFirstAndHitsBecomeNewest) {
  CpuShapeCache cache;
  const auto keyOf = [](int i) {
    GraphicShapeKey key;
    key.rasterWidth = key.rasterHeight = 10;
    key.rasterX = i;
    return key;
  };
  const auto texture = std::make_shared<crl::ui::GraphicsTexture>();
  for (int i = 0; i < 32; ++i)
    cache.Insert(keyOf(i), texture, true);
  EXPECT_EQ(cache.Size(), 32u);
  ASSERT_NE(cache.Find(keyOf(0)), nullptr);
  EXPECT_EQ(cache.Entries().back().key.rasterX, 0) << "the hit swapped with the newest";
  EXPECT_EQ(cache.Entries().front().key.rasterX, 31) << "the newest took the hit's old place";
  cache.Insert(keyOf(32), texture, true);
  EXPECT_EQ(cache.Size(), 32u);
  EXPECT_EQ(cache.Find(keyOf(31)), nullptr) << "the 33rd shape pushed the oldest out";
  EXPECT_NE(cache.Find(keyOf(1)), nullptr);
  cache.Insert(keyOf(99), nullptr, false);
  EXPECT_EQ(cache.Find(keyOf(99)), nullptr) << "a surface without texture is not kept";
  GraphicShapeKey huge = keyOf(100);
  huge.rasterWidth = huge.rasterHeight = 4000;
  cache.Insert(huge, texture, true);
  EXPECT_EQ(cache.Find(huge), nullptr) << "a raster over the budget is not kept";
  GraphicShapeKey nan = keyOf(5);
  nan.halfWidth = NAN;
  cache.Insert(nan, texture, true);
  EXPECT_EQ(cache.Find(nan), nullptr) << "a NaN never matches";
}

}  // namespace
}  // namespace rhv::gfx
