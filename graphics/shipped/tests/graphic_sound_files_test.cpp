#include "graphics/shipped/graphic_sound_files.h"

#include <gtest/gtest.h>

#include "platform/text/text_conversion.h"

#include "graphics/shipped/shipped_files.h"
#include "project/commands/sounds/graphic_sounds.h"

namespace rhv::project {
namespace {

TEST(GraphicSoundFilesTest, AddressesResolveOnlyUnderTheSoundPrefix) {
  EXPECT_TRUE(ResolveBuiltInSoundPath("bundled://sounds").empty());
  EXPECT_TRUE(ResolveBuiltInSoundPath("bundled://fonts/Anton/Anton-Regular.ttf").empty());
  EXPECT_EQ(ResolveBuiltInSoundPath("bundled://sounds/").filename(), "graphic-sounds");
}

TEST(GraphicSoundFilesTest, ChecksNameTheSoundThenItsOwner) {
  GraphicSoundInfo info = GraphicSounds()[0];
  GraphicSoundCheck check = CheckGraphicSound(u"Lower Third", info);
  EXPECT_TRUE(check.installed) << check.message;
  EXPECT_TRUE(check.message.empty());
  EXPECT_EQ(check.path, ShippedFilePath("graphic-sounds/WhooshAir/WhooshAir.wav"));

  struct Case {
    const char* what;
    std::string assetPath;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a folder", "bundled://sounds/",
       "Air Whoosh, the sound Lower Third plays, is not installed with this application, so the "
       "package will animate without it."},
      {"a missing file", "bundled://sounds/Nothing/Nothing.wav",
       "Air Whoosh, the sound Lower Third plays, is not installed with this application, so the "
       "package will animate without it."},
      {"another source", "file:///tmp/a.wav",
       "The sound whoosh-air of Lower Third names an unknown source: file:///tmp/a.wav."},
  };
  for (const Case& c : cases) {
    info.assetPath = c.assetPath;
    check = CheckGraphicSound(u"Lower Third", info);
    EXPECT_FALSE(check.installed) << c.what;
    EXPECT_TRUE(check.path.empty()) << c.what;
    EXPECT_EQ(check.message, c.message) << c.what;
  }
}

TEST(GraphicSoundFilesTest, InstalledSoundsReachTheCommandsTable) {
  ASSERT_TRUE(RegisterInstalledGraphicSounds());
  const GraphicSound* chime = FindRegisteredGraphicSound("glass-chime");
  ASSERT_NE(chime, nullptr);
  EXPECT_EQ(chime->name, u"Glass Chime");
  EXPECT_EQ(chime->lengthSamples, 28894);
  EXPECT_EQ(chime->alignmentSamples, 2256);
  EXPECT_EQ(chime->path, crl::platform::WidenText(
                             ShippedFilePath("graphic-sounds/GlassChime/GlassChime.wav").string()));
  EXPECT_FALSE(RegisterInstalledGraphicSounds()) << "once only";
}

}  // namespace
}  // namespace rhv::project
