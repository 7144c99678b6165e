#include "graphics/svg/svg_rasterizer.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/svg/tests/svg_test_parse.h"

namespace rhv::media {
namespace {

struct Pixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* At(std::int32_t x, std::int32_t y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// Draws the picture at its own size times `scale` in one call.
Pixels Draw(const SvgPicture& picture, float scale = 1.0f) {
  Pixels out;
  out.width = static_cast<std::int32_t>(std::ceil(picture.width * scale));
  out.height = static_cast<std::int32_t>(std::ceil(picture.height * scale));
  out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0xAB);
  const SvgRasterizerOwner rasterizer = CreateSvgRasterizer();
  RasterizeSvgPicture(*rasterizer, picture, 0, 0, scale, out.rgba.data(), out.width, out.height,
                      out.width * 4, 0);
  return out;
}

Pixels DrawBody(const std::string& body, float scale = 1.0f) {
  return Draw(*ParseSvgBody(body), scale);
}

TEST(SvgRasterizerTest, CoversAreasExactly) {
  // An opaque rectangle on pixel bounds: full alpha inside, nothing outside, the target cleared.
  const Pixels rect = DrawBody("<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"red\"/>");
  EXPECT_EQ(rect.At(10, 20)[3], 255);
  EXPECT_EQ(rect.At(39, 59)[3], 255);
  EXPECT_EQ(rect.At(9, 20)[3], 0);
  EXPECT_EQ(rect.At(40, 20)[3], 0);
  EXPECT_EQ(rect.At(0, 0)[3], 0);
  EXPECT_EQ(rect.At(99, 99)[0], 0);
  EXPECT_EQ(rect.At(20, 30)[0], 255);

  // A circle's coverage sums to its area within the anti-aliasing's rounding.
  const Pixels circle = DrawBody("<circle cx=\"50\" cy=\"50\" r=\"30\"/>");
  double area = 0.0;
  for (std::size_t i = 3; i < circle.rgba.size(); i += 4) area += circle.rgba[i] / 255.0;
  EXPECT_NEAR(area, M_PI * 30 * 30, M_PI * 30 * 30 * 0.01);

  // Half a pixel covered horizontally gives half the coverage.
  const Pixels half = DrawBody("<rect x=\"10.5\" y=\"10\" width=\"10\" height=\"10\"/>");
  EXPECT_NEAR(half.At(10, 15)[3], 127, 3);
  EXPECT_EQ(half.At(15, 15)[3], 255);
}

TEST(SvgRasterizerTest, FillRulesAndScale) {
  const std::string star =
      "<path d=\"M50 5 L80 95 L5 35 L95 35 L20 95 Z\" fill-rule=\"%s\" fill=\"blue\"/>";
  const auto drawStar = [&](const char* rule) {
    std::string body = star;
    body.replace(body.find("%s"), 2, rule);
    return DrawBody(body);
  };
  // The star's centre winds twice: filled under non-zero, a hole under even-odd.
  EXPECT_EQ(drawStar("nonzero").At(50, 50)[3], 255);
  EXPECT_EQ(drawStar("evenodd").At(50, 50)[3], 0);
  EXPECT_EQ(drawStar("evenodd").At(50, 20)[3], 255);

  const Pixels doubled =
      DrawBody("<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\" fill=\"red\"/>", 2.0f);
  EXPECT_EQ(doubled.width, 200);
  EXPECT_EQ(doubled.At(39, 39)[3], 255);
  EXPECT_EQ(doubled.At(41, 41)[3], 0);
}

TEST(SvgRasterizerTest, StrokesFollowPaintOrderWidthAndDashes) {
  const std::string rect =
      "<rect x=\"20\" y=\"20\" width=\"40\" height=\"40\" fill=\"red\" stroke=\"blue\" "
      "stroke-width=\"10\" ";
  // The stroke straddles the outline: on top by default, under the fill with "stroke fill".
  const Pixels normal = DrawBody(rect + "/>");
  EXPECT_EQ(normal.At(22, 40)[2], 255);
  EXPECT_EQ(normal.At(22, 40)[0], 0);
  const Pixels under = DrawBody(rect + "paint-order=\"stroke fill markers\"/>");
  EXPECT_EQ(under.At(22, 40)[0], 255);
  EXPECT_EQ(under.At(17, 40)[2], 255);

  // A stroke of 0.01 px or less is not drawn at all.
  const Pixels hairline = DrawBody(
      "<line x1=\"0\" y1=\"50.5\" x2=\"100\" y2=\"50.5\" stroke=\"red\" stroke-width=\"0.01\"/>");
  for (std::size_t i = 3; i < hairline.rgba.size(); i += 4) ASSERT_EQ(hairline.rgba[i], 0);

  // An odd dash list repeats: "3" is on 3, off 3.
  const Pixels dashed = DrawBody(
      "<line x1=\"0\" y1=\"50\" x2=\"100\" y2=\"50\" stroke=\"red\" stroke-width=\"4\" "
      "stroke-dasharray=\"3\"/>");
  for (int x = 0; x < 30; ++x) {
    EXPECT_EQ(dashed.At(x, 50)[3], (x / 3) % 2 == 0 ? 255 : 0) << x;
  }
  // Square and round caps reach past the end point; butt caps stop there.
  const auto capped = [](const char* cap) {
    return DrawBody(std::string("<line x1=\"20\" y1=\"50\" x2=\"80\" y2=\"50\" stroke=\"red\" "
                                "stroke-width=\"10\" stroke-linecap=\"") + cap + "\"/>");
  };
  EXPECT_EQ(capped("butt").At(17, 50)[3], 0);
  EXPECT_EQ(capped("square").At(17, 50)[3], 255);
  EXPECT_EQ(capped("round").At(17, 50)[3], 255);
  // The corner pixel of the square cap lies wholly outside the round one.
  EXPECT_EQ(capped("square").At(15, 45)[3], 255);
  EXPECT_EQ(capped("round").At(15, 45)[3], 0);
}

TEST(SvgRasterizerTest, GradientsPadWhateverTheirSpread) {
  const auto draw = [](const char* spread, const char* extra) {
    return DrawBody(std::string("<linearGradient id=\"g\" x1=\"25\" x2=\"75\" "
                                "gradientUnits=\"userSpaceOnUse\" spreadMethod=\"") +
                    spread + "\" " + extra +
                    "><stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" "
                    "stop-color=\"blue\"/></linearGradient>"
                    "<rect width=\"100\" height=\"10\" fill=\"url(#g)\"/>");
  };
  const Pixels pad = draw("pad", "");
  EXPECT_EQ(pad.At(5, 5)[0], 255);
  EXPECT_EQ(pad.At(95, 5)[2], 255);
  EXPECT_NEAR(pad.At(50, 5)[0], 127, 3);
  EXPECT_EQ(draw("reflect", "").rgba, pad.rgba);
  EXPECT_EQ(draw("repeat", "").rgba, pad.rgba);

  const auto radial = [](const char* focal) {
    return DrawBody(std::string("<radialGradient id=\"r\" gradientUnits=\"userSpaceOnUse\" "
                                "cx=\"50\" cy=\"50\" r=\"40\" ") + focal +
                    "><stop offset=\"0\" stop-color=\"white\"/><stop offset=\"1\" "
                    "stop-color=\"black\"/></radialGradient>"
                    "<rect width=\"100\" height=\"100\" fill=\"url(#r)\"/>");
  };
  const Pixels centred = radial("");
  EXPECT_GT(centred.At(50, 50)[0], 250);
  EXPECT_EQ(centred.At(95, 50)[0], 0);
  EXPECT_EQ(radial("fx=\"30\" fy=\"30\"").rgba, centred.rgba);
}

TEST(SvgRasterizerTest, TransparentPixelsTakeNeighbourColours) {
  const Pixels pixels = DrawBody("<rect x=\"10\" y=\"10\" width=\"5\" height=\"5\" fill=\"red\"/>");
  EXPECT_EQ(pixels.At(9, 12)[0], 255);
  EXPECT_EQ(pixels.At(9, 12)[3], 0);
  EXPECT_EQ(pixels.At(12, 15)[0], 255);
  EXPECT_EQ(pixels.At(12, 15)[3], 0);
  EXPECT_EQ(pixels.At(8, 12)[0], 0);
  // The second column counts the first.
  const Pixels edge = DrawBody("<rect width=\"1\" height=\"100\" fill=\"lime\"/>");
  EXPECT_EQ(edge.At(1, 50)[1], 255);
  EXPECT_EQ(edge.At(1, 50)[3], 0);
}

TEST(SvgRasterizerTest, BandsReproduceTheWholePicture) {
  const auto picture = ParseSvgText(
      "<svg width=\"37\" height=\"53\" viewBox=\"0 0 37 53\">"
      "<path d=\"M3 2 C40 10 -5 30 30 50 L10 45 Z\" fill=\"teal\" stroke=\"orange\" "
      "stroke-width=\"2.5\" stroke-dasharray=\"4 1.5 2\" stroke-linejoin=\"round\"/>"
      "<circle cx=\"18\" cy=\"26\" r=\"11.3\" fill=\"none\" stroke=\"purple\" opacity=\"0.7\"/>"
      "<polygon points=\"0,53 37,0 30,53\" fill=\"rgb(20,40,60)\" fill-opacity=\"0.4\"/></svg>");
  const float scale = 3.1f;
  const Pixels whole = Draw(*picture, scale);
  for (const std::int32_t band : {1, 7, 32}) {
    std::vector<std::uint8_t> banded(whole.rgba.size(), 0x55);
    const SvgRasterizerOwner rasterizer = CreateSvgRasterizer();
    for (std::int32_t first = 0; first < whole.height; first += band) {
      const std::int32_t rows = std::min(band, whole.height - first);
      RasterizeSvgPicture(*rasterizer, *picture, 0, 0, scale,
                          banded.data() + static_cast<std::size_t>(first) * whole.width * 4,
                          whole.width, rows, whole.width * 4, first);
    }
    for (std::size_t i = 0; i < banded.size(); i += 4) {
      // Colours of fully transparent pixels may differ only where they look across bands.
      const std::size_t compared = whole.rgba[i + 3] == 0 ? 1 : 4;
      for (std::size_t c = 4 - compared; c < 4; ++c) {
        ASSERT_EQ(banded[i + c], whole.rgba[i + c]) << "band " << band << " pixel " << i / 4;
      }
    }
  }
}

TEST(SvgRasterizerTest, PremultipliedOutputIsTheStraightOutputConverted) {
  const auto picture = ParseSvgBody(
      "<circle cx=\"50\" cy=\"50\" r=\"30\" fill=\"rgb(200,100,50)\" fill-opacity=\"0.6\" "
      "stroke=\"teal\" stroke-width=\"7\" stroke-opacity=\"0.3\"/>");
  const Pixels straight = Draw(*picture);
  std::vector<std::uint8_t> bgra(straight.rgba.size());
  const SvgRasterizerOwner rasterizer = CreateSvgRasterizer();
  RasterizeSvgPicture(*rasterizer, *picture, 0, 0, 1.0f, bgra.data(), 100, 100, 400, 0,
                      SvgRasterOutput::kPremultipliedBgra);
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    const std::uint32_t a = straight.rgba[i + 3];
    ASSERT_EQ(bgra[i], (a * straight.rgba[i + 2] + 127) / 255) << i / 4;
    ASSERT_EQ(bgra[i + 1], (a * straight.rgba[i + 1] + 127) / 255) << i / 4;
    ASSERT_EQ(bgra[i + 2], (a * straight.rgba[i] + 127) / 255) << i / 4;
    ASSERT_EQ(bgra[i + 3], a) << i / 4;
  }
}

TEST(SvgRasterizerTest, HostileGeometryStaysBounded) {
  // Coordinates far past float range after scaling, a stroke a million pixels wide, a dash
  // pattern of a millionth of a pixel on a long path and an outline of many tiny dashes all finish
  // with a drawn, finite picture.
  const char* bodies[] = {
      "<path d=\"M-3e38 -3e38 L3e38 0 L0 3e38 Z\" fill=\"red\"/>",
      "<path d=\"M10 10 L3e38 20\" stroke=\"red\" stroke-width=\"1e30\"/>",
      "<line x1=\"0\" y1=\"5\" x2=\"1e9\" y2=\"5\" stroke=\"red\" stroke-dasharray=\"1e-6\" "
      "stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-width=\"1e6\"/>",
      "<line x1=\"0\" y1=\"50\" x2=\"1e30\" y2=\"50\" stroke=\"red\" "
      "stroke-dasharray=\"0 0.2\" stroke-width=\"2\"/>",
  };
  for (const char* body : bodies) {
    const Pixels pixels = DrawBody(body);
    EXPECT_EQ(pixels.rgba.size(), 100u * 100 * 4) << body;
  }
  // A dash pattern finer than a tenth of a pixel strokes like a solid line.
  const Pixels fine = DrawBody(
      "<line x1=\"0\" y1=\"50\" x2=\"100\" y2=\"50\" stroke=\"red\" stroke-width=\"4\" "
      "stroke-dasharray=\"0.01 0.02\"/>");
  const Pixels solid = DrawBody(
      "<line x1=\"0\" y1=\"50\" x2=\"100\" y2=\"50\" stroke=\"red\" stroke-width=\"4\"/>");
  EXPECT_EQ(fine.rgba, solid.rgba);
}

}  // namespace
}  // namespace rhv::media
