#include "catalog/caption_styles/caption_layout.h"

#include <gtest/gtest.h>

#include "catalog/caption_styles/caption_style_presets.h"

namespace rhv::project {
namespace {

TEST(CaptionLayoutTest, DefaultsAtFullHd) {
  const TitleText title = MakeCaptionTitleText(CaptionStyle(), u"Hello", 1920, 1080);
  EXPECT_EQ(title.text, u"Hello");
  EXPECT_DOUBLE_EQ(title.fontSize, 45.36);
  EXPECT_DOUBLE_EQ(title.boxX, 192);
  EXPECT_DOUBLE_EQ(title.boxWidth, 1536);
  EXPECT_DOUBLE_EQ(title.boxHeight, 129.6);
  EXPECT_DOUBLE_EQ(title.boxY, 842.4);
  EXPECT_EQ(title.verticalAlign, VerticalAlign::Bottom);
}

TEST(CaptionLayoutTest, StudioSitsInTheLowerThird) {
  const CaptionStyle studio = MakeCaptionStylePreset(CaptionStylePreset::Studio);
  const TitleText title = MakeCaptionTitleText(studio, u"x", 1920, 1080);
  EXPECT_DOUBLE_EQ(title.boxY, 1080 - 108 - 151.2);
  EXPECT_DOUBLE_EQ(title.boxY, 820.8);
  EXPECT_EQ(title.verticalAlign, VerticalAlign::Middle);
}

TEST(CaptionLayoutTest, PlacementCases) {
  struct Case {
    CaptionAnchor anchor;
    double margin, side, width, height, customX, customY;
    double boxX, boxY, boxWidth, boxHeight;
    VerticalAlign vertical;
  };
  // Frame 1000 x 500.
  const Case cases[] = {
      {CaptionAnchor::Bottom, 0.1, -1, 0, 0.12, 0, 0, 100, 390, 800, 60, VerticalAlign::Bottom},
      {CaptionAnchor::Top, 0.1, -1, 0, 0.12, 0, 0, 100, 50, 800, 60, VerticalAlign::Top},
      {CaptionAnchor::LowerThird, 0.1, -1, 0, 0.12, 0, 0, 100, 390, 800, 60, VerticalAlign::Middle},
      {CaptionAnchor::Custom, 0.1, -1, 0, 0.12, 0.25, 0.5, 250, 250, 800, 60, VerticalAlign::Top},
      // A side margin of 0 spans the frame while the vertical margin stays.
      {CaptionAnchor::Bottom, 0.1, 0, 0, 0.12, 0, 0, 0, 390, 1000, 60, VerticalAlign::Bottom},
      {CaptionAnchor::Bottom, 0.1, 0.05, 0, 0.12, 0, 0, 50, 390, 900, 60, VerticalAlign::Bottom},
      {CaptionAnchor::Bottom, 0.1, -1, 0.5, 0.12, 0, 0, 100, 390, 500, 60, VerticalAlign::Bottom},
      {CaptionAnchor::Bottom, 0.1, -1, -0.5, 0, 0, 0, 100, 450, 800, 0, VerticalAlign::Bottom},
      {CaptionAnchor::Top, 0.2, -1, 0, -1, 0, 0, 200, 100, 600, 0, VerticalAlign::Top},
      {static_cast<CaptionAnchor>(7), 0.1, -1, 0, 0.12, 0.3, 0.3, 100, 390, 800, 60,
       VerticalAlign::Bottom},
  };
  for (const Case& c : cases) {
    CaptionStyle style;
    style.placement.anchor = c.anchor;
    style.placement.marginFraction = c.margin;
    style.placement.sideMarginFraction = c.side;
    style.placement.widthFraction = c.width;
    style.placement.heightFraction = c.height;
    style.placement.customX = c.customX;
    style.placement.customY = c.customY;
    const TitleText title = MakeCaptionTitleText(style, u"", 1000, 500);
    SCOPED_TRACE(static_cast<int>(c.anchor));
    EXPECT_DOUBLE_EQ(title.boxX, c.boxX);
    EXPECT_DOUBLE_EQ(title.boxY, c.boxY);
    EXPECT_DOUBLE_EQ(title.boxWidth, c.boxWidth);
    EXPECT_DOUBLE_EQ(title.boxHeight, c.boxHeight);
    EXPECT_EQ(title.verticalAlign, c.vertical);
  }
}

TEST(CaptionLayoutTest, LookPassesThroughAndLinesWrap) {
  CaptionStyle style = MakeCaptionStylePreset(CaptionStylePreset::SpokenPop);
  style.look.multiline = false;
  style.look.wordWrap = false;
  style.look.paddingLeft = 7;
  const TitleText title = MakeCaptionTitleText(style, u"a b", 640, 360);
  EXPECT_TRUE(title.multiline);
  EXPECT_TRUE(title.wordWrap);
  TitleText expected = style.look;
  expected.text = u"a b";
  expected.multiline = true;
  expected.wordWrap = true;
  expected.fontSize = title.fontSize;
  expected.boxX = title.boxX;
  expected.boxY = title.boxY;
  expected.boxWidth = title.boxWidth;
  expected.boxHeight = title.boxHeight;
  expected.verticalAlign = title.verticalAlign;
  EXPECT_EQ(title, expected);
  EXPECT_DOUBLE_EQ(title.fontSize, 360 * 0.062);
}

TEST(CaptionLayoutTest, SafeRect) {
  struct Case {
    double margin, side;
    CaptionRect rect;
  };
  const Case cases[] = {
      {0.1, -1, {192, 108, 1536, 864}},
      {0.1, 0, {0, 108, 1920, 864}},
      {0.05, 0.1, {192, 54, 1536, 972}},
      {0, -0.5, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    const CaptionRect rect = CaptionSafeRect(1920, 1080, c.margin, c.side);
    EXPECT_DOUBLE_EQ(rect.x, c.rect.x) << c.margin << " " << c.side;
    EXPECT_DOUBLE_EQ(rect.y, c.rect.y);
    EXPECT_DOUBLE_EQ(rect.width, c.rect.width);
    EXPECT_DOUBLE_EQ(rect.height, c.rect.height);
  }
}

}  // namespace
}  // namespace rhv::project
