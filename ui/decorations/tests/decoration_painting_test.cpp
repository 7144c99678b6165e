#include "ui/decorations/decoration_painting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/decorations/decoration_catalog.h"
#include "ui/decorations/ornament_painters.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {
namespace {

size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& c : calls)
    n += c.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

class DecorationPaintingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetChromeGlass(false);
    SetCurrentThemeId("default", 0);
    ApplyStyle(DefaultThemeStyle());
    SetDecoration("");
  }
  RecordingRenderer r;
};

TEST_F(DecorationPaintingTest, NoDecorationFillsTheThemeBackground) {
  const std::string bg = FormatCallColor(CurrentStyle().background);
  for (const char* id : {"", "none"}) {
    PaintDecoration(r, {0, 0, 40, 30}, id, 0);
    EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"PushClip 0 0 40 30",
                                                       "FillRect 0 0 40 30 " + bg, "PopClip"}))
        << id;
  }
  PaintDecoration(r, {0, 0, 1, 30}, "", 0);  // too thin
  PaintDecoration(r, {0, 0, 40, 30}, "no-such-decoration", 0);
  EXPECT_TRUE(r.TakeCalls().empty());
  // A theme row without a picture to show and without an ornament paints nothing in its clip.
  PaintDecoration(r, {0, 0, 40, 30}, "black", 0);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"PushClip 0 0 40 30", "PopClip"}));
}

TEST_F(DecorationPaintingTest, PaletteVariantsPaintWithTheirThemesColours) {
  const struct {
    const char* id;
    const char* suffix;
  } cases[] = {{"black-mist", "mist"}, {"x-glow", "glow"},  {"a-field", "field"},
               {"-mist", ""},          {"mist", ""},        {"-field", ""},
               {"prism", ""},          {"black-fields", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(DecorationVariantSuffix(c.id), c.suffix) << c.id;
  EXPECT_FALSE(SetDecorationPalette("no-theme"));
  ASSERT_TRUE(SetDecorationPalette("win31-hotdog"));
  EXPECT_EQ(FormatCallColor(CurrentDecorationPalette().secondary), "#FFCC00");
  EXPECT_EQ(FindDecorationPainter("black-mist"), PaletteOrnamentPainter("mist"));
  EXPECT_EQ(FormatCallColor(CurrentDecorationPalette().base), "#080808");
  EXPECT_EQ(FindDecorationPainter("black"), nullptr);
  EXPECT_EQ(FindDecorationPainter("../prism"), nullptr);
  EXPECT_NE(FindDecorationRasterPainter("machi-storm"), nullptr);
  PaintDecoration(r, {0, 0, 40, 30}, "black-mist", 0);
  const auto calls = r.TakeCalls();
  EXPECT_GT(Count(calls, "FillRect "), 0u);
  EXPECT_GT(Count(calls, "FillCircle "), 0u);
  EXPECT_EQ(RainbowColor(6), RainbowColor(0));
  EXPECT_EQ(FormatCallColor(RainbowColor(-1)), "#732982");
}

TEST_F(DecorationPaintingTest, RealBlursGoThroughASmallBlurredCanvas) {
  PaintDecoration(r, {0, 0, 1600, 900}, "rainbow-arc", 0.4f);
  EXPECT_EQ(Count(r.TakeCalls(), "DrawPixelBuffer"), 0u);
  const uint64_t paints = CurrentDecorationCanvas().paints;
  PaintDecoration(r, {0, 0, 1600, 900}, "rainbow-arc", 18);
  auto calls = r.TakeCalls();
  ASSERT_EQ(Count(calls, "DrawPixelBuffer"), 1u);
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "DrawPixelBuffer 128x72 v" + std::to_string(CurrentDecorationCanvas().blurs) +
                          " 0 0 1600 900 1"),
            calls.end());
  DecorationCanvasInfo canvas = CurrentDecorationCanvas();
  EXPECT_EQ(canvas.paints, paints + 1);
  EXPECT_NEAR(canvas.blurRadius, 1.44f, 1e-4f);
  // The same picture again, or a blur within 2 %, reuses the canvas and its blur.
  PaintDecoration(r, {0, 0, 1600, 900}, "rainbow-arc", 18);
  PaintDecoration(r, {0, 0, 1600, 910}, "rainbow-arc", 18.2f);
  EXPECT_EQ(CurrentDecorationCanvas().paints, canvas.paints);
  EXPECT_EQ(CurrentDecorationCanvas().blurs, canvas.blurs);
  PaintDecoration(r, {0, 0, 1600, 900}, "rainbow-arc", 24);
  EXPECT_EQ(CurrentDecorationCanvas().blurs, canvas.blurs + 1);
  r.TakeCalls();
  // A strip too thin for the canvas is painted directly.
  PaintDecoration(r, {0, 0, 6, 300}, "rainbow-arc", 20);
  calls = r.TakeCalls();
  EXPECT_EQ(Count(calls, "DrawPixelBuffer"), 0u);
  EXPECT_GT(Count(calls, "FillPolygon"), 0u);
}

TEST_F(DecorationPaintingTest, SoftnessDropsDetails) {
  struct Case {
    const char* id;
    const char* prefix;
    size_t sharp, soft;  // calls with the prefix at softness 0.5 and 0.6
  };
  const Case cases[] = {
      {"emo-hearts", "FillPolygon", 7, 0},
      {"emo-stars", "FillPolygon", 42, 0},
      {"emo-diary", "FillPolygon", 1, 0},
      {"prism-coral", "FillRoundedRect", 2, 2},
      {"prism-harbor", "FillRect 0 56 100 5 #F0A02A8C", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const OrnamentPainter paint = FindDecorationPainter(c.id);
    ASSERT_NE(paint, nullptr);
    paint(r, {0, 0, 100, 100}, 0.5f);
    EXPECT_EQ(Count(r.TakeCalls(), c.prefix), c.sharp);
    paint(r, {0, 0, 100, 100}, 0.6f);
    EXPECT_EQ(Count(r.TakeCalls(), c.prefix), c.soft);
  }
}

TEST_F(DecorationPaintingTest, ChromeGlassLetsTheWallpaperThroughTheBar) {
  const Color bar{0.1f, 0.1f, 0.1f, 1};
  EXPECT_FALSE(PaintChromeGlass(r, {0, 0, 200, 100}, {0, 0, 200, 20}, bar));
  SetCurrentThemeId("emo", 0);
  Style style = DefaultThemeStyle();
  style.glassTint = 0.2f;
  style.glassFrost = 0.5f;
  ApplyStyle(style);
  SetDecoration("");
  SetChromeGlass(true);
  SetPanelGlass(0.2f, 0, 0.5f);
  ASSERT_FALSE(ActiveDecorationId().empty());
  ASSERT_TRUE(PaintChromeGlass(r, {0, 0, 200, 100}, {0, 0, 200, 20}, bar));
  const auto calls = r.TakeCalls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "PushClip 0 0 200 20");
  EXPECT_EQ(calls[calls.size() - 2], "FillRect 0 0 200 20 #1A1A1ACC");
  EXPECT_EQ(calls.back(), "FillRect 0 0 200 20 #00000014");
  EXPECT_FALSE(PaintChromeGlass(r, {0, 0, 200, 100}, {0, 0, 200, 1}, bar));
}

}  // namespace
}  // namespace crl::ui
