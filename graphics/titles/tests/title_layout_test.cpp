#include "graphics/titles/title_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/titles/title_fonts.h"
#include "graphics/titles/title_rasterizer.h"

namespace rhv::gfx {
namespace {

// The carried Urbanist at 100 pixels in a 1000 x 600 frame, its box at (100, 50), 800 x 400,
// top-left aligned: the tests' geometry does not depend on any installed font.
TitleRenderRequest Request(std::u16string text) {
  TitleRenderRequest r;
  r.width = 1000;
  r.height = 600;
  r.text = std::move(text);
  r.fontFamily = u"Urbanist";
  r.fontSize = 100;
  r.boxX = 100;
  r.boxY = 50;
  r.boxWidth = 800;
  r.boxHeight = 400;
  r.align = 0;
  r.verticalAlign = 0;
  return r;
}

TEST(TitleFontsTest, AliasesDefaultsAndSubstitutes) {
  struct Case {
    std::u16string requested;
    std::uint64_t media;
    std::u16string family;
    bool substituted;
  };
  const std::vector<Case> cases = {
      {u"satoshi", 0, u"Urbanist", false},
      {u"SEGOE UI", 0, u"Urbanist", false},
      {u"", 0, u"Urbanist", false},
      {u"PxPlus IBM VGA 8x16", 0, u"unscii", false},
      {u"Nothing Like This", 0, u"Urbanist", true},
      {u"Nothing Like This", 7, u"Urbanist", true},
  };
  for (const Case& c : cases) {
    const TitleFontResolution resolution = ResolveTitleFont(c.requested, c.media);
    EXPECT_EQ(resolution.family, c.family);
    EXPECT_EQ(resolution.substituted, c.substituted);
    EXPECT_EQ(resolution.unavailable, c.substituted ? c.requested : u"");
  }
}

TEST(TitleLayoutTest, LinesFollowTheTitlesOwnPitchAndBaseline) {
  TitleRasterizer rasterizer;  // never given a device: measuring needs none
  TitleRenderRequest r = Request(u"Top\nBottom line");
  r.lineHeight = 1.2f;
  const auto info = rasterizer.Measure(r, {});
  ASSERT_TRUE(info) << rasterizer.LastError();
  const auto& lines = info->layout.lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].textStart, 0u);
  EXPECT_EQ(lines[0].textEnd, 3u) << "the line break is not part of the line";
  EXPECT_EQ(lines[1].textStart, 4u);
  EXPECT_FLOAT_EQ(lines[0].top, 50);
  EXPECT_FLOAT_EQ(lines[0].bottom, 170);
  EXPECT_FLOAT_EQ(lines[0].baseline, 130) << "0.8 x the size below the top";
  EXPECT_FLOAT_EQ(lines[1].top, 170);
  EXPECT_FLOAT_EQ(lines[0].left, 100) << "left aligned at the box";
  EXPECT_GT(lines[1].right, lines[0].right);
  EXPECT_FLOAT_EQ(info->layout.box[2] - info->layout.box[0], 800);
  EXPECT_EQ(info->layout.lastFittingLine, 1);
  EXPECT_FALSE(info->layout.overflows);

  // Centred and right-aligned lines keep their width; a blank line sits at the alignment place.
  for (std::int32_t align : {1, 2}) {
    r.align = align;
    r.text = u"Hi\n\nHi";
    const auto aligned = rasterizer.Measure(r, {});
    ASSERT_TRUE(aligned);
    const auto& l = aligned->layout.lines;
    ASSERT_EQ(l.size(), 3u);
    const float expected = align == 1 ? 500.0f : 900.0f;
    EXPECT_FLOAT_EQ(l[1].left, expected) << align;
    EXPECT_FLOAT_EQ(l[1].right, expected) << align;
    EXPECT_NEAR(l[0].right - l[0].left, l[2].right - l[2].left, 0.01) << align;
    const float anchor = align == 2 ? l[0].right : (l[0].left + l[0].right) / 2;
    EXPECT_NEAR(anchor, expected, 0.01) << align;
  }
}

TEST(TitleLayoutTest, BoxesPaddingsAndVerticalPlacement) {
  TitleRasterizer rasterizer;
  TitleRenderRequest r = Request(u"Title");
  r.boxWidth = 0;
  r.width = 1920;
  r.paddingLeft = r.paddingRight = 24;
  auto info = rasterizer.Measure(r, {});
  ASSERT_TRUE(info);
  EXPECT_FLOAT_EQ(info->layout.box[2] - info->layout.box[0], 1488);
  EXPECT_FLOAT_EQ(info->boxWidth, 1536);
  r.paddingLeft = r.paddingRight = 2000;
  info = rasterizer.Measure(r, {});
  EXPECT_FLOAT_EQ(info->layout.box[2] - info->layout.box[0], 1);

  TitleRenderRequest v = Request(u"Middle");
  v.verticalAlign = 1;
  v.lineHeight = 1;
  info = rasterizer.Measure(v, {});
  EXPECT_FLOAT_EQ(info->layout.lines[0].top, 50 + 150) << "(400 - 100) / 2 below the box top";
  v.verticalAlign = 2;
  v.boxHeight = 0;
  v.paddingTop = 10;
  v.paddingBottom = 30;
  info = rasterizer.Measure(v, {});
  EXPECT_FLOAT_EQ(info->boxHeight, 10 + 100 + 30) << "a box as tall as the padded text";
}

TEST(TitleLayoutTest, EmptyTextsAndRanges) {
  TitleRasterizer rasterizer;
  TitleRenderRequest r = Request(u"");
  auto info = rasterizer.Measure(r, {{0, 1}});
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->layout.lines.empty());
  EXPECT_EQ(info->layout.bounds, (std::array<float, 4>{100, 50, 100, 50}));
  EXPECT_EQ(info->layout.lastFittingLine, -1);
  EXPECT_FALSE(info->layout.overflows);
  EXPECT_FALSE(info->ranges[0].valid);

  r.text = u"Hello world   ";
  info = rasterizer.Measure(r, {{0, 5}, {6, 14}, {11, 14}, {6, 30}, {3, 3}});
  ASSERT_TRUE(info);
  const auto& line = info->layout.lines[0];
  EXPECT_EQ(line.textEnd, 14u) << "trailing spaces stay in the line's range";
  ASSERT_TRUE(info->ranges[0].valid);
  ASSERT_TRUE(info->ranges[1].valid);
  EXPECT_FLOAT_EQ(info->ranges[1].right, line.right) << "the box ends at the last letter";
  EXPECT_GT(info->ranges[1].left, info->ranges[0].right);
  EXPECT_FALSE(info->ranges[2].valid) << "only white space";
  EXPECT_FALSE(info->ranges[3].valid) << "past the text";
  EXPECT_FALSE(info->ranges[4].valid) << "empty";
  EXPECT_EQ(info->ranges[1].firstLine, 0);
}

TEST(TitleLayoutTest, WrappingOverflowAndTracking) {
  TitleRasterizer rasterizer;
  TitleRenderRequest r = Request(u"one two three four five six seven eight nine ten");
  r.boxWidth = 300;
  r.boxHeight = 250;
  auto info = rasterizer.Measure(r, {});
  ASSERT_TRUE(info);
  EXPECT_GT(info->layout.lines.size(), 2u);
  EXPECT_EQ(info->layout.lastFittingLine, 1) << "two lines of 100 fit in 250";
  EXPECT_TRUE(info->layout.overflows);
  for (const TitleLineBox& line : info->layout.lines)
    EXPECT_LE(line.right, 100 + 300 + 0.5);
  r.wordWrap = false;
  info = rasterizer.Measure(r, {});
  EXPECT_EQ(info->layout.lines.size(), 1u) << "no wrapping";

  TitleRenderRequest plain = Request(u"AB");
  TitleRenderRequest tracked = plain;
  tracked.tracking = 20;
  const auto a = rasterizer.Measure(plain, {{0, 1}, {1, 2}});
  const auto b = rasterizer.Measure(tracked, {{0, 1}, {1, 2}});
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(b->ranges[0].left, a->ranges[0].left, 0.5) << "the first letter does not move";
  EXPECT_NEAR(b->ranges[1].left - a->ranges[1].left, 20, 0.5) << "the space comes after it";
}

}  // namespace
}  // namespace rhv::gfx
