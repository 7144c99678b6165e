#include "graphics/titles/title_rasterizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/titles/title_fonts.h"
#include "platform/text/text_conversion.h"

namespace rhv::gfx {
namespace {

TitleRenderRequest Lower(std::u16string text) {
  TitleRenderRequest r;
  r.width = 400;
  r.height = 120;
  r.text = std::move(text);
  r.fontFamily = u"Urbanist";
  r.fontSize = 48;
  r.boxX = 20;
  r.boxY = 10;
  r.boxWidth = 360;
  r.boxHeight = 100;
  return r;
}

std::uint8_t Alpha(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
  return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
}

TEST(TitleRasterizerTest, RefusalsSayWhy) {
  TitleRasterizer rasterizer;
  EXPECT_FALSE(rasterizer.Rasterize(TitleRenderRequest()));
  EXPECT_EQ(rasterizer.LastError(), "The title raster request is empty or invalid.");
  TitleRenderRequest huge = Lower(u"Hi");
  huge.width = 16385;  // a side past 16384 would allocate gigabytes
  EXPECT_FALSE(rasterizer.DrawPixels(huge));
  EXPECT_EQ(rasterizer.LastError(), "The title raster request is empty or invalid.");
  EXPECT_FALSE(rasterizer.Rasterize(Lower(u"Hi")));
  EXPECT_EQ(rasterizer.LastError(), "No shared GPU device is configured for titles.");
  EXPECT_TRUE(rasterizer.Measure(Lower(u"Hi"), {}));
  EXPECT_TRUE(rasterizer.LastError().empty());
}

TEST(TitleRasterizerTest, SurfacesComeBackToThePool) {
  TitleRasterizer rasterizer;
  const auto device = crl::ui::GraphicsDevice::Create(true, true, 0);
  rasterizer.SetGraphicsDevice(device);
  auto first = rasterizer.Rasterize(Lower(u"Breaking"));
  ASSERT_TRUE(first) << rasterizer.LastError();
  EXPECT_EQ(first->width, 400);
  first.reset();
  EXPECT_EQ(rasterizer.PooledTextures(), 1u);
  EXPECT_EQ(rasterizer.PooledBytes(), 400u * 120u * 4u);
  const auto second = rasterizer.Rasterize(Lower(u"News"));
  ASSERT_TRUE(second);
  EXPECT_EQ(rasterizer.TexturesCreated(), 1u) << "the same size takes the pooled texture";
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(device->ReadBackBgra(second->texture->shared_from_this(), 400, 120, pixels));
  std::size_t shown = 0;
  for (std::size_t i = 3; i < pixels.size(); i += 4) shown += pixels[i] != 0;
  EXPECT_GT(shown, 500u) << "the text is in the texture";

  // A surface taken before a device change is freed, not pooled, when it is let go.
  auto held = rasterizer.Rasterize(Lower(u"Held"));
  ASSERT_TRUE(held);
  rasterizer.SetGraphicsDevice(crl::ui::GraphicsDevice::Create(true, true, 0));
  held.reset();
  EXPECT_EQ(rasterizer.PooledTextures(), 0u);
  // A surface released after its rasteriser is gone is simply freed.
  auto orphan = std::make_unique<TitleRasterizer>();
  orphan->SetGraphicsDevice(device);
  auto kept = orphan->Rasterize(Lower(u"Orphan"));
  ASSERT_TRUE(kept);
  orphan.reset();
  kept.reset();
}

TEST(TitleRasterizerTest, ShadowOutlineAndPlatesAreDrawnBeneathTheFill) {
  TitleRasterizer rasterizer;
  TitleRenderRequest r = Lower(u"I");
  r.align = 0;
  r.verticalAlign = 0;
  const auto plain = rasterizer.DrawPixels(r);
  ASSERT_TRUE(plain);
  r.strokeEnabled = true;
  r.strokeWidth = 3;
  r.shadowEnabled = true;
  r.shadowOpacity = 100;
  r.shadowOffsetX = 12;
  const auto dressed = rasterizer.DrawPixels(r);
  ASSERT_TRUE(dressed);
  std::size_t plainShown = 0, dressedShown = 0;
  for (std::size_t i = 3; i < plain->size(); i += 4) {
    plainShown += (*plain)[i] != 0;
    dressedShown += (*dressed)[i] != 0;
  }
  EXPECT_GT(dressedShown, plainShown + plainShown / 2) << "outline and shadow reach further";

  TitleRenderRequest plate = Lower(u"");
  plate.backgroundEnabled = true;
  plate.backgroundFit = 2;
  plate.backgroundColor = {0, 0, 1, 1};
  const auto box = rasterizer.DrawPixels(plate);
  ASSERT_TRUE(box);
  EXPECT_EQ(Alpha(*box, 400, 25, 15), 255) << "an empty text's plate is the whole box";
  EXPECT_EQ(Alpha(*box, 400, 10, 5), 0);
}

TEST(TitleRasterizerTest, TreatedUnitsMoveAndFadeOnTheirOwn) {
  TitleRasterizer rasterizer;
  TitleRenderRequest r = Lower(u"AB");
  r.align = 0;
  r.verticalAlign = 0;
  const auto still = rasterizer.DrawPixels(r);
  TitleTreatmentRun a;
  a.begin = 0;
  a.end = 1;
  TitleTreatmentRun b = a;
  b.begin = 1;
  b.end = 2;
  b.offsetY = 40;
  r.runs = {a, b};
  const auto moved = rasterizer.DrawPixels(r);
  ASSERT_TRUE(still && moved);
  EXPECT_NE(*still, *moved);
  b.offsetY = 0;
  b.opacity = 0.0005f;
  r.runs = {a, b};
  const auto faded = rasterizer.DrawPixels(r);
  std::size_t stillShown = 0, fadedShown = 0;
  for (std::size_t i = 3; i < still->size(); i += 4) {
    stillShown += (*still)[i] != 0;
    fadedShown += (*faded)[i] != 0;
  }
  EXPECT_LT(fadedShown, stillShown) << "a unit at 0.0005 opacity is not drawn";
  EXPECT_GT(fadedShown, 0u);
}

// A font whose "A" is two coloured layers (a red square with a blue one inside): the fill
// draws each layer in its palette colour, the outline leaves colour glyphs out.
TEST(TitleRasterizerTest, LayeredColourGlyphsKeepTheirColours) {
  SetProjectFontFiles({crl::platform::WidenText(RHV_TITLE_FONTS_DIR "/layered-colour.ttf")});
  TitleRasterizer rasterizer;
  TitleRenderRequest r = Lower(u"A");
  r.fontFamily = u"Layered Test";
  r.fontMediaId = 1;
  r.fontSize = 80;
  r.align = 0;
  r.verticalAlign = 0;
  r.fill = {0, 1, 0, 1};
  const auto pixels = rasterizer.DrawPixels(r);
  ASSERT_TRUE(pixels) << rasterizer.LastError();
  std::size_t red = 0, blue = 0, green = 0;
  for (std::size_t i = 0; i < pixels->size(); i += 4) {
    const std::uint8_t b = (*pixels)[i], g = (*pixels)[i + 1], rr = (*pixels)[i + 2];
    red += rr > 200 && g < 50 && b < 50;
    blue += b > 200 && g < 50 && rr < 50;
    green += g > 200 && rr < 50 && b < 50;
  }
  EXPECT_GT(red, 100u);
  EXPECT_GT(blue, 100u);
  EXPECT_EQ(green, 0u) << "the text's own colour shows nowhere";
  r.strokeEnabled = true;
  r.strokeWidth = 4;
  r.strokeColor = {1, 1, 1, 1};
  const auto outlined = rasterizer.DrawPixels(r);
  ASSERT_TRUE(outlined);
  std::size_t white = 0;
  for (std::size_t i = 0; i < outlined->size(); i += 4)
    white += (*outlined)[i] > 200 && (*outlined)[i + 1] > 200 && (*outlined)[i + 2] > 200;
  EXPECT_EQ(white, 0u) << "no outline around a colour glyph";
  SetProjectFontFiles({});
}

}  // namespace
}  // namespace rhv::gfx
