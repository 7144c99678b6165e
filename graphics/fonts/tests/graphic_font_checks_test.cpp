#include "graphics/fonts/graphic_font_checks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "graphics/catalogs/graphic_font_catalog.h"
#include "graphics/shipped/shipped_files.h"
#include "platform/identity/app_identity.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::project {
namespace {

using crl::platform::testing::TempFolder;

std::string DataDirVariable() {
  std::string name = crl::platform::NarrowText(crl::ui::CurrentAppIdentity().appName);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "_DATA_DIR";
}

// The carried files of this binary are written into one temporary data folder.
const TempFolder& DataRoot() {
  static const TempFolder root("rhv-fonts");
  return root;
}
const crl::platform::testing::ScopedEnvironment kDataFolder(DataDirVariable(),
                                                            (DataRoot().path() / "data").string());

GraphicDefinition Package() {
  GraphicDefinition def;
  def.name = u"Lower Third";
  return def;
}

GraphicFontAsset Anton() {
  return *FindGraphicFont("anton");
}

TEST(GraphicFontChecksTest, AvailabilityBySource) {
  struct Case {
    const char* what;
    std::string assetPath;
    std::u16string family;
    bool available, builtIn;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"carried and loaded", "bundled://fonts/Anton/Anton-Regular.ttf", u"Anton", true, true, ""},
      {"carried, family in capitals", "bundled://fonts/Anton/Anton-Regular.ttf", u"ANTON", true,
       true, ""},
      {"carried, another family", "bundled://fonts/Anton/Anton-Regular.ttf", u"Anton Pro", false,
       true,
       "Anton Pro, the face Lower Third is designed in, cannot be used: the installed file calls "
       "itself Anton."},
      {"carried, no file", "bundled://fonts/Anton/Nothing.ttf", u"Anton", false, true,
       "Anton, the face Lower Third is designed in, cannot be used: its file is missing from " +
           ResolveBuiltInFontPath("bundled://fonts/Anton/Nothing.ttf").parent_path().string() +
           "."},
      {"compiled in", "embedded://fonts/U", u"Urbanist", true, false, ""},
      {"compiled in, missing", "embedded://fonts/x", u"No Such Family", false, false,
       "No Such Family, the face Lower Third is designed in, is not compiled into this build, so "
       "the package cannot be drawn."},
      {"misspelt prefix", "bundled://font/Anton.ttf", u"Anton", false, false,
       "The font asset anton of Lower Third names an unknown source: bundled://font/Anton.ttf."},
      {"too short", "bundled://fonts", u"Anton", false, false,
       "The font asset anton of Lower Third names an unknown source: bundled://fonts."},
  };
  for (const Case& c : cases) {
    GraphicFontAsset asset = Anton();
    asset.assetPath = c.assetPath;
    asset.family = c.family;
    const GraphicFontAvailability result = CheckGraphicFontAsset(Package(), asset);
    EXPECT_EQ(result.available, c.available) << c.what << ": " << result.message;
    EXPECT_EQ(result.builtIn, c.builtIn) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
  }
}

TEST(GraphicFontChecksTest, GlyphCoverageOfCarriedAndEngineFonts) {
  struct Case {
    const char* what;
    GraphicFontAsset asset;
    std::u16string text;
    std::string error;
  };
  GraphicFontAsset urbanist = Anton();
  urbanist.assetPath = "embedded://fonts/Urbanist";
  urbanist.family = u"Urbanist";
  GraphicFontAsset nowhere = urbanist;
  nowhere.family = u"No Such Family";
  const std::vector<Case> cases = {
      {"Latin in Anton", Anton(), u"Breaking\tNews\r\n", ""},
      {"a Han character in Anton", Anton(), u"News \u4e2d",
       "Anton, the face Lower Third is designed in, has no glyph for U+4E2D. Change the text or "
       "choose another package."},
      {"an emoji in Anton", Anton(), u"\U0001F600",
       "Anton, the face Lower Third is designed in, has no glyph for U+1F600. Change the text or "
       "choose another package."},
      {"U+0000 in Abril Fatface, which lacks it", *FindGraphicFont("abril-fatface"),
       std::u16string(1, u'\0'),
       "Abril Fatface, the face Lower Third is designed in, could not be resolved."},
      {"a compiled-in font through the engine", urbanist, u"Hello", ""},
      {"a family the engine does not know", nowhere, u"Hello",
       "No Such Family, the face Lower Third is designed in, could not be resolved."},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CheckGraphicFontCoverage(Package(), c.asset, c.text, &error), c.error.empty())
        << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(GraphicFontChecksTest, DeclaredScriptsCoverText) {
  GraphicFontAsset cyrillic = Anton();
  cyrillic.supportedScripts = {"Cyrl"};
  std::string error;
  EXPECT_TRUE(cyrillic.DeclaresCoverage(u"2024 \u2014 $5 \u20ac!?", &error));
  EXPECT_TRUE(cyrillic.DeclaresCoverage(u"\u041f\u0440\u0438\u0432\u0435\u0442", &error));
  struct Case {
    std::u16string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {u"A", "The locked Graphic font does not declare coverage for U+0041."},
      {u"\U0001F600", "The locked Graphic font does not declare coverage for U+1F600."},
      {u"\xd800x", "The locked Graphic font does not declare coverage for U+D800."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(cyrillic.DeclaresCoverage(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_TRUE(ScriptContains("Latn", 0x1E00));
  EXPECT_FALSE(ScriptContains("Latn", 0x400));
  EXPECT_TRUE(ScriptContains("Hani", 0x4E2D)) << "an unknown tag covers everything";
  EXPECT_TRUE(ScriptContains("Lat", 0x400)) << "so does a tag that is not four bytes";
}

TEST(GraphicFontChecksTest, ChangedShippedFontIsWrittenAgainOnFirstRead) {
  // A copy in the shipped folder whose bytes differ from the catalogue's, left by a build whose
  // font changed: the first inspection restores the carried bytes.
  const GraphicFontAsset& bungee = *FindGraphicFont("bungee");
  const std::filesystem::path path = ResolveBuiltInFontPath(bungee.assetPath);
  ASSERT_TRUE(IsInShippedFolder(path)) << path;
  crl::platform::testing::WriteText(path, "an older build's bytes");
  const std::lock_guard lock(GraphicFontCheckLock());
  const GraphicFontFileInfo& info = InspectBuiltInFontFile(bungee);
  EXPECT_TRUE(info.error.empty()) << info.error;
  EXPECT_EQ(info.family, u"Bungee");
  EXPECT_EQ(std::filesystem::file_size(path),
            ShippedResourceBytes("graphic-fonts/Bungee/Bungee-Regular.ttf").size());
}

}  // namespace
}  // namespace rhv::project
