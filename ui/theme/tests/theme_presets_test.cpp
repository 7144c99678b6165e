#include "ui/theme/theme_presets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

uint32_t Rgb(const Color& c) {
  auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
  return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

class ThemePresetsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetHighContrastEnabled(false);
    SetTheme("default");
    SetAccent("preset");
    SetUiScale(1);
    SetAnimationsEnabled(true);
  }
};

TEST_F(ThemePresetsTest, ListHasFifteenPresetsInOrderWithTheirChromeAndNames) {
  struct Row {
    const char* id;
    const char16_t* display;
    const char* chrome;
    uint8_t caption;
  };
  const std::vector<Row> rows = {
      {"default", u"Default", "default", 0},
      {"elegant-pink", u"Elegant Pink", "default", 0},
      {"machi", u"Machi", "default", 0},
      {"black", u"Film Noir", "default", 0},
      {"purple-studio", u"Purple Studio", "default", 0},
      {"prism", u"Prism", "default", 0},
      {"rainbow", u"Rainbow", "default", 0},
      {"emo", u"Emo", "default", 0},
      {"light", u"Light", "default", 0},
      {"light-pink", u"Light Pink", "default", 0},
      {"win31", u"Redmond", "win31", 1},
      {"win31-midnight", u"Redmond Midnight", "win31", 1},
      {"win31-hotdog", u"Redmond Hotdog Stand", "win31", 1},
      {"macintosh", u"Cupertino", "macintosh", 1},
      {"macintosh-dark", u"Cupertino Midnight", "macintosh", 1},
  };
  const auto& list = ThemePresets();
  ASSERT_EQ(list.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(list[i].id, rows[i].id);
    EXPECT_EQ(list[i].displayName, rows[i].display);
    EXPECT_EQ(list[i].chromeId, rows[i].chrome);
    EXPECT_EQ(list[i].captionMode, rows[i].caption);
    EXPECT_EQ(list[i].style.name, rows[i].id);
    EXPECT_EQ(list[i].style.wallpaperAllowed, 1);
  }
  EXPECT_EQ(list[0].style, DefaultThemeStyle());
}

TEST_F(ThemePresetsTest, TellingColoursAndMetricsOfEachPreset) {
  struct Row {
    const char* id;
    uint32_t background, selection, accent, textOnAccent, text, waveform;
    float radiusSmall, radiusLarge, glassBlur, titleBar;
    uint8_t material, tabs;
  };
  const std::vector<Row> rows = {
      {"default", 0x0E1013, 0x1C3A44, 0x22C8E0, 0x061012, 0xE6EEF2, 0x4F9FE8, 4, 10, 18, 32, 0, 0},
      {"elegant-pink", 0x0E1013, 0x4A162D, 0xEC3D96, 0x061012, 0xE6EEF2, 0x4F9FE8, 4, 10, 24, 32, 2,
       0},
      {"machi", 0x0E1013, 0x20331A, 0x5EC738, 0x0D140A, 0xE6EEF2, 0x4F9FE8, 4, 10, 20, 32, 0, 0},
      {"black", 0x000000, 0x222222, 0xF2F2F2, 0x000000, 0xF0F0F0, 0xD0D0D0, 4, 10, 14, 32, 4, 0},
      {"purple-studio", 0x0E1013, 0x2C2748, 0x8A7CF6, 0x0C0918, 0xE6EEF2, 0x4F9FE8, 6, 16, 28, 32,
       2, 0},
      {"prism", 0x0E1013, 0x3A1828, 0xE0569A, 0x14060C, 0xE6EEF2, 0x4F9FE8, 5, 12, 24, 32, 2, 0},
      {"rainbow", 0x0E1013, 0x2E1424, 0xC85AA0, 0x12080E, 0xE6EEF2, 0x4F9FE8, 5, 12, 18, 32, 2, 6},
      {"emo", 0x0F0A15, 0x2B0A1B, 0xFF3D85, 0x1A0410, 0xF3ECF7, 0xFF6BA3, 3, 8, 16, 32, 4, 3},
      {"light", 0xEEF0F3, 0xD4E8EE, 0x00758A, 0xFFFFFF, 0x172026, 0x185FA8, 4, 10, 28, 32, 1, 0},
      {"light-pink", 0xEEF0F3, 0xF9D3E6, 0xD6006E, 0xFFFFFF, 0x172026, 0x185FA8, 4, 10, 30, 32, 1,
       0},
      {"win31", 0xC0C0C0, 0x000080, 0x000080, 0xFFFFFF, 0x000000, 0x000080, 0, 0, 0, 22, 0, 0},
      {"win31-midnight", 0x171A1F, 0x285F93, 0x285F93, 0xF3F4F6, 0xF3F4F6, 0x72CDD2, 0, 0, 0, 22, 0,
       0},
      {"win31-hotdog", 0xF4D35E, 0x71333A, 0xA63D40, 0xFFFFFF, 0x241A12, 0xA63D40, 0, 0, 0, 22, 0,
       0},
      {"macintosh", 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0, 0, 16, 19, 0, 0},
      {"macintosh-dark", 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0, 0, 16, 19,
       0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const NamedTheme* t = FindThemePreset(row.id);
    ASSERT_NE(t, nullptr);
    const Style& s = t->style;
    EXPECT_EQ(Rgb(s.background), row.background);
    EXPECT_EQ(Rgb(s.selectionFill), row.selection);
    EXPECT_EQ(Rgb(s.accent), row.accent);
    EXPECT_EQ(Rgb(s.textOnAccent), row.textOnAccent);
    EXPECT_EQ(Rgb(s.text), row.text);
    EXPECT_EQ(Rgb(s.waveform), row.waveform);
    EXPECT_EQ(s.radiusSmall, row.radiusSmall);
    EXPECT_EQ(s.radiusLarge, row.radiusLarge);
    EXPECT_EQ(s.glassBlur, row.glassBlur);
    EXPECT_EQ(s.titleBarHeight, row.titleBar);
    EXPECT_EQ(s.materialStyle, row.material);
    EXPECT_EQ(s.tabPaletteCount, row.tabs);
    // Opaque theme colours stay opaque; the accent copies follow the accent.
    EXPECT_EQ(s.accent.a, 1.0f);
    EXPECT_EQ(Rgb(s.dropIndicator), Rgb(s.accent));
    EXPECT_GT(s.splitBarThickness, 0.0f);
  }
}

TEST_F(ThemePresetsTest, RetroPresetsDropRoundingMotionAndSmoothText) {
  for (const char* id :
       {"win31", "win31-midnight", "win31-hotdog", "macintosh", "macintosh-dark"}) {
    SCOPED_TRACE(id);
    const Style& s = FindThemePreset(id)->style;
    EXPECT_EQ(s.textRendering, 1);
    EXPECT_EQ(s.motionFast, 0.0f);
    EXPECT_EQ(s.motionNormal, 0.0f);
    EXPECT_EQ(s.motionSlow, 340.0f);
    EXPECT_EQ(s.decorationStrength, 0.0f);
    EXPECT_EQ(s.dockPanelRadius, 0.0f);
    EXPECT_EQ(s.focusRingWidth, 1.0f);
  }
  EXPECT_EQ(FindThemePreset("win31")->style.uiFontFamily, u"unscii");
  EXPECT_EQ(FindThemePreset("macintosh")->style.uiFontFamily, u"Silkscreen");

  ASSERT_TRUE(SetTheme("win31"));
  SetUiScale(1.5f);
  EXPECT_FLOAT_EQ(CurrentStyle().titleBarHeight, 33.0f);
  EXPECT_EQ(CurrentCaptionMode(), 1);
  ASSERT_TRUE(SetTheme("default"));
  EXPECT_EQ(CurrentCaptionMode(), 0);
  EXPECT_EQ(BaseStyle().motionFast, 90.0f);
  EXPECT_EQ(BaseStyle().radiusSmall, 4.0f);
}

TEST_F(ThemePresetsTest, SelectingThemesNotifiesOnceAndResetsTheAccent) {
  int calls = 0;
  const int32_t id = AddThemeListener([&calls] { ++calls; });
  EXPECT_FALSE(SetTheme("no-such-theme"));
  EXPECT_EQ(CurrentThemeId(), "default");
  EXPECT_EQ(calls, 0);

  ASSERT_TRUE(SetAccent("blue"));
  EXPECT_EQ(calls, 1);
  // The current theme again: true, and neither the accent nor the record changes.
  EXPECT_TRUE(SetTheme("default"));
  EXPECT_EQ(CurrentAccentId(), "blue");
  EXPECT_EQ(calls, 1);

  // Another theme resets the accent even where it offers the same id.
  ASSERT_TRUE(SetTheme("rainbow"));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(CurrentAccentId(), "preset");
  EXPECT_EQ(BaseStyle(), FindThemePreset("rainbow")->style);
  RemoveThemeListener(id);
}

TEST_F(ThemePresetsTest, AccentsAreOfferedPerThemeAndDeriveTheirFamily) {
  const auto def = ThemeAccents("default");
  EXPECT_EQ(def[0].id, "preset");
  EXPECT_EQ(def[0].displayName, u"Theme Preset");
  EXPECT_EQ(def[1].id, "blue");
  const auto unknown = ThemeAccents("nope");
  EXPECT_EQ(Rgb(unknown[0].color), 0x22C8E0u);
  EXPECT_EQ(unknown[3].id, "amber");
  EXPECT_EQ(ThemeAccents("win31")[0].color, FindThemePreset("win31")->style.accent);

  // "rose" belongs to another theme: refused, nothing changes.
  const uint64_t before = StyleRevision();
  EXPECT_FALSE(SetAccent("rose"));
  EXPECT_EQ(StyleRevision(), before);
  EXPECT_EQ(CurrentAccentId(), "preset");

  ASSERT_TRUE(SetAccent("blue"));
  const Style& s = BaseStyle();
  EXPECT_EQ(Rgb(s.accent), 0x4F8EDCu);
  EXPECT_EQ(s.textOnAccent, ColorHex(0x000000, 1));  // luminance about 0.526
  const Color a = ColorHex(0x4F8EDC, 1);
  EXPECT_FLOAT_EQ(s.accentHover.r, a.r + (1 - a.r) * 0.18f);
  EXPECT_FLOAT_EQ(s.accentPressed.g, a.g * 0.82f);
  EXPECT_EQ(s.accentPressed.a, 1.0f);
  EXPECT_EQ(Rgb(s.focusRing), 0x4F8EDCu);
  EXPECT_FLOAT_EQ(s.selectionFill.b, a.b + (s.background.b - a.b) * 0.68f);

  // Applied again: no shortcut, the listeners hear it again.
  const uint64_t rev = StyleRevision();
  ASSERT_TRUE(SetAccent("blue"));
  EXPECT_EQ(StyleRevision(), rev + 1);

  ASSERT_TRUE(SetAccent("preset"));
  EXPECT_EQ(BaseStyle(), DefaultThemeStyle());

  ASSERT_TRUE(SetTheme("win31"));
  ASSERT_TRUE(SetAccent("maroon"));
  EXPECT_EQ(BaseStyle().textOnAccent, ColorHex(0xFFFFFF, 1));  // luminance about 0.125
}

TEST_F(ThemePresetsTest, HighContrastOverlaysOnlyTheLiveRecord) {
  RefreshSystemSettings(true, true);
  ASSERT_TRUE(HighContrastActive());
  const Style& live = CurrentStyle();
  const SystemColors sys = CurrentSystemColors();
  EXPECT_EQ(live.background, sys.window);
  EXPECT_EQ(live.text, sys.windowText);
  EXPECT_EQ(live.hoverFill.a, 0.35f);
  EXPECT_EQ(live.selectionFill.a, 1.0f);
  EXPECT_EQ(live.opacityDisabled, 1.0f);
  EXPECT_EQ(live.opacityDim, 0.65f);
  EXPECT_EQ(live.playingTitleBright, BaseStyle().warning);
  // The base record keeps the theme; a theme change while on keeps the overlay.
  EXPECT_EQ(BaseStyle(), DefaultThemeStyle());
  ASSERT_TRUE(SetTheme("light"));
  EXPECT_EQ(CurrentStyle().background, sys.window);
  EXPECT_EQ(CurrentStyle().clipVideo, FindThemePreset("light")->style.clipVideo);

  RefreshSystemSettings(false, true);
  EXPECT_EQ(CurrentStyle(), FindThemePreset("light")->style);
}

}  // namespace
}  // namespace crl::ui
