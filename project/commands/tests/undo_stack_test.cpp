#include "project/commands/undo_stack.h"

#include <gtest/gtest.h>

#include <memory>

#include "project/commands/edits.h"
#include "project/testing/document_checks.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

using command_detail::EditResult;
using command_detail::SequenceEdit;
using testing::ExpectConsistent;
using testing::Frames;
using testing::SmallProject;

std::unique_ptr<crl::Command<Project>> Wrap(std::unique_ptr<crl::Command<Project>> command,
                                            UndoStack& stack) {
  return std::make_unique<UndoStack::TrackedCommand>(std::move(command), stack);
}

// A nudge of one clip that absorbs the next nudge of the same clip, as drag gestures do.
class Nudge : public SequenceEdit {
 public:
  Nudge(std::uint64_t sequenceId, std::uint64_t clipId, std::int64_t to)
      : SequenceEdit(
            u"Nudge", sequenceId,
            [clipId, to](Project&, Sequence& s) {
              s.MutableClip(clipId)->timelineStart = to;
              return EditResult::Applied;
            },
            true),
        clipId_(clipId) {}
  std::uint64_t ScopedClipId() const override { return clipId_; }
  bool MergeWith(const crl::Command<Project>& other) override {
    const auto* nudge = dynamic_cast<const Nudge*>(&other);
    if (nudge == nullptr || nudge->clipId_ != clipId_) return false;
    after_ = nudge->after_;
    scope.Merge(nudge->scope);
    return true;
  }

 private:
  std::uint64_t clipId_;
};

TEST(UndoStackTest, TrackedCommandReportsTheScopeToThePendingRanges) {
  SmallProject p;
  UndoStack stack(200);
  ASSERT_EQ(stack.Push(p.project,
                       Wrap(std::make_unique<Nudge>(p.sequenceId, p.clipId, Frames(10)), stack)),
            crl::kCommandApplied);
  EXPECT_EQ(stack.PendingRanges().ranges,
            (std::vector<ChangedRange>{{p.sequenceId, 0, Frames(110)}}));
  stack.ResetPendingRanges();
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_EQ(stack.PendingRanges().ranges,
            (std::vector<ChangedRange>{{p.sequenceId, 0, Frames(110)}}));
  ExpectConsistent(p.project);
}

TEST(UndoStackTest, CommandsWithoutScopeReportEverything) {
  SmallProject p;
  UndoStack stack(200);
  auto edit = std::make_unique<command_detail::ProjectEdit>(
      u"E",
      [](Project& project) {
        project.AddBin(u"b", 0);
        return EditResult::Applied;
      },
      true);
  ASSERT_EQ(stack.Push(p.project, Wrap(std::move(edit), stack)), crl::kCommandApplied);
  EXPECT_TRUE(stack.PendingRanges().all);
}

TEST(UndoStackTest, CommandsThatDoNotAffectPlaybackReportNothing) {
  SmallProject p;
  UndoStack stack(200);
  auto edit = std::make_unique<command_detail::ProjectEdit>(
      u"E",
      [](Project& project) {
        project.AddBin(u"b", 0);
        return EditResult::Applied;
      },
      false);
  ASSERT_EQ(stack.Push(p.project, Wrap(std::move(edit), stack)), crl::kCommandApplied);
  EXPECT_EQ(stack.PendingRanges(), ChangedRanges());
}

TEST(UndoStackTest, NudgesWithinTheMergeWindowBecomeOneStep) {
  struct Case {
    const char* name;
    std::uint64_t secondAt;
    std::uint64_t expectedCount;
  };
  const Case cases[] = {{"at 400 ms", 1400, 1}, {"at 401 ms", 1401, 2}};
  for (const Case& c : cases) {
    SmallProject p;
    UndoStack stack(200);
    std::uint64_t now = 1000;
    stack.SetClock([&now] { return now; });
    ASSERT_EQ(stack.Push(p.project,
                         Wrap(std::make_unique<Nudge>(p.sequenceId, p.clipId, Frames(10)), stack)),
              crl::kCommandApplied);
    now = c.secondAt;
    ASSERT_EQ(stack.Push(p.project,
                         Wrap(std::make_unique<Nudge>(p.sequenceId, p.clipId, Frames(20)), stack)),
              crl::kCommandApplied);
    EXPECT_EQ(stack.Count(), c.expectedCount) << c.name;
    EXPECT_EQ(p.FindClip(p.clipId)->timelineStart, Frames(20)) << c.name;
    ASSERT_TRUE(stack.MoveTo(p.project, 0));
    EXPECT_EQ(p.FindClip(p.clipId)->timelineStart, 0) << c.name;
    ASSERT_TRUE(stack.MoveTo(p.project, stack.Count()));
    EXPECT_EQ(p.FindClip(p.clipId)->timelineStart, Frames(20)) << c.name;
    const auto* tracked = dynamic_cast<const UndoStack::TrackedCommand*>(stack.Commands()[0].get());
    ASSERT_NE(tracked, nullptr);
    EXPECT_FALSE(tracked->Accumulated().ranges.empty()) << c.name;
    ExpectConsistent(p.project);
  }
}

TEST(UndoStackTest, SavedPositionFollowsTheProjectsModifiedFlag) {
  SmallProject p;
  UndoStack stack(200);
  stack.MarkSaved(p.project);
  ASSERT_EQ(stack.Push(p.project,
                       Wrap(std::make_unique<Nudge>(p.sequenceId, p.clipId, Frames(10)), stack)),
            crl::kCommandApplied);
  EXPECT_TRUE(p.project->modified);
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_FALSE(p.project->modified);
  ASSERT_TRUE(stack.Redo(p.project));
  EXPECT_TRUE(p.project->modified);
}

TEST(UndoStackTest, TrackedMemoryCostIncludesTheInnerCommand) {
  SmallProject p;
  UndoStack stack(200);
  auto inner = std::make_unique<Nudge>(p.sequenceId, p.clipId, Frames(10));
  const std::uint64_t innerCost = inner->MemoryCost();
  UndoStack::TrackedCommand tracked(std::move(inner), stack);
  EXPECT_GT(tracked.MemoryCost(), innerCost);
  EXPECT_EQ(tracked.Label(), u"Nudge");
}

}  // namespace
}  // namespace rhv::project
