#include "ui/decorations/ornament_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ui/raster/raster_canvas.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui {
namespace {

// A drawing target that keeps every fill with its exact numbers.
struct ShapeLog {
  struct Shape {
    char kind;  // 'R' rectangle, 'O' rounded rectangle, 'C' circle, 'P' polygon
    Rect rect;
    Point centre;
    float radius = 0;
    std::vector<Point> points;
    Color color;
  };
  std::vector<Shape> shapes;

  void FillRect(const Rect& r, const Color& c) { shapes.push_back({'R', r, {}, 0, {}, c}); }
  void FillRoundedRect(const Rect& r, float radius, const Color& c) {
    shapes.push_back({'O', r, {}, radius, {}, c});
  }
  void FillCircle(Point p, float radius, const Color& c) {
    shapes.push_back({'C', {}, p, radius, {}, c});
  }
  void FillPolygon(const Point* p, size_t n, const Color& c) {
    shapes.push_back({'P', {}, {}, 0, std::vector<Point>(p, p + n), c});
  }
  std::string Kinds() const {
    std::string out;
    for (const Shape& s : shapes)
      out += s.kind;
    return out;
  }
  // Draws the same fills again on another target.
  template <typename T>
  void Replay(T& target) const {
    for (const Shape& s : shapes) {
      switch (s.kind) {
        case 'R':
          target.FillRect(s.rect, s.color);
          break;
        case 'O':
          target.FillRoundedRect(s.rect, s.radius, s.color);
          break;
        case 'C':
          target.FillCircle(s.centre, s.radius, s.color);
          break;
        default:
          target.FillPolygon(s.points.data(), s.points.size(), s.color);
          break;
      }
    }
  }
};

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};

float Distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(OrnamentShapesTest, ColorStepsCountTheLargestChannelDifference) {
  struct Case {
    Color a, b;
    int32_t steps;
  };
  const Case cases[] = {
      {kBlack, kWhite, 255},
      {kWhite, kWhite, 0},
      {{0, 0, 0, 0}, {0, 0, 0, 1}, 0},                     // alpha is not a colour step
      {{0.5f, 0.2f, 0.1f, 1}, {0.5f, 0.3f, 0.1f, 1}, 26},  // 25.5 rounds up
      {{0, 0, 0, 1}, {0, 0, 0.1f, 1}, 26},
      {{0, std::numeric_limits<float>::quiet_NaN(), 0, 1}, kBlack, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorStepCount(c.a, c.b), c.steps);
}

// Band counts and the geometry every gradient shares: each band starts where the one before
// would end without its 1-DIP overlap, and the last ends exactly at the far edge.
TEST(OrnamentShapesTest, GradientsDrawBandsByColourStepsSoftnessAndDepth) {
  const Color stops3[] = {kBlack, kWhite, kBlack};
  const Color flat[] = {kWhite, kWhite, kWhite, kWhite};
  std::vector<Color> many(80);
  for (size_t i = 0; i < many.size(); ++i)
    many[i] = {static_cast<float>(i % 2), 0, 0, 1};
  struct Case {
    const char* name;
    Rect rect;
    bool vertical;
    std::function<void(ShapeLog&)> draw;
    size_t bands;
  };
  const Case cases[] = {
      {"black to white over 10 DIPs",
       {0, 0, 50, 10},
       true,
       [](ShapeLog& t) {
         FillLinearGradient(t, {0, 0, 50, 10}, kBlack, kWhite, true, 0);
       },
       10},
      {"black to white over 300 DIPs",
       {0, 0, 50, 300},
       true,
       [](ShapeLog& t) {
         FillLinearGradient(t, {0, 0, 50, 300}, kBlack, kWhite, true, 0);
       },
       40},
      {"black to white over 300 DIPs at softness 1",
       {0, 0, 50, 300},
       true,
       [](ShapeLog& t) {
         FillLinearGradient(t, {0, 0, 50, 300}, kBlack, kWhite, true, 1);
       },
       16},
      {"horizontal",
       {5, 5, 300, 7},
       false,
       [](ShapeLog& t) {
         FillLinearGradient(t, {5, 5, 300, 7}, kBlack, kWhite, false, 0.5f);
       },
       28},
      {"two equal colours",
       {0, 0, 50, 300},
       true,
       [](ShapeLog& t) {
         FillLinearGradient(t, {0, 0, 50, 300}, kWhite, kWhite, true, 0);
       },
       1},
      {"less than one DIP deep",
       {0, 0, 50, 0.5f},
       true,
       [](ShapeLog& t) {
         FillLinearGradient(t, {0, 0, 50, 0.5f}, kBlack, kWhite, true, 0);
       },
       0},
      {"no width",
       {0, 0, 0, 100},
       true,
       [](ShapeLog& t) {
         FillLinearGradient(t, {0, 0, 0, 100}, kBlack, kWhite, true, 0);
       },
       0},
      {"three stops",
       {0, 0, 50, 300},
       true,
       [&](ShapeLog& t) {
         FillGradientStops(t, {0, 0, 50, 300}, stops3, 3, true, 0);
       },
       64},
      {"three stops at softness 1",
       {0, 0, 50, 300},
       true,
       [&](ShapeLog& t) {
         FillGradientStops(t, {0, 0, 50, 300}, stops3, 3, true, 1);
       },
       26},
      {"stops of one colour draw one band per stop",
       {0, 0, 50, 300},
       true,
       [&](ShapeLog& t) {
         FillGradientStops(t, {0, 0, 50, 300}, flat, 4, true, 1);
       },
       4},
      {"stops limited by the depth",
       {0, 0, 50, 5.9f},
       true,
       [&](ShapeLog& t) {
         FillGradientStops(t, {0, 0, 50, 5.9f}, stops3, 3, true, 0);
       },
       5},
      {"one stop is no gradient",
       {0, 0, 50, 300},
       true,
       [&](ShapeLog& t) {
         FillGradientStops(t, {0, 0, 50, 300}, stops3, 1, true, 0);
       },
       0},
      {"more than 64 stops get a band each",
       {0, 0, 50, 300},
       true,
       [&](ShapeLog& t) {
         FillGradientStops(t, {0, 0, 50, 300}, many.data(), 80, true, 1);
       },
       80},
  };
  for (const Case& c : cases) {
    ShapeLog log;
    c.draw(log);
    ASSERT_EQ(log.shapes.size(), c.bands) << c.name;
    if (c.bands == 0) continue;
    const float extent = c.vertical ? c.rect.height : c.rect.width;
    const float n = static_cast<float>(c.bands);
    for (size_t i = 0; i < c.bands; ++i) {
      const Rect& band = log.shapes[i].rect;
      const float start = c.vertical ? band.y - c.rect.y : band.x - c.rect.x;
      const float depth = c.vertical ? band.height : band.width;
      EXPECT_FLOAT_EQ(start, static_cast<float>(i) * extent / n) << c.name << " band " << i;
      const float end = i + 1 == c.bands ? extent : static_cast<float>(i + 1) * extent / n + 1;
      EXPECT_NEAR(start + depth, end, 1e-3f) << c.name << " band " << i;
      EXPECT_EQ(c.vertical ? band.x : band.y, c.vertical ? c.rect.x : c.rect.y);
      EXPECT_EQ(c.vertical ? band.width : band.height, c.vertical ? c.rect.width : c.rect.height);
    }
  }
}

TEST(OrnamentShapesTest, GradientBandsTakeTheColourAtTheirMiddle) {
  ShapeLog linear;
  FillLinearGradient(linear, {0, 0, 4, 10}, kBlack, {1, 0.5f, 0, 0}, false, 0);
  ASSERT_EQ(linear.shapes.size(), 4u);
  EXPECT_FLOAT_EQ(linear.shapes[0].color.r, 0.125f);
  EXPECT_FLOAT_EQ(linear.shapes[3].color.g, 0.4375f);
  EXPECT_FLOAT_EQ(linear.shapes[3].color.a, 0.125f);

  const Color stops[] = {kBlack, kWhite, {1, 0, 0, 1}};
  ShapeLog through;
  FillGradientStops(through, {0, 0, 4, 10}, stops, 3, false, 0);
  ASSERT_EQ(through.shapes.size(), 4u);  // limited by the 4-DIP width
  // Band middles at 0.25, 0.75, 1.25 and 1.75 stops.
  EXPECT_FLOAT_EQ(through.shapes[0].color.r, 0.25f);
  EXPECT_FLOAT_EQ(through.shapes[1].color.g, 0.75f);
  EXPECT_FLOAT_EQ(through.shapes[2].color.g, 0.75f);
  EXPECT_FLOAT_EQ(through.shapes[3].color.g, 0.25f);
  EXPECT_FLOAT_EQ(through.shapes[3].color.r, 1.0f);
}

TEST(OrnamentShapesTest, GlowLayersStackToTheStrengthAtTheCentre) {
  struct Case {
    float strength, spread;
    size_t layers;
    float centreOpacity;
  };
  const Case cases[] = {
      {0.13f, 0, 14, 0.13f}, {2, 0, 14, 0.95f}, {0.01f, 1, 4, 0.01f},
      {0.05f, 0, 8, 0.05f},  {0.002f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ShapeLog log;
    FillSoftGlow(log, {10, 20}, 50, {1, 0.5f, 0.25f, 0.1f}, c.strength, c.spread);
    ASSERT_EQ(log.shapes.size(), c.layers) << c.strength;
    float through = 1;
    for (size_t i = 0; i < c.layers; ++i) {
      const ShapeLog::Shape& s = log.shapes[i];
      EXPECT_EQ(s.kind, 'C');
      EXPECT_EQ(s.centre, (Point{10, 20}));
      EXPECT_FLOAT_EQ(s.radius,
                      50 * (1 + 0.6f * c.spread) * (1 - static_cast<float>(i) / c.layers));
      EXPECT_EQ(s.color.r, 1);
      EXPECT_EQ(s.color.b, 0.25f);
      through *= 1 - s.color.a;
    }
    EXPECT_NEAR(1 - through, c.centreOpacity, 1e-5f) << c.strength;
  }
  ShapeLog none;
  FillSoftGlow(none, {0, 0}, 0, kWhite, 1, 0);
  EXPECT_TRUE(none.shapes.empty());
}

TEST(OrnamentShapesTest, ArcsSlicesAndRibbonsUseBoundedSegments) {
  struct Case {
    const char* name;
    std::function<void(ShapeLog&)> draw;
    std::string kinds;
    size_t pointsEach;
  };
  const Case cases[] = {
      {"half-turn arc of radius 100",
       [](ShapeLog& t) {
         FillArcBand(t, {0, 0}, 60, 100, 0, 0.5f, kWhite, 0);
       },
       "PPPP", 4},
      {"full-turn arc of radius 1000",
       [](ShapeLog& t) {
         FillArcBand(t, {0, 0}, 60, 1000, 0, 1, kWhite, 0);
       },
       "PPPPPPPPPPPP", 4},
      {"arc with inner beyond outer",
       [](ShapeLog& t) {
         FillArcBand(t, {0, 0}, 100, 60, 0, 0.5f, kWhite, 0);
       },
       "", 0},
      {"arc of no sweep",
       [](ShapeLog& t) {
         FillArcBand(t, {0, 0}, 60, 100, 0.3f, 0.30005f, kWhite, 0);
       },
       "", 0},
      {"full-turn slice of radius 400",
       [](ShapeLog& t) {
         FillPieSlice(t, {0, 0}, 400, 0, 1, kWhite);
       },
       "P", 12},
      {"small slice",
       [](ShapeLog& t) {
         FillPieSlice(t, {0, 0}, 10, 0, 0.1f, kWhite);
       },
       "P", 4},
      {"slice of radius 0",
       [](ShapeLog& t) {
         FillPieSlice(t, {0, 0}, 0, 0, 1, kWhite);
       },
       "", 0},
      {"ribbon 1000 wide",
       [](ShapeLog& t) {
         FillWaveRibbon(t, {0, 0, 1000, 100}, 50, 20, 0, 10, kBlack, kWhite, 0, true);
       },
       "PPPPPPPP", 4},
      {"ribbon 300 wide",
       [](ShapeLog& t) {
         FillWaveRibbon(t, {0, 0, 300, 100}, 50, 20, 0, 10, kBlack, kWhite, 0, true);
       },
       "PPPPP", 4},
      {"ribbon 5000 wide",
       [](ShapeLog& t) {
         FillWaveRibbon(t, {0, 0, 5000, 100}, 50, 20, 0, 10, kBlack, kWhite, 0, false);
       },
       "PPPPPPPPPPPP", 4},
      {"ribbon of no thickness",
       [](ShapeLog& t) {
         FillWaveRibbon(t, {0, 0, 300, 100}, 50, 20, 0, 0, kBlack, kWhite, 0, true);
       },
       "", 0},
      {"heart",
       [](ShapeLog& t) {
         FillHeart(t, {0, 0}, 20, kWhite);
       },
       "CCP", 0},
      {"heart of size 1",
       [](ShapeLog& t) {
         FillHeart(t, {0, 0}, 1, kWhite);
       },
       "", 0},
      {"star",
       [](ShapeLog& t) {
         FillStar(t, {0, 0}, 20, 0, kWhite);
       },
       "PPPPPP", 0},
      {"star of size 1",
       [](ShapeLog& t) {
         FillStar(t, {0, 0}, 1, 0, kWhite);
       },
       "", 0},
  };
  for (const Case& c : cases) {
    ShapeLog log;
    c.draw(log);
    EXPECT_EQ(log.Kinds(), c.kinds) << c.name;
    if (c.pointsEach == 0) continue;
    for (const ShapeLog::Shape& s : log.shapes)
      EXPECT_EQ(s.points.size(), c.pointsEach) << c.name;
  }
}

TEST(OrnamentShapesTest, ArcQuadrilateralsSpanTheRing) {
  ShapeLog log;
  FillArcBand(log, {10, 10}, 60, 100, 0, 0.5f, kWhite, 1);  // spread widens 40 to 56
  ASSERT_EQ(log.shapes.size(), 4u);
  const std::vector<Point>& first = log.shapes[0].points;
  EXPECT_NEAR(first[0].x, 110, 1e-4f);
  EXPECT_NEAR(first[0].y, 10, 1e-4f);
  EXPECT_NEAR(Distance(first[2], {10, 10}), 44, 1e-3f);
  const std::vector<Point>& last = log.shapes[3].points;
  EXPECT_NEAR(last[1].x, -90, 1e-3f);  // half a turn: the far side
  EXPECT_NEAR(last[1].y, 10, 1e-3f);
  for (size_t i = 0; i + 1 < log.shapes.size(); ++i) {
    EXPECT_EQ(log.shapes[i].points[1], log.shapes[i + 1].points[0]);  // segments meet
  }
}

TEST(OrnamentShapesTest, RibbonsFollowTheSineAndTaperAtTheEnds) {
  ShapeLog log;
  FillWaveRibbon(log, {100, 0, 300, 100}, 50, 20, 0, 10, kBlack, kWhite, 0, true);
  ASSERT_EQ(log.shapes.size(), 5u);
  const std::vector<Point>& first = log.shapes[0].points;
  // At the left end the centre line is at 50 + 20 sin 0 and the ribbon 45 % of 10 thick.
  EXPECT_FLOAT_EQ(first[0].x, 100);
  EXPECT_NEAR(first[3].y - first[0].y, 4.5f, 1e-4f);
  EXPECT_NEAR((first[0].y + first[3].y) / 2, 50, 1e-4f);
  const std::vector<Point>& last = log.shapes[4].points;
  EXPECT_FLOAT_EQ(last[1].x, 400);
  EXPECT_NEAR(last[2].y - last[1].y, 4.5f, 1e-4f);
  EXPECT_NEAR((last[1].y + last[2].y) / 2, 50 + 20 * std::sin(6.2831853f * 0.85f), 1e-3f);
  EXPECT_FLOAT_EQ(log.shapes[0].color.r, 0.1f);
  EXPECT_FLOAT_EQ(log.shapes[4].color.r, 0.9f);
}

TEST(OrnamentShapesTest, HeartAndStarPlaceTheirParts) {
  ShapeLog heart;
  FillHeart(heart, {50, 50}, 100, kWhite);
  ASSERT_EQ(heart.shapes.size(), 3u);
  EXPECT_NEAR(heart.shapes[0].centre.x, 50 - 0.98f * 27, 1e-3f);
  EXPECT_NEAR(heart.shapes[1].centre.x, 50 + 0.98f * 27, 1e-3f);
  EXPECT_FLOAT_EQ(heart.shapes[0].centre.y, 40);
  EXPECT_FLOAT_EQ(heart.shapes[0].radius, 27);
  EXPECT_NEAR(heart.shapes[2].points[2].y, 104, 1e-4f);

  ShapeLog star;
  FillStar(star, {0, 0}, 100, 0.25f, kWhite);
  ASSERT_EQ(star.shapes.size(), 6u);
  for (const Point& p : star.shapes[0].points)
    EXPECT_NEAR(Distance(p, {0, 0}), 21, 1e-3f);
  for (size_t i = 1; i < 6; ++i) {
    EXPECT_NEAR(Distance(star.shapes[i].points[2], {0, 0}), 50, 1e-3f);
    EXPECT_EQ(star.shapes[i].points[0], star.shapes[0].points[i - 1]);
  }
}

// One scene of every shape, drawn through the renderer and into a canvas, must give the same
// fills as the exact log.
void Scene(auto& target) {
  const Color stops[] = {{0.2f, 0.4f, 0.8f, 1}, {0.9f, 0.3f, 0.1f, 1}, {0.1f, 0.8f, 0.3f, 1}};
  FillLinearGradient(target, {0, 0, 64, 48}, {0.1f, 0.1f, 0.2f, 1}, {0.6f, 0.3f, 0.5f, 1}, true,
                     0.3f);
  FillGradientStops(target, {0, 30, 64, 10}, stops, 3, false, 0.5f);
  FillSoftGlow(target, {20, 16}, 12, {1, 0.9f, 0.6f, 1}, 0.4f, 0.5f);
  FillArcBand(target, {40, 30}, 8, 14, 0.1f, 0.7f, {0.3f, 0.7f, 1, 0.8f}, 0.5f);
  FillPieSlice(target, {12, 36}, 9, 0.6f, 0.95f, {1, 0.3f, 0.5f, 0.7f});
  FillWaveRibbon(target, {0, 0, 64, 48}, 24, 6, 0.5f, 5, {0.9f, 0.9f, 0.2f, 0.6f},
                 {0.2f, 0.9f, 0.9f, 0.6f}, 0.5f, true);
  FillHeart(target, {50, 12}, 14, {1, 0.2f, 0.4f, 1});
  FillStar(target, {30, 40}, 12, 0.05f, {1, 1, 0.6f, 1});
}

TEST(OrnamentShapesTest, RendererAndCanvasReceiveTheSameFills) {
  ShapeLog log;
  Scene(log);
  // 33 + 45 gradient bands (128 and 383 colour steps capped at 40 and 64, less 18 % and 30 %
  // softness), 14 glow layers, 4 arc segments, 1 slice, 5 ribbon segments, 3 heart parts and 6
  // star parts.
  ASSERT_EQ(log.shapes.size(), 111u);

  RecordingRenderer direct;
  Renderer& renderer = direct;  // the library's instance for every window renderer
  Scene(renderer);
  RecordingRenderer replayed;
  log.Replay(replayed);
  EXPECT_EQ(direct.Calls(), replayed.Calls());

  // The canvas covers the scene at half resolution, as a blurred ornament would be drawn.
  RasterCanvas drawn(32, 24, {0, 0, 64, 48});
  Scene(drawn);
  RasterCanvas expected(32, 24, {0, 0, 64, 48});
  log.Replay(expected);
  EXPECT_EQ(drawn.Pixels(), expected.Pixels());
  EXPECT_NE(drawn.Pixels(), RasterCanvas(32, 24, {0, 0, 64, 48}).Pixels());
}

TEST(OrnamentShapesTest, AStrongGlowReachesItsOpacityOnTheCanvas) {
  // One pixel at the centre of a wide glow lies inside every layer.
  RasterCanvas canvas(1, 1, {-0.5f, -0.5f, 1, 1});
  FillSoftGlow(canvas, {0, 0}, 100, kWhite, 2, 0);
  const uint32_t grey = canvas.Pixels()[0] & 0xFF;
  EXPECT_NEAR(static_cast<float>(grey), 0.95f * 255, 3.0f);  // each layer rounds once
  EXPECT_EQ(canvas.Pixels()[0] >> 24, 0xFFu);
}

}  // namespace
}  // namespace crl::ui
