#include "project/commands/sounds/graphic_sound_media.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/rational.h"
#include "project/commands/sounds/graphic_sounds.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project::commands {
namespace {


// One second at 48 kHz whose alignment point is half a second in.
GraphicSound Whoosh() {
  return {"whoosh", u"Whoosh", u"/sounds/whoosh.wav", 48000, 2, 48000, 24000};
}

TEST(GraphicSoundsTest, IdsAreUniqueAndAListIsRegisteredWhole) {
  EXPECT_TRUE(RegisterGraphicSounds({{"test_a", u"A", u"/a.wav", 48000, 1, 10, 0}}));
  ASSERT_NE(FindRegisteredGraphicSound("test_a"), nullptr);
  EXPECT_EQ(FindRegisteredGraphicSound("test_a")->name, u"A");
  EXPECT_FALSE(RegisterGraphicSounds({{"test_b", u"B", u"/b.wav", 48000, 1, 10, 0},
                                      {"test_b", u"B", u"/b.wav", 48000, 1, 10, 0}}));
  EXPECT_EQ(FindRegisteredGraphicSound("test_b"), nullptr) << "a refused list adds none of its sounds";
  EXPECT_FALSE(RegisterGraphicSounds({{"test_a", u"A2", u"/a2.wav", 48000, 1, 10, 0}}));
  EXPECT_EQ(FindRegisteredGraphicSound("test_a")->name, u"A");
  EXPECT_FALSE(RegisterGraphicSounds({{"", u"None", u"/n.wav", 48000, 1, 10, 0}}));
  EXPECT_EQ(FindRegisteredGraphicSound(""), nullptr);
}

TEST(GraphicSoundsTest, OneMediaItemPerSoundAndNoneThatCannotPlayIt) {
  testing::SmallProject d;
  const std::uint64_t first = EnsureGraphicSoundMedia(d.project, Whoosh());
  ASSERT_NE(first, 0u);
  const MediaItem& item = *d.project.FindMedia(first);
  EXPECT_EQ(item.duration, crl::kTicksPerSecond);
  EXPECT_EQ(item.sampleRate, 48000);
  EXPECT_EQ(item.bundledSoundId, "whoosh");
  EXPECT_EQ(EnsureGraphicSoundMedia(d.project, Whoosh()), first) << "the item at its path serves";

  GraphicSound atPicture = Whoosh();
  atPicture.path = u"/footage/a.mov";  // the fixture's file, which has no sound
  EXPECT_EQ(EnsureGraphicSoundMedia(d.project, atPicture), 0u);
  GraphicSound noRate = Whoosh();
  noRate.path = u"/sounds/other.wav";
  noRate.sampleRate = 0;
  EXPECT_EQ(EnsureGraphicSoundMedia(d.project, noRate), 0u);
}

TEST(GraphicSoundsTest, ClipsLineTheirAlignmentPointUpWithTheAnchor) {
  struct Case {
    const char* name;
    std::int64_t anchor;
    std::int64_t alignmentSamples;
    bool made;
    std::int64_t start, sourceIn, length;
  };
  const Case kCases[] = {
      {"well after 0", 3 * crl::kTicksPerSecond, 24000, true, 3 * crl::kTicksPerSecond - crl::kTicksPerSecond / 2, 0, crl::kTicksPerSecond},
      {"closer to 0 than the alignment point", crl::kTicksPerSecond / 4, 24000, true, 0, crl::kTicksPerSecond / 4,
       3 * crl::kTicksPerSecond / 4},
      {"nothing left after the cut", 0, 48000, false, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::SmallProject d;
    GraphicSound sound = Whoosh();
    sound.alignmentSamples = c.alignmentSamples;
    Clip clip;
    ASSERT_EQ(MakeGraphicSoundClip(d.project, sound, c.anchor, clip), c.made);
    if (!c.made) continue;
    EXPECT_EQ(clip.kind, ClipKind::Audio);
    EXPECT_EQ(clip.name, u"Whoosh");
    EXPECT_EQ(clip.timelineStart, c.start);
    EXPECT_EQ(clip.sourceIn, c.sourceIn);
    EXPECT_EQ(clip.timelineDuration, c.length);
  }
}

}  // namespace
}  // namespace rhv::project::commands
