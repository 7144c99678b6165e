#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "graphics/catalogs/graphic_font_catalog.h"
#include "graphics/catalogs/graphic_sound_catalog.h"

namespace rhv::project {
namespace {

TEST(GraphicSoundCatalogTest, TheWholeTableInOrder) {
  struct Row {
    const char* id;
    const char16_t* label;
    const char* name;
    std::int64_t frames, anchor;
  };
  const std::vector<Row> rows = {
      {"whoosh-air", u"Air Whoosh", "WhooshAir", 33677, 6674},
      {"tick-fine", u"Fine Tick", "TickFine", 3249, 570},
      {"click-wood", u"Wood Click", "ClickWood", 7929, 1082},
      {"impact-soft", u"Soft Impact", "ImpactSoft", 20831, 1285},
      {"riser-short", u"Short Riser", "RiserShort", 43487, 38833},
      {"sting-bright", u"Bright Sting", "StingBright", 39359, 1352},
      {"bounce-spring", u"Spring Bounce", "BounceSpring", 20221, 3565},
      {"pop-soft", u"Soft Pop", "PopSoft", 2133, 362},
      {"blip-scan", u"Scan Blip", "BlipScan", 2160, 389},
      {"glitch-hit", u"Glitch Hit", "GlitchHit", 16175, 1400},
      {"click-plastic", u"Plastic Click", "PlasticClick", 4130, 430},
      {"clack-deep", u"Deep Clack", "DeepClack", 10829, 882},
      {"click-double", u"Double Click", "DoubleClick", 9232, 774},
      {"camera-shutter", u"Camera Shutter", "CameraShutter", 15486, 3697},
      {"camera-soft", u"Soft Shutter", "SoftShutter", 17099, 4089},
      {"slide-change", u"Slide Change", "SlideChange", 22251, 6247},
      {"slide-soft", u"Soft Slide Change", "SoftSlideChange", 22251, 6256},
      {"typewriter-key", u"Typewriter Key", "TypewriterKey", 5722, 1387},
      {"typewriter-line", u"Typewriter Line", "TypewriterLine", 26438, 1387},
      {"typewriter-return", u"Typewriter Return", "TypewriterReturn", 28167, 12885},
      {"whoosh-short", u"Short Whoosh", "ShortWhoosh", 20159, 4101},
      {"whoosh-low", u"Low Whoosh", "LowWhoosh", 46154, 20418},
      {"whoosh-silk", u"Silk Whoosh", "SilkWhoosh", 23040, 8296},
      {"paper-turn", u"Paper Turn", "PaperTurn", 25439, 3755},
      {"glass-chime", u"Glass Chime", "GlassChime", 28894, 2256},
      {"film-burn", u"Film Burn", "FilmBurn", 55200, 8081},
      {"light-sweep", u"Light Sweep", "LightSweep", 41411, 8433},
      {"swish-back", u"Swish Back", "SwishBack", 32841, 6081},
      {"button-confirm", u"Button Confirm", "ButtonConfirm", 12767, 673},
      {"muted-knock", u"Muted Knock", "MutedKnock", 15733, 1444},
  };
  const std::vector<GraphicSoundInfo>& sounds = GraphicSounds();
  ASSERT_EQ(sounds.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const GraphicSoundInfo& s = sounds[i];
    EXPECT_EQ(s.id, rows[i].id);
    EXPECT_EQ(s.label, rows[i].label);
    EXPECT_EQ(s.assetPath, "bundled://sounds/" + std::string(rows[i].name) + "/" + rows[i].name + ".wav");
    EXPECT_EQ(s.frameCount, rows[i].frames) << s.id;
    EXPECT_EQ(s.anchorFrame, rows[i].anchor) << s.id;
    EXPECT_LT(s.anchorFrame, s.frameCount) << s.id;
    EXPECT_EQ(s.sampleRate, 48000);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.licenseId, "LicenseRef-Corlane-Bundled");
    EXPECT_EQ(s.generator, "tools/make_graphic_sounds");
    EXPECT_EQ(s.copyright, sounds[0].copyright);
    EXPECT_EQ(s.sha256.size(), 64u);
    EXPECT_EQ(FindGraphicSound(s.id), &s);
  }
  EXPECT_EQ(FindGraphicSound(""), nullptr);
  EXPECT_EQ(FindGraphicSound("Whoosh-air"), nullptr);
  EXPECT_EQ(GraphicSoundDurationTicks(sounds[0]), 33677LL * 254016000000LL / 48000);
  EXPECT_EQ(GraphicSoundAnchorTicks(sounds[7]), 362LL * 254016000000LL / 48000);
  GraphicSoundInfo silent;
  EXPECT_EQ(GraphicSoundDurationTicks(silent), 0);
}

TEST(GraphicSoundCatalogTest, DefaultTransitionSoundsInRowOrder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "whoosh-air"},           {"dvSplice", "glitch-hit"},
      {"DVSplice", "whoosh-air"},   {"tapeHandoff", "slide-soft"},
      {"phosphorVeil", "whoosh-silk"}, {"archiveGate", "film-burn"},
      {"projectorAdvance", "slide-change"}, {"glassSlide", "slide-change"},
      {"frostedGlass", "glass-chime"}, {"lightBurn", "film-burn"},
      {"meltedCrayon", "light-sweep"}, {"Ray", "light-sweep"},
      {"lensFlare", "light-sweep"},  {"burn", "film-burn"},
      {"snapshotHold", "camera-shutter"}, {"channelFlip", "glitch-hit"},
      {"signalLoss", "glitch-hit"},  {"chapterSmash", "impact-soft"},
      {"bigStamp", "impact-soft"},   {"crossDissolve", "whoosh-air"},
  };
  for (const auto& [type, sound] : cases)
    EXPECT_EQ(DefaultTransitionSound(type), sound) << type;
}

TEST(GraphicFontCatalogTest, RowsAreUsableFontAssets) {
  const std::vector<GraphicFontAsset>& fonts = GraphicFonts();
  ASSERT_EQ(fonts.size(), 45u);
  EXPECT_EQ(&ImportGraphicFonts(), &fonts);
  std::set<std::string> ids;
  for (const GraphicFontAsset& font : fonts) {
    EXPECT_TRUE(ids.insert(font.id).second) << font.id;
    EXPECT_TRUE(font.assetPath.starts_with("bundled://fonts/")) << font.id;
    EXPECT_EQ(font.licenseId, "OFL-1.1");
    EXPECT_FALSE(font.copyright.empty()) << font.id;
    EXPECT_FALSE(font.sourceUrl.empty()) << font.id;
    EXPECT_FALSE(font.supportedScripts.empty()) << font.id;
    EXPECT_EQ(FindGraphicFont(font.id), &font);
  }
  EXPECT_EQ(fonts[0].id, "abril-fatface");
  EXPECT_EQ(fonts[16].family, u"Fraunces 144pt");
  EXPECT_EQ(fonts[33].assetPath, "bundled://fonts/Sixtyfour/Sixtyfour[BLED,SCAN].ttf");
  EXPECT_EQ(fonts[20].supportedScripts, (std::vector<std::string>{"Latn", "Grek", "Cyrl", "Zsym"}));
  EXPECT_EQ(fonts[44].id, "instrument-serif-italic");
  // The later styles share their family's notice and source.
  EXPECT_EQ(fonts[39].copyright, fonts[24].copyright);
  EXPECT_EQ(fonts[42].sourceUrl, fonts[16].sourceUrl);
  EXPECT_EQ(FindGraphicFont("Anton"), nullptr);

  // Every row passes the definition check as a package's font.
  GraphicDefinition def;
  def.id = 1;
  def.presetId = "catalog";
  def.sourceHash = std::string(64, '0');
  def.name = u"Catalogue";
  def.defaultDuration = 1;
  def.fonts = fonts;
  std::string message;
  EXPECT_TRUE(def.Validate(&message)) << message;
}

}  // namespace
}  // namespace rhv::project
