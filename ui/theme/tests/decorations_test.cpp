#include "ui/theme/decorations.h"

#include <gtest/gtest.h>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class DecorationsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetWallpaperSetting("");
    SetThemeDecorationId("");
    SetCurrentThemeId("default", 0);
    SetDockGutters(true);
    SetBareDockTabStrip(false);
    SetHighContrastEnabled(false);
    SetUiScale(1);
    ApplyStyle(DefaultThemeStyle());
  }
};

TEST_F(DecorationsTest, ADecorationIsActiveOnlyWithAThemeDecorationAndAWallpaperChoice) {
  struct Case {
    const char* wallpaper;
    const char* themeDecoration;
    const char* theme;
    bool active;
  };
  const Case cases[] = {
      {"", "", "default", false},         {"", "aurora", "default", false},
      {"", "aurora", "prism", true},      {"aurora", "aurora", "default", true},
      {"none", "aurora", "prism", false},
  };
  for (const Case& c : cases) {
    SetWallpaperSetting(c.wallpaper);
    SetThemeDecorationId(c.themeDecoration);
    SetCurrentThemeId(c.theme, 0);
    EXPECT_EQ(DecorationActive(), c.active)
        << c.wallpaper << "/" << c.themeDecoration << "/" << c.theme;
    EXPECT_EQ(ActiveDecorationId().empty(), !c.active);
  }
}

TEST_F(DecorationsTest, GutterWidthNeedsGuttersAndADecoration) {
  EXPECT_EQ(DockGutterWidth(), 0);
  SetWallpaperSetting("aurora");
  SetThemeDecorationId("aurora");
  EXPECT_FLOAT_EQ(DockGutterWidth(), 12);
  Style s = DefaultThemeStyle();
  s.dockGutterWidth = 0;
  ApplyStyle(s);
  SetUiScale(1.5f);
  EXPECT_FLOAT_EQ(DockGutterWidth(), 18);
  SetDockGutters(false);
  EXPECT_EQ(DockGutterWidth(), 0);
}

TEST_F(DecorationsTest, BareStripNeedsTheSettingGuttersAndADecoration) {
  SetBareDockTabStrip(true);
  EXPECT_FALSE(BareDockTabStrip());
  SetWallpaperSetting("aurora");
  SetThemeDecorationId("aurora");
  EXPECT_TRUE(BareDockTabStrip());
  SetDockGutters(false);
  EXPECT_FALSE(BareDockTabStrip());
}

TEST_F(DecorationsTest, GlassIsClampedAndVanishesInHighContrast) {
  SetWallpaperSetting("aurora");
  SetThemeDecorationId("aurora");
  SetPanelGlass({0.9f, -3, 0.5f});
  EXPECT_EQ(PanelGlass(), (PanelGlassValues{0.45f, 0, 0.5f}));
  EXPECT_TRUE(PanelsTranslucent());
  SetHighContrastEnabled(true);
  EXPECT_EQ(PanelGlass(), PanelGlassValues{});
  EXPECT_FALSE(PanelsTranslucent());
}

}  // namespace
}  // namespace crl::ui
