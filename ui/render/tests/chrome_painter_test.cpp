#include "ui/render/chrome_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/render/recording_renderer.h"
#include "ui/render/tests/call_counts.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

const Color kFill{0.2f, 0.3f, 0.4f, 1};
const Color kStroke{0.9f, 0.9f, 0.9f, 1};

ChromeSurface Params(Rect bounds, uint16_t state = 0, uint8_t edge = 0, float border = 1,
                     float radius = 0, uint8_t elevation = 0) {
  ChromeSurface s;
  s.bounds = bounds;
  s.state = state;
  s.edge = edge;
  s.fill = kFill;
  s.borderColor = kStroke;
  s.borderWidth = border;
  s.cornerRadius = radius;
  s.elevation = elevation;
  return s;
}

class ChromePainterTest : public ::testing::Test {
 protected:
  void TearDown() override { ApplyStyle(DefaultThemeStyle()); }
  std::vector<std::string> Paint(uint8_t part, const ChromeSurface& s, Rect* content = nullptr) {
    const Rect c = painter.Paint(r, part, s);
    if (content) *content = c;
    return r.TakeCalls();
  }
  DefaultChromePainter painter;
  RecordingRenderer r;
};

TEST_F(ChromePainterTest, PartsDrawTheirCallLists) {
  const std::string icon = "DrawIcon ";
  struct Case {
    const char* name;
    uint8_t part;
    ChromeSurface params;
    std::vector<std::string> calls;
  };
  const std::string check = std::to_string(std::strlen(chrome_glyph::kCheck));
  const std::string close = std::to_string(std::strlen(chrome_glyph::kClose));
  const std::string down = std::to_string(std::strlen(chrome_glyph::kChevronDown));
  const std::string left = std::to_string(std::strlen(chrome_glyph::kChevronLeft));
  const std::vector<Case> cases = {
      {"flat surface",
       kChromeSurfacePart,
       Params({0, 0, 40, 20}),
       {"FillRect 0 0 40 20 #334D66", "DrawRect 0 0 40 20 #E6E6E6 1"}},
      {"rounded button",
       kChromeButton,
       Params({0, 0, 40, 20}, 0, 0, 1, 4),
       {"FillRoundedRect 0 0 40 20 4 #334D66", "DrawRoundedRect 0 0 40 20 4 #E6E6E6 1"}},
      {"radius at most half a unit is square",
       kChromeField,
       Params({0, 0, 40, 20}, 0, 0, 0, 0.5f),
       {"FillRect 0 0 40 20 #334D66"}},
      {"horizontal separator",
       kChromeBar,
       Params({0, 10, 40, 20}, 0, 1),
       {"DrawLine 0 10 40 10 #E6E6E6 1"}},
      {"vertical separator",
       kChromeBar,
       Params({5, 0, 4, 30}, 0, 2),
       {"DrawLine 5 0 5 30 #E6E6E6 1"}},
      {"separator without a side",
       kChromeBar,
       Params({0, 0, 4, 4}, 0, 0, 0),
       {"FillRect 0 0 4 4 #334D66"}},
      {"selected tab, bar on top",
       kChromeTab,
       [] {
         auto p = Params({10, 0, 100, 26}, kChromeSelected, 3, 2);
         p.inset = 8;
         return p;
       }(),
       {"FillRect 10 0 100 26 #334D66", "FillRect 18 0 84 2 #E6E6E6"}},
      {"tab bar at the bottom",
       kChromeTab,
       Params({0, 0, 10, 26}, kChromeSelected, 4, 2),
       {"FillRect 0 0 10 26 #334D66", "FillRect 0 24 10 2 #E6E6E6"}},
      {"unselected tab",
       kChromeTab,
       Params({0, 0, 10, 26}, 0, 3, 2),
       {"FillRect 0 0 10 26 #334D66"}},
      {"radio",
       kChromeRadioDot,
       Params({0, 0, 10, 8}, 0, 0, 0),
       {"FillRoundedRect 0 0 10 8 4 #334D66"}},
      {"caret", kChromeCaret, Params({3, 2, 0.5f, 12}), {"DrawLine 3 2 3 14 #334D66 1"}},
      {"check", kChromeCheckMark, Params({0, 0, 12, 12}), {icon + check + "B 0 0 12 12 #E6E6E6"}},
      {"arrow down",
       kChromeDisclosureArrow,
       Params({0, 0, 12, 12}, 0, 4),
       {icon + down + "B 0 0 12 12 #E6E6E6"}},
      {"arrow left",
       kChromeSubmenuArrow,
       Params({0, 0, 12, 12}, 0, 5),
       {icon + left + "B 0 0 12 12 #E6E6E6"}},
      {"close in a square",
       kChromeCloseGlyph,
       Params({0, 0, 20, 10}),
       {icon + close + "B 5 0 10 10 #E6E6E6"}},
      {"caption title", kChromeCaptionTitle, Params({0, 0, 20, 10}), {}},
      {"active caption bar",
       kChromeCaptionBar,
       Params({0, 0, 100, 32}, kChromeWindowActive),
       {"FillRect 0 0 100 32 #334D66", "FillRect 0 0 100 2 #22C8E0",
        "FillRect 0 31 100 1 #1E242A"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Paint(c.part, c.params), c.calls) << c.name;
  }
  Rect content;
  Paint(kChromeCard, Params({0, 0, 40, 20}, 0, 0, 2), &content);
  EXPECT_EQ(content, (Rect{2, 2, 36, 16}));
  Paint(kChromeSelection, Params({0, 0, 40, 20}, 0, 0, 2), &content);
  EXPECT_EQ(content, (Rect{0, 0, 40, 20}));
}

TEST_F(ChromePainterTest, CaptionButtonsShowTheirPlateOnlyWhenHoveredOrPressed) {
  struct Case {
    uint8_t part;
    uint16_t state;
    std::string plate;  // empty: none
  };
  const std::vector<Case> cases = {
      {kChromeCaptionClose, kChromeHovered, "FillRoundedRect 4 4 38 24 4 #FF5C6AAD"},
      {kChromeCaptionClose, kChromeHovered | kChromePressed,
       "FillRoundedRect 4 4 38 24 4 #FF5C6ADB"},
      {kChromeCaptionClose, 0, ""},
      {kChromeCaptionMinimize, kChromeHovered, "FillRoundedRect 4 4 38 24 4 #1D2229"},
      {kChromeCaptionMaximize, kChromePressed, "FillRoundedRect 4 4 38 24 4 #1C3A44"},
  };
  for (const Case& c : cases) {
    const auto calls = Paint(c.part, Params({0, 0, 46, 32}, c.state));
    ASSERT_EQ(calls.size(), c.plate.empty() ? 1u : 2u);
    if (!c.plate.empty()) {
      EXPECT_EQ(calls[0], c.plate);
    }
    // The glyph: min(plate, 0.42 x 24) = 10.08, centred in the plate.
    EXPECT_NE(calls.back().find(" 17.96 10.96 10.08 10.08 "), std::string::npos) << calls.back();
  }
}

TEST_F(ChromePainterTest, ElevationLightsOnlyOpaqueSurfacesOfLitThemes) {
  auto elevated = Params({0, 0, 120, 60}, 0, 0, 1, 6, 3);
  auto calls = Paint(kChromeSurfacePart, elevated);
  EXPECT_GE(CountPrefix(calls, "FillRoundedRect"), 3u);  // shadow layers and the face
  EXPECT_GE(CountPrefix(calls, "PushClip"), 1u);         // lighting bands
  EXPECT_EQ(CountPrefix(calls, "FillPattern"), 2u);      // grain, light then dark
  EXPECT_GE(CountPrefix(calls, "FillRect"), 1u);         // sheen lines

  // Not quite opaque: no bands and no grain, however high.
  auto translucent = elevated;
  translucent.fill.a = 0.98f;
  translucent.elevation = 4;
  calls = Paint(kChromeButton, translucent);
  EXPECT_EQ(CountPrefix(calls, "PushClip"), 2u);  // only the lit and the shaded bevel edge
  EXPECT_EQ(CountPrefix(calls, "FillPattern"), 0u);

  // A theme without decoration strength has no lighting at all.
  Style flat = DefaultThemeStyle();
  flat.decorationStrength = 0;
  ApplyStyle(flat);
  calls = Paint(kChromeSurfacePart, elevated);
  EXPECT_EQ(calls, (std::vector<std::string>{"FillRoundedRect 0 0 120 60 6 #334D66",
                                             "DrawRoundedRect 0 0 120 60 6 #E6E6E6 1"}));

  // A shadow over a black backdrop would not show: skipped.
  Style black = DefaultThemeStyle();
  black.chromeSurface = ColorHex(0x000000, 1);
  ApplyStyle(black);
  DefaultChromePainter::PaintElevationShadow(r, {0, 0, 50, 50}, 4, 4, CurrentStyle().shadow);
  EXPECT_TRUE(r.TakeCalls().empty());
}

TEST_F(ChromePainterTest, ShadowLayersAddUpToTheShadowOpacity) {
  DefaultChromePainter::PaintElevationShadow(r, {0, 0, 50, 50}, 4, 2, CurrentStyle().shadow);
  const auto calls = r.TakeCalls();
  ASSERT_GE(calls.size(), 2u);
  ASSERT_LE(calls.size(), 28u);
  // Cast away from the light (up and left): the innermost layer sits below and right.
  EXPECT_EQ(calls.back().rfind("FillRoundedRect 1 1.73 50 50 4 ", 0), 0u) << calls.back();
}

TEST_F(ChromePainterTest, TilesNeedRoom) {
  DefaultChromePainter::PaintFolderTile(r, {0, 0, 7, 100});
  EXPECT_TRUE(r.TakeCalls().empty());
  DefaultChromePainter::PaintFolderTile(r, {0, 0, 100, 60});
  EXPECT_EQ(r.TakeCalls().size(), 3u);
  EXPECT_EQ(DefaultChromePainter::PaintStackedCard(r, {0, 0, 11, 40}), (Rect{0, 0, 11, 40}));
  EXPECT_EQ(r.TakeCalls().size(), 2u);  // one card
  EXPECT_EQ(DefaultChromePainter::PaintStackedCard(r, {0, 0, 40, 40}), (Rect{0, 0, 37, 37}));
  EXPECT_EQ(r.TakeCalls().size(), 4u);
}

}  // namespace
}  // namespace crl::ui
