#include "engine/plans/media_slates.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rhv::engine {
namespace {

TEST(MediaSlatesTest, DisplayNamesTakeTheFirstNameThatExists) {
  struct Case {
    const char* name;
    std::u16string mediaName;
    std::u16string mediaPath;
    bool withMedia;
    std::u16string clipName;
    std::uint64_t sourceId;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {"media name", u"Interview", u"/media/a.mov", true, u"Clip", 7, u"Interview"},
      {"file name of the path", u"", u"/media/take 2.mov", true, u"Clip", 7, u"take 2.mov"},
      {"a backslash is part of the name", u"", u"/media/a\\b.mov", true, u"", 7, u"a\\b.mov"},
      {"bare file name", u"", u"b.mov", true, u"", 7, u"b.mov"},
      {"clip name", u"", u"", false, u"Opening", 7, u"Opening"},
      {"nothing named, source 7", u"", u"", false, u"", 7, u"Media 7"},
      {"no source", u"", u"", false, u"", 0, u"Unnamed media"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rhv::project::Clip clip;
    clip.name = c.clipName;
    clip.sourceId = c.sourceId;
    rhv::project::MediaItem media;
    media.name = c.mediaName;
    media.path = c.mediaPath;
    EXPECT_EQ(SlateDisplayName(clip, c.withMedia ? &media : nullptr), c.expected);
  }
}

TEST(MediaSlatesTest, ASlateNamesTheClipAndTheUnusableMedia) {
  rhv::project::Clip clip;
  clip.id = 3;
  clip.sourceId = 42;
  clip.timelineStart = 100;
  clip.timelineDuration = 50;
  rhv::project::MediaItem media;
  media.id = 42;
  media.path = u"/media/gone.mov";
  const MediaSlate offline = BuildMediaSlate(MediaSlateKind::MediaOffline, 9, clip, 120, &media,
                                             kOfflineHeading, kOfflineHint);
  EXPECT_EQ(offline.sequenceId, 9u);
  EXPECT_EQ(offline.clipId, 3u);
  EXPECT_EQ(offline.mediaId, 42u);
  EXPECT_EQ(offline.clipStart, 100);
  EXPECT_EQ(offline.clipEnd, 150);
  EXPECT_EQ(offline.name, u"gone.mov");
  EXPECT_EQ(offline.path, u"/media/gone.mov");
  EXPECT_EQ(offline.heading, u"MEDIA OFFLINE");
  const MediaSlate missing = BuildMediaSlate(MediaSlateKind::MediaMissing, 9, clip, 120, nullptr,
                                             kMissingHeading, kMissingHint);
  EXPECT_EQ(missing.mediaId, 42u);
  EXPECT_EQ(missing.name, u"Media 42");
  EXPECT_TRUE(missing.path.empty());
}

}  // namespace
}  // namespace rhv::engine
