#include <gtest/gtest.h>

#include "project/commands/edits.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

using command_detail::CarryMediaState;
using testing::SmallProject;

TEST(CarryMediaStateTest, ThreeWayRuleTable) {
  struct Case {
    const char* name;
    bool otherOffline;     // the other snapshot
    bool replacedOffline;  // the live state being replaced
    std::u16string otherPath;
    bool expected;
  };
  const Case cases[] = {
      {"live change carried", false, true, u"/footage/a.mov", true},
      {"edit's own change kept", true, false, u"/footage/a.mov", false},
      {"other source: nothing carried", false, true, u"/elsewhere.mov", false},
  };
  for (const Case& c : cases) {
    SmallProject p;
    Project restored = p.project;
    Project other = p.project;
    other.MutableMedia(p.mediaId)->offline = c.otherOffline;
    other.MutableMedia(p.mediaId)->path = c.otherPath;
    Project replaced = p.project;
    replaced.MutableMedia(p.mediaId)->offline = c.replacedOffline;
    CarryMediaState(restored, other, replaced);
    EXPECT_EQ(restored.FindMedia(p.mediaId)->offline, c.expected) << c.name;
    // Nothing carried leaves the restored list shared with its snapshot.
    if (!c.expected) {
      EXPECT_EQ(&restored.media(), &p.project.media()) << c.name;
    }
  }
}

TEST(CarryMediaStateTest, RatiosCompareByValue) {
  struct Case {
    const char* name;
    crl::Rational restored;
    crl::Rational other;
    bool carried;
  };
  const Case cases[] = {
      {"the edit left the aspect alone, written another way", {1, 1}, {2, 2}, true},
      {"the edit changed the aspect", {1, 1}, {4, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallProject p;
    Project restored = p.project;
    restored.MutableMedia(p.mediaId)->pixelAspect = c.restored;
    Project other = p.project;
    other.MutableMedia(p.mediaId)->pixelAspect = c.other;
    Project replaced = p.project;
    replaced.MutableMedia(p.mediaId)->pixelAspect = {16, 15};
    CarryMediaState(restored, other, replaced);
    EXPECT_EQ(restored.FindMedia(p.mediaId)->pixelAspect,
              (c.carried ? crl::Rational{16, 15} : c.restored));
  }
}

}  // namespace
}  // namespace rhv::project
