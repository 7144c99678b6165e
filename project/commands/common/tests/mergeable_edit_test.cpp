#include "project/commands/common/mergeable_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::command_detail {
namespace {

using testing::TimelineProject;
using testing::WithHistory;

// Sets the opacity of a clip; the key tells the written value's slot apart.
std::unique_ptr<ClipValueEdit> SetOpacity(const TimelineProject& p, std::u16string key,
                                          std::int64_t time, double value,
                                          std::uint64_t object = 0) {
  const std::uint64_t clipId = p.clipId;
  return std::make_unique<ClipValueEdit>(
      u"Set Opacity", p.sequenceId, clipId, object, std::move(key), time,
      [clipId, value](Project&, Sequence& sequence) {
        sequence.MutableClip(clipId)->opacity.opacity = Curve(value);
        return EditResult::Applied;
      });
}

class ClipValueEditTest : public ::testing::Test {
 protected:
  ClipValueEditTest() {
    p.history.SetClock([this] { return now; });
  }
  double Opacity() const { return p.FindClip(p.clipId)->opacity.opacity.constant; }

  WithHistory<TimelineProject> p;
  std::uint64_t now = 1000;
};

TEST_F(ClipValueEditTest, ADragOverOneValueUndoesInOneStep) {
  ASSERT_EQ(p.Execute(SetOpacity(p, u"o", 0, 80)), crl::kCommandApplied);
  now += 100;
  ASSERT_EQ(p.Execute(SetOpacity(p, u"o", 0, 60)), crl::kCommandApplied);
  now += 100;
  ASSERT_EQ(p.Execute(SetOpacity(p, u"o", 0, 40)), crl::kCommandApplied);
  EXPECT_EQ(p.HistoryCount(), 1u);
  EXPECT_EQ(p.history.Commands().back()->Label(), u"Set Opacity");
  EXPECT_EQ(Opacity(), 40);
  ASSERT_TRUE(p.Undo());
  EXPECT_EQ(Opacity(), 100);
  ASSERT_TRUE(p.Redo());
  EXPECT_EQ(Opacity(), 40);
}

TEST_F(ClipValueEditTest, AnotherTargetOrALatePushStaysItsOwnStep) {
  struct Case {
    const char* name;
    std::u16string key;
    std::int64_t time;
    std::uint64_t object;
    std::uint64_t delay;
  };
  const Case cases[] = {
      {"another key", u"x", 0, 0, 10},
      {"another time", u"o", 5, 0, 10},
      {"another object", u"o", 0, 7, 10},
      {"after the merge window", u"o", 0, 0, 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithHistory<TimelineProject> fresh;
    std::uint64_t clock = 1000;
    fresh.history.SetClock([&clock] { return clock; });
    ASSERT_EQ(fresh.Execute(SetOpacity(fresh, u"o", 0, 80)), crl::kCommandApplied);
    clock += c.delay;
    ASSERT_EQ(fresh.Execute(SetOpacity(fresh, c.key, c.time, 60, c.object)), crl::kCommandApplied);
    EXPECT_EQ(fresh.HistoryCount(), 2u);
    ASSERT_TRUE(fresh.Undo());
    EXPECT_EQ(fresh.FindClip(fresh.clipId)->opacity.opacity.constant, 80);
  }
}

TEST_F(ClipValueEditTest, ScopesItsChangedRangeToTheClip) {
  const auto edit = SetOpacity(p, u"o", 0, 50);
  ASSERT_TRUE(edit->Apply(p.project));
  const ChangedRanges scope = edit->PlaybackScope();
  ASSERT_EQ(scope.ranges.size(), 1u);
  EXPECT_FALSE(scope.all);
  EXPECT_EQ(scope.ranges[0].start, 0);
  EXPECT_EQ(scope.ranges[0].end, testing::Frames(100));
}

}  // namespace
}  // namespace rhv::project::command_detail
