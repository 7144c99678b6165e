#include "project/titles/title_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace rhv::project {
namespace {

TEST(TitleTextTest, DefaultTitleHoldsTheDocumentedLook) {
  const TitleText title;
  EXPECT_EQ(title.text, u"Title");
  EXPECT_EQ(title.fontFamily, u"Urbanist");
  EXPECT_EQ(title.fontSize, 72);
  EXPECT_EQ(title.lineHeight, 1.2);
  EXPECT_TRUE(title.multiline);
  EXPECT_TRUE(title.wordWrap);
  EXPECT_EQ(title.align, TextAlign::Center);
  EXPECT_EQ(title.verticalAlign, VerticalAlign::Middle);
  EXPECT_EQ(title.paddingLeft + title.paddingRight, 48);
  EXPECT_EQ(title.paddingTop + title.paddingBottom, 24);
  EXPECT_EQ(title.fill, (crl::Color{1, 1, 1, 1}));
  EXPECT_EQ(title.backgroundColor, (crl::Color{0, 0, 0, 192.0f / 255.0f}));
  EXPECT_EQ(title.shadowOffsetY, 6);
  EXPECT_EQ(title.shadowOpacity, 60);
  EXPECT_FALSE(title.animation.enabled);
  EXPECT_EQ(title.animation.motion.overlap, 0.55);
  EXPECT_EQ(title.animation.marquee.speed, 0.2);
  EXPECT_EQ(title.animation.marquee.alignment, MarqueeAlignment::Center);
  EXPECT_EQ(title.animation.program, nullptr);
}

TEST(TitleTextTest, CopyDuplicatesTheUnitProgram) {
  TitleText title;
  title.animation.program = std::make_unique<TitleUnitProgram>(1);
  const TitleText copy(title);
  ASSERT_NE(copy.animation.program, nullptr);
  EXPECT_NE(copy.animation.program.get(), title.animation.program.get());
  EXPECT_EQ(copy, title);
}

TEST(TitleTextTest, PresetsLayOutTheBoxForTheFrame) {
  struct Case {
    TitlePreset preset;
    double boxY, boxHeight, fontSize;
    TextAlign align;
    VerticalAlign verticalAlign;
  };
  const Case cases[] = {
      {TitlePreset::Plain, 378, 324, 64.8, TextAlign::Center, VerticalAlign::Middle},
      {TitlePreset::LowerThird, 820.8, 151.2, 59.4, TextAlign::Left, VerticalAlign::Middle},
      {TitlePreset::CenteredCard, 378, 324, 97.2, TextAlign::Center, VerticalAlign::Middle},
      {TitlePreset::Subtitle, 842.4, 129.6, 45.36, TextAlign::Center, VerticalAlign::Bottom},
      {TitlePreset::Credits, 108, 864, 48.6, TextAlign::Center, VerticalAlign::Middle},
      {static_cast<TitlePreset>(77), 378, 324, 64.8, TextAlign::Center, VerticalAlign::Middle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.preset));
    const TitleText title = MakeTitleText(c.preset, 1920, 1080, u"Hello");
    EXPECT_EQ(title.text, u"Hello");
    EXPECT_DOUBLE_EQ(title.boxX, 192);
    EXPECT_DOUBLE_EQ(title.boxWidth, 1536);
    EXPECT_NEAR(title.boxY, c.boxY, 1e-9);
    EXPECT_NEAR(title.boxHeight, c.boxHeight, 1e-9);
    EXPECT_NEAR(title.fontSize, c.fontSize, 1e-9);
    EXPECT_EQ(title.align, c.align);
    EXPECT_EQ(title.verticalAlign, c.verticalAlign);
    EXPECT_EQ(title.shadowEnabled, c.preset == TitlePreset::LowerThird);
    EXPECT_EQ(title.backgroundEnabled, c.preset == TitlePreset::Subtitle);
    EXPECT_EQ(title.backgroundRadius, c.preset == TitlePreset::Subtitle ? 4 : 0);
    EXPECT_EQ(title.lineHeight, c.preset == TitlePreset::Credits ? 1.35 : 1.2);
  }
}

TEST(TitleTextTest, PresetsOfEmptyOrNegativeFramesStayFinite) {
  for (const auto& [w, h] :
       {std::pair{0, 0}, std::pair{-1920, -1080},
        std::pair{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}}) {
    const TitleText title = MakeTitleText(TitlePreset::Credits, w, h, u"");
    EXPECT_TRUE(std::isfinite(title.boxWidth) && std::isfinite(title.boxHeight) &&
                std::isfinite(title.fontSize));
  }
  EXPECT_EQ(MakeTitleText(TitlePreset::Subtitle, 0, 0, u"").boxWidth, 0);
}

TEST(TitleTextTest, ResolveBoxFillsAnUnsetWidthFromTheFrame) {
  TitleText title;
  title.boxX = 10;
  title.boxY = 20;
  title.boxHeight = 0;
  for (double stored : {0.0, -5.0}) {
    title.boxWidth = stored;
    double x = -1, y = -1, width = -1, height = -1;
    title.ResolveBox(1920, 1080, &x, &y, &width, &height);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_DOUBLE_EQ(width, 1536);
    EXPECT_EQ(height, 0);
  }
  title.boxWidth = 300;
  double width = 0;
  title.ResolveBox(1920, 0, nullptr, nullptr, &width, nullptr);
  EXPECT_EQ(width, 300);
  title.boxWidth = std::numeric_limits<double>::quiet_NaN();
  title.ResolveBox(0, 0, nullptr, nullptr, &width, nullptr);
  EXPECT_EQ(width, 0);
}

TEST(TitleTextTest, InferPresetReadsThePlateAlignmentAndLineHeight) {
  EXPECT_EQ(TitleText().InferPreset(), TitlePreset::CenteredCard);
  for (TitlePreset preset : {TitlePreset::LowerThird, TitlePreset::Subtitle,
                             TitlePreset::CenteredCard, TitlePreset::Credits}) {
    EXPECT_EQ(MakeTitleText(preset, 1920, 1080, u"x").InferPreset(), preset);
  }
  EXPECT_EQ(MakeTitleText(TitlePreset::Plain, 1920, 1080, u"x").InferPreset(),
            TitlePreset::CenteredCard);

  TitleText right;
  right.align = TextAlign::Right;
  right.lineHeight = 2;
  EXPECT_EQ(right.InferPreset(), TitlePreset::CenteredCard);
  TitleText plated = right;
  plated.align = TextAlign::Left;
  plated.backgroundEnabled = true;
  EXPECT_EQ(plated.InferPreset(), TitlePreset::Subtitle);
}

}  // namespace
}  // namespace rhv::project
