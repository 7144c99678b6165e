#include "ui/decorations/decoration_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

const char* const kThemes[] = {"default",       "elegant-pink", "machi",         "black",
                               "purple-studio", "prism",        "rainbow",       "emo",
                               "light",         "light-pink",   "win31",         "win31-midnight",
                               "win31-hotdog",  "macintosh",    "macintosh-dark"};

// Makes a theme current the way a theme choice does: the id, then a style record whose glass
// values are the theme's own, which notifies the theme listeners.
void UseTheme(const char* id, float transparency = 0.18f, float blur = 18, float frost = 0.36f) {
  SetCurrentThemeId(id, 0);
  Style style = DefaultThemeStyle();
  style.glassTint = transparency;
  style.glassBlur = blur;
  style.glassFrost = frost;
  ApplyStyle(style);
}

class DecorationCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    SetHighContrastEnabled(false);
    SetUiScale(1);
    UseTheme("default");
    SetDecoration("");
    SetDockGutters(true);
    SetBareDockTabStrip(false);
    SetChromeGlass(false);
    SetPanelGlass(0.18f, 18, 0.36f);
  }
};

TEST(DecorationRegistryTest, RowsAreConsistent) {
  const auto rows = DecorationRegistry();
  ASSERT_EQ(rows.size(), 64u);
  const std::set<std::string> themes(std::begin(kThemes), std::end(kThemes));
  std::set<std::string> ids;
  std::set<uint32_t> images;
  std::set<std::string> themesWithRows;
  for (const DecorationInfo& d : rows) {
    const std::string id(d.id);
    EXPECT_TRUE(ids.insert(id).second) << "duplicate " << id;
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos)
        << id;
    EXPECT_FALSE(d.displayName.empty()) << id;
    EXPECT_TRUE(themes.count(std::string(d.themeId))) << id;
    // An id names its theme first, so that the picker groups a theme's decorations together.
    EXPECT_EQ(id.rfind(std::string(d.themeId), 0), 0u) << id;
    themesWithRows.insert(std::string(d.themeId));
    // Images come in pairs; only the ornament-only theme has none.
    EXPECT_EQ(d.sharpImage == 0, d.blurredImage == 0) << id;
    EXPECT_EQ(d.sharpImage == 0, d.themeId == "rainbow") << id;
    if (d.sharpImage != 0) {
      EXPECT_TRUE(images.insert(d.sharpImage).second) << id;
      EXPECT_TRUE(images.insert(d.blurredImage).second) << id;
    }
    EXPECT_EQ(CanonicalDecorationId(d.id), d.id);
    EXPECT_EQ(FindDecoration(d.id), &d);
    EXPECT_EQ(DecorationThemeId(d.id), d.themeId);
  }
  EXPECT_EQ(themesWithRows, themes);
  for (const char* theme : kThemes) {
    if (std::string_view(theme) == "default") continue;
    const DecorationInfo* own = FindDecoration(DefaultDecorationForTheme(theme));
    ASSERT_NE(own, nullptr) << theme;
    EXPECT_EQ(own->themeId, theme);
  }
}

TEST(DecorationRegistryTest, StoredTextsBecomeCanonicalIds) {
  struct Case {
    const char* stored;
    const char* canonical;
    const char* found;  // nullptr: FindDecoration answers null
    const char* theme;
  };
  const Case cases[] = {
      {"none", "none", nullptr, ""},
      {"", "prism", nullptr, ""},
      {"C:\\Pictures\\beach.png", "prism", nullptr, ""},
      {"wallpapers/beach", "prism", nullptr, ""},
      {"black.mist", "prism", nullptr, ""},
      {"light:mist", "prism", nullptr, ""},
      {"unknown-decoration", "prism", nullptr, ""},
      {"machi-grove", "machi-canopy", "machi-canopy", ""},
      {"prism-spectrum", "prism", "prism", "prism"},
      {"machi-ink", "machi-storm", "machi-storm", ""},
      {"machi-tide", "machi-storm", "machi-storm", ""},
      {"machi-ember", "machi-neon", "machi-neon", ""},
      {"machi-plum", "machi-aurora", "machi-aurora", ""},
      {"machi-paper", "machi", "machi", ""},
      {"machi-lattice", "machi", "machi", ""},
      {"machi-slate", "machi", "machi", ""},
      {"Black-Mist", "prism", nullptr, ""},
      {"black-mist", "black-mist", "black-mist", "black"},
      {"rainbow-bloom", "rainbow-bloom", "rainbow-bloom", "rainbow"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanonicalDecorationId(c.stored), c.canonical) << c.stored;
    const DecorationInfo* row = FindDecoration(c.stored);
    if (c.found == nullptr) {
      EXPECT_EQ(row, nullptr) << c.stored;
    } else {
      ASSERT_NE(row, nullptr) << c.stored;
      EXPECT_EQ(row->id, c.found);
    }
    EXPECT_EQ(DecorationThemeId(c.stored), c.theme) << c.stored;
  }
}

TEST(DecorationRegistryTest, PlainIdsNameNoFile) {
  struct Case {
    const char* id;
    bool plain;
  };
  const Case cases[] = {{"prism", true}, {"", false},      {"a/b", false}, {"a\\b", false},
                        {"c:x", false},  {"x.png", false}, {"none", true}, {"Über", true}};
  for (const Case& c : cases)
    EXPECT_EQ(IsPlainDecorationId(c.id), c.plain) << c.id;
}

TEST(DecorationRegistryTest, ThemesNameTheirDefaultDecoration) {
  struct Case {
    const char* theme;
    const char* decoration;
  };
  const Case cases[] = {{"", "none"},        {"default", "none"},
                        {"light", "light"},  {"rainbow", "rainbow"},
                        {"no-such", "none"}, {"win31-hotdog", "win31-hotdog"},
                        {"prism", "prism"}};
  for (const Case& c : cases)
    EXPECT_EQ(DefaultDecorationForTheme(c.theme), c.decoration) << c.theme;
}

TEST_F(DecorationCatalogTest, TheDecorationShownFollowsTheChoiceAndTheTheme) {
  struct Case {
    const char* choice;
    const char* theme;
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {"", "default", "", ""},
      {"", "light", "", "light"},
      {"none", "light", "none", ""},
      {"black-mist", "light", "black-mist", "light"},
      {"black-mist", "black", "black-mist", "black-mist"},
      {"default-mist", "default", "default-mist", "default-mist"},
      {"machi-grove", "machi", "machi-canopy", "machi-canopy"},
      {"beach.png", "prism", "prism", "prism"},
      {"beach.png", "emo", "prism", "emo"},
      {"prism", "default", "prism", "default"},
      {"no-such-theme-decoration", "no-such-theme", "prism", ""},
  };
  for (const Case& c : cases) {
    SetDecoration(c.choice);
    UseTheme(c.theme);
    EXPECT_EQ(StoredDecorationId(), c.stored) << c.choice << " under " << c.theme;
    EXPECT_EQ(ActiveDecorationId(), c.shown) << c.choice << " under " << c.theme;
    EXPECT_EQ(DecorationActive(), std::string_view(c.shown) != "") << c.choice;
  }
}

TEST_F(DecorationCatalogTest, AChoiceShowsAtOnceUnderTheCurrentTheme) {
  UseTheme("black");
  EXPECT_EQ(ActiveDecorationId(), "black");
  SetDecoration("black-glow");
  EXPECT_EQ(ActiveDecorationId(), "black-glow");
  SetDecoration("none");
  EXPECT_EQ(ActiveDecorationId(), "");
}

TEST_F(DecorationCatalogTest, AFreshSettingsRecordShowsNothingUnderAnyTheme) {
  for (const char* theme : kThemes) {
    UseTheme(theme);
    DecorationSettings fresh;
    ApplyDecorationSettings(fresh);
    EXPECT_EQ(fresh.dockWallpaper, "none");
    EXPECT_FALSE(DecorationActive()) << theme;
    EXPECT_EQ(DockGutterWidth(), 0) << theme;
    EXPECT_EQ(EffectivePanelGlass(), GlassTriple{}) << theme;
  }
}

TEST_F(DecorationCatalogTest, StartUpStoresTheWallpaperInCanonicalForm) {
  UseTheme("machi");
  DecorationSettings stored;
  stored.dockWallpaper = "machi-ember";
  stored.dockGutters = true;
  stored.panelTransparency = 0.3f;
  stored.panelBlur = 99;
  stored.panelFrost = 0.5f;
  stored.chromeGlass = true;
  stored.bareDockTabStrip = true;
  ApplyDecorationSettings(stored);
  EXPECT_EQ(stored.dockWallpaper, "machi-neon");
  EXPECT_EQ(StoredDecorationId(), "machi-neon");
  EXPECT_EQ(ActiveDecorationId(), "machi-neon");
  EXPECT_FLOAT_EQ(DockGutterWidth(), 12);
  EXPECT_EQ(PanelGlassSettings(), (GlassTriple{0.3f, 40, 0.5f}));
  EXPECT_TRUE(ChromeGlassActive());
  EXPECT_TRUE(BareTabStripActive());
}

TEST(DecorationSettingsTest, GuttersOfAFileWithoutTheKeyFollowTheWallpaper) {
  struct Case {
    const char* wallpaper;
    bool gutters;
  };
  const Case cases[] = {{"none", false}, {"", false}, {"prism", true}, {"beach.png", true}};
  for (const Case& c : cases)
    EXPECT_EQ(DockGuttersWhenMissing(c.wallpaper), c.gutters) << c.wallpaper;
}

TEST_F(DecorationCatalogTest, NothingShownUnderTheDefaultThemeMeansNoGuttersAndNoGlass) {
  SetPanelGlass(0.3f, 20, 0.5f);
  SetDockGutters(true);
  EXPECT_FALSE(DecorationActive());
  EXPECT_EQ(DockGutterWidth(), 0);
  EXPECT_EQ(EffectivePanelGlass(), GlassTriple{});
  EXPECT_EQ(PanelGlassSettings(), (GlassTriple{0.3f, 20, 0.5f}));
  EXPECT_FALSE(PanelGlassActive());
}

TEST_F(DecorationCatalogTest, HighContrastTakesAllGlassAway) {
  UseTheme("prism");
  SetChromeGlass(true);
  SetPanelGlass(0.3f, 20, 0.5f);
  EXPECT_TRUE(ChromeGlassActive());
  SetHighContrastEnabled(true);
  EXPECT_EQ(EffectivePanelGlass(), GlassTriple{});
  EXPECT_FALSE(PanelGlassActive());
  EXPECT_FALSE(ChromeGlassActive());
  EXPECT_TRUE(ChromeGlassEnabled());
  // What the elements of a docked panel ask to leave out their fills.
  EXPECT_EQ(PanelGlass(), PanelGlassValues{});
}

TEST_F(DecorationCatalogTest, GlassIsClampedIntoRange) {
  UseTheme("prism");
  struct Case {
    GlassTriple set;
    GlassTriple stored;
  };
  const Case cases[] = {
      {{0.9f, 60, 2}, {0.45f, 40, 1}},
      {{-1, -5, -0.5f}, {0, 0, 0}},
      {{0.2f, 10, 0.5f}, {0.2f, 10, 0.5f}},
  };
  for (const Case& c : cases) {
    SetPanelGlass(c.set.transparency, c.set.blur, c.set.frost);
    EXPECT_EQ(PanelGlassSettings(), c.stored);
    EXPECT_EQ(EffectivePanelGlass(), c.stored);
    // The dock paints with the same values.
    EXPECT_EQ(PanelGlass(),
              (PanelGlassValues{c.stored.transparency, c.stored.blur, c.stored.frost}));
  }
}

TEST_F(DecorationCatalogTest, ASwitchOfThemeBringsItsOwnGlass) {
  UseTheme("black", 0.14f, 14, 0.5f);
  EXPECT_EQ(ThemePanelGlassDefaults(), (GlassTriple{0.14f, 14, 0.5f}));
  SetPanelGlass(0.4f, 30, 0.9f);
  UseTheme("prism", 0.26f, 24, 0.36f);
  EXPECT_EQ(PanelGlassSettings(), (GlassTriple{0.26f, 24, 0.36f}));
  EXPECT_EQ(PanelGlass(), (PanelGlassValues{0.26f, 24, 0.36f}));
  // The same theme again keeps the user's values.
  SetPanelGlass(0.4f, 30, 0.9f);
  UseTheme("prism", 0.26f, 24, 0.36f);
  EXPECT_EQ(PanelGlassSettings(), (GlassTriple{0.4f, 30, 0.9f}));
}

TEST_F(DecorationCatalogTest, GlassSetThroughTheThemeViewIsKeptByTheCatalogue) {
  UseTheme("prism", 0.26f, 24, 0.36f);
  crl::ui::SetPanelGlass(PanelGlassValues{0.4f, 30, 0.9f});
  EXPECT_EQ(PanelGlassSettings(), (GlassTriple{0.4f, 30, 0.9f}));
  // A theme switch brings the new theme's glass to both views.
  UseTheme("black", 0.14f, 14, 0.5f);
  EXPECT_EQ(PanelGlass(), (PanelGlassValues{0.14f, 14, 0.5f}));
  crl::ui::SetPanelGlass(PanelGlassValues{0.3f, 20, 0.5f});
  ResetPanelGlassToTheme();
  EXPECT_EQ(PanelGlassSettings(), (GlassTriple{0.14f, 14, 0.5f}));
  EXPECT_EQ(PanelGlass(), (PanelGlassValues{0.14f, 14, 0.5f}));
}

TEST_F(DecorationCatalogTest, ChromeGlassNeedsGlassPanels) {
  UseTheme("prism");
  SetChromeGlass(true);
  SetPanelGlass(0.3f, 20, 0.5f);
  EXPECT_TRUE(ChromeGlassActive());
  SetPanelGlass(0.001f, 20, 0.5f);
  EXPECT_FALSE(ChromeGlassActive());
  SetPanelGlass(0.3f, 20, 0.5f);
  SetDecoration("none");
  EXPECT_FALSE(ChromeGlassActive());
}

TEST_F(DecorationCatalogTest, AChosenDecorationSetsTheGutters) {
  struct Case {
    const char* id;
    bool gutters;
    bool bareStrip;
  };
  const Case cases[] = {{"prism", true, true}, {"none", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    SetDockGutters(!c.gutters);
    SetBareDockTabStrip(true);
    ApplyDecorationLayoutDefaults(c.id);
    EXPECT_EQ(DockGuttersEnabled(), c.gutters) << c.id;
    EXPECT_EQ(BareDockTabStripSetting(), c.bareStrip) << c.id;
  }
}

TEST_F(DecorationCatalogTest, ChoosingAThemeBringsItsDecorationGlassAndGutters) {
  SetDockGutters(false);
  SetDecoration("black-mist");
  UseTheme("light", 0.2f, 16, 0.4f);
  SetPanelGlass(0.4f, 30, 0.9f);
  ApplyThemeDecorationDefaults();
  EXPECT_EQ(StoredDecorationId(), "");
  EXPECT_EQ(ActiveDecorationId(), "light");
  EXPECT_EQ(PanelGlassSettings(), (GlassTriple{0.2f, 16, 0.4f}));
  EXPECT_TRUE(DockGuttersEnabled());
  EXPECT_FLOAT_EQ(DockGutterWidth(), 12);

  SetBareDockTabStrip(true);
  UseTheme("default");
  ApplyThemeDecorationDefaults();
  EXPECT_FALSE(DecorationActive());
  EXPECT_FALSE(DockGuttersEnabled());
  EXPECT_FALSE(BareDockTabStripSetting());
}

TEST_F(DecorationCatalogTest, ChoosingADecorationTurnsGuttersOn) {
  UseTheme("emo");
  SetDockGutters(false);
  ChooseDecoration("emo-hearts");
  EXPECT_EQ(ActiveDecorationId(), "emo-hearts");
  EXPECT_TRUE(DockGuttersEnabled());
}

TEST_F(DecorationCatalogTest, GutterWidthAndBareStripNeedADecorationShown) {
  UseTheme("light");
  Style style = CurrentStyle();
  style.dockGutterWidth = 0;
  ApplyStyle(style);
  SetUiScale(1.5f);
  EXPECT_FLOAT_EQ(DockGutterWidth(), 18);
  SetBareDockTabStrip(true);
  EXPECT_TRUE(BareTabStripActive());
  SetDecoration("none");
  EXPECT_EQ(DockGutterWidth(), 0);
  EXPECT_FALSE(BareTabStripActive());
}

}  // namespace
}  // namespace crl::ui
