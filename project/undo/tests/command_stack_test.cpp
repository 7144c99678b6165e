#include "project/undo/command_stack.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/undo/tests/test_history.h"

namespace crl::undo_test {
namespace {

using ::testing::ElementsAre;
using Positions = std::vector<std::uint64_t>;

TEST_F(HistoryTest, PushOutcomesAndWhatAFailedApplyLeavesAlone) {
  struct Case {
    const char* name;
    Script script;
    std::int32_t outcome;
  };
  const Case cases[] = {
      {"applied", {}, kCommandApplied},
      {"nothing to change", {.failApply = true, .noChange = true}, kCommandNoChange},
      {"refused", {.failApply = true}, kCommandRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = Doc{};
    Reset(0, 0);
    destroyed.clear();
    PushApart({1});
    stack->MarkSaved();
    doc.modified = false;
    const int writes = modifiedWrites;

    now += 10'000;
    EXPECT_EQ(Push(2, c.script), c.outcome);
    const bool applied = c.outcome == kCommandApplied;
    EXPECT_EQ(stack->Count(), applied ? 2u : 1u);
    EXPECT_EQ(stack->Position(), stack->Count());
    EXPECT_EQ(doc.values, applied ? std::vector<int>({1, 2}) : std::vector<int>({1}));
    EXPECT_EQ(doc.modified, applied);
    EXPECT_EQ(modifiedWrites, writes + (applied ? 1 : 0));
    EXPECT_EQ(destroyed.size(), applied ? 0u : 1u);
  }
  EXPECT_EQ(stack->Push(doc, nullptr), kCommandRefused);
}

TEST_F(HistoryTest, UndoAndRedoStepThroughStatesAndKeepTheModifiedFlag) {
  PushApart({1, 2});
  stack->MarkSaved();
  now += 10'000;
  ASSERT_EQ(Push(3, {.affectsPlayback = true}), kCommandApplied);
  EXPECT_TRUE(stack->LastAffectsPlayback());
  EXPECT_TRUE(doc.modified);

  ASSERT_TRUE(stack->Undo(doc));
  EXPECT_THAT(doc.values, ElementsAre(1, 2));
  EXPECT_FALSE(doc.modified);
  EXPECT_TRUE(stack->LastAffectsPlayback());
  ASSERT_TRUE(stack->Undo(doc));
  ASSERT_TRUE(stack->Undo(doc));
  EXPECT_TRUE(doc.values.empty());
  EXPECT_TRUE(doc.modified);
  EXPECT_FALSE(stack->LastAffectsPlayback());
  EXPECT_FALSE(stack->Undo(doc));

  ASSERT_TRUE(stack->Redo(doc));
  ASSERT_TRUE(stack->Redo(doc));
  EXPECT_FALSE(doc.modified);
  ASSERT_TRUE(stack->Redo(doc));
  EXPECT_THAT(doc.values, ElementsAre(1, 2, 3));
  EXPECT_FALSE(stack->Redo(doc));
  EXPECT_EQ(stack->Position(), 3u);
}

TEST_F(HistoryTest, FailedUndoOrRedoLeavesPositionAndDocument) {
  PushApart({1, 2});
  At(1).Behaviour().failRevert = true;
  EXPECT_FALSE(stack->Undo(doc));
  EXPECT_EQ(stack->Position(), 2u);
  EXPECT_THAT(doc.values, ElementsAre(1, 2));

  At(1).Behaviour().failRevert = false;
  ASSERT_TRUE(stack->Undo(doc));
  At(1).Behaviour().failApply = true;
  EXPECT_FALSE(stack->Redo(doc));
  EXPECT_EQ(stack->Position(), 1u);
  EXPECT_THAT(doc.values, ElementsAre(1));
}

TEST_F(HistoryTest, MergeWindowIsMeasuredBetweenConsecutivePushes) {
  struct Case {
    const char* name;
    std::int64_t delay;  // clock movement before the second push
    bool mergeable;
    bool merges;
  };
  const Case cases[] = {
      {"same instant", 0, true, true},        {"400 ms apart", 400, true, true},
      {"401 ms apart", 401, true, false},     {"stamped earlier", -1, true, false},
      {"command declines", 10, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = Doc{};
    Reset(0, 0);
    ASSERT_EQ(Push(1, {.mergeable = c.mergeable}), kCommandApplied);
    const std::uint64_t first = now;
    EXPECT_EQ(At(0).Timestamp(), first);
    now = static_cast<std::uint64_t>(static_cast<std::int64_t>(now) + c.delay);
    ASSERT_EQ(Push(2), kCommandApplied);

    EXPECT_EQ(stack->LastMerged(), c.merges);
    EXPECT_EQ(stack->Count(), c.merges ? 1u : 2u);
    EXPECT_EQ(stack->Position(), stack->Count());
    EXPECT_EQ(At(0).Timestamp(), c.merges ? now : first);
    EXPECT_THAT(doc.values, ElementsAre(1, 2));
    ASSERT_TRUE(stack->MoveTo(doc, 0));
    EXPECT_TRUE(doc.values.empty());
  }
}

TEST_F(HistoryTest, GestureThatPushesWithinTheWindowKeepsMerging) {
  ASSERT_EQ(Push(1, {.mergeable = true}), kCommandApplied);
  for (int id = 2; id <= 6; ++id) {
    now += 300;
    ASSERT_EQ(Push(id), kCommandApplied);
    EXPECT_TRUE(stack->LastMerged());
  }
  EXPECT_EQ(stack->Count(), 1u);
  EXPECT_EQ(At(0).Timestamp(), now);
  EXPECT_THAT(At(0).Ids(), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(HistoryTest, WithoutAClockEveryCommandIsStampedZero) {
  stack->SetClock(nullptr);
  ASSERT_EQ(Push(1), kCommandApplied);
  EXPECT_EQ(At(0).Timestamp(), 0u);

  // The installed clock counts milliseconds of a monotonic clock.
  Stack steady(0, 0, nullptr, nullptr);
  const std::uint64_t before = SteadyClockMilliseconds();
  ASSERT_EQ(steady.Push(doc, Make(2)), kCommandApplied);
  EXPECT_GE(steady.Commands()[0]->Timestamp(), before);
  EXPECT_LE(steady.Commands()[0]->Timestamp(), SteadyClockMilliseconds());
}

TEST_F(HistoryTest, MergeIntoTheSavedEntryLeavesNoUnmodifiedState) {
  PushApart({1});
  ASSERT_EQ(Push(2, {.mergeable = true}), kCommandApplied);
  stack->MarkSaved();
  now += 100;
  ASSERT_EQ(Push(3), kCommandApplied);
  ASSERT_TRUE(stack->LastMerged());
  EXPECT_FALSE(stack->SavedValid());
  EXPECT_EQ(UnmodifiedPositions(), Positions{});
}

TEST_F(HistoryTest, PushAfterUndoDestroysTheRedoTail) {
  struct Case {
    const char* name;
    std::uint64_t savedAt;
    Positions unmodified;
  };
  const Case cases[] = {
      {"saved state in the tail", 3, {}},
      {"saved state where the push starts", 1, {1}},
      {"saved state before it", 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = Doc{};
    Reset(0, 0);
    PushApart({1, 2, 3});
    ASSERT_TRUE(stack->MoveTo(doc, c.savedAt));
    stack->MarkSaved();
    ASSERT_TRUE(stack->MoveTo(doc, 1));
    destroyed.clear();
    // The second push brings the position back to where the lost saved state was.
    PushApart({4, 5});

    EXPECT_THAT(destroyed, ElementsAre(2, 3));
    EXPECT_EQ(stack->Count(), 3u);
    EXPECT_THAT(doc.values, ElementsAre(1, 4, 5));
    EXPECT_EQ(UnmodifiedPositions(), c.unmodified);
  }
}

TEST_F(HistoryTest, CountLimitDropsTheOldestCommand) {
  struct Case {
    std::uint64_t savedAt;
    bool valid;
    std::uint64_t mappedTo;
  };
  const Case cases[] = {{0, false, 0}, {1, true, 0}, {2, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedAt);
    doc = Doc{};
    Reset(200, 0);
    destroyed.clear();
    for (int id = 1; id <= 201; ++id) {
      if (static_cast<std::uint64_t>(id - 1) == c.savedAt) stack->MarkSaved();
      now += 1'000;
      ASSERT_EQ(Push(id), kCommandApplied);
    }
    EXPECT_EQ(stack->LastTrimmed(), 1u);
    EXPECT_EQ(stack->Count(), 200u);
    EXPECT_EQ(stack->Position(), 200u);
    EXPECT_THAT(destroyed, ElementsAre(1));
    EXPECT_EQ(stack->SavedValid(), c.valid);
    if (c.valid) {
      EXPECT_EQ(stack->SavedPosition(), c.mappedTo);
      ASSERT_TRUE(stack->MoveTo(doc, c.mappedTo));
      EXPECT_FALSE(doc.modified);
    }
    ASSERT_TRUE(stack->MoveTo(doc, 0));
    EXPECT_THAT(doc.values, ElementsAre(1));
  }
}

TEST_F(HistoryTest, MemoryBudgetDropsOldestUntilWithinBudget) {
  Reset(0, 100);
  PushApart({1});
  now += 10'000;
  ASSERT_EQ(Push(2, {.cost = 40}), kCommandApplied);
  now += 10'000;
  ASSERT_EQ(Push(3, {.cost = 40}), kCommandApplied);
  EXPECT_EQ(stack->MemoryTotal(), 81u);
  EXPECT_EQ(stack->LastTrimmed(), 0u);

  now += 10'000;
  ASSERT_EQ(Push(4, {.cost = 50}), kCommandApplied);
  EXPECT_EQ(stack->LastTrimmed(), 2u);
  EXPECT_THAT(destroyed, ElementsAre(1, 2));
  EXPECT_EQ(stack->MemoryTotal(), 90u);
  EXPECT_EQ(stack->Count(), 2u);

  // A cost of 0 counts as 1.
  now += 10'000;
  ASSERT_EQ(Push(5, {.cost = 0}), kCommandApplied);
  EXPECT_EQ(stack->MemoryTotal(), 91u);
}

TEST_F(HistoryTest, CommandOverTheBudgetIsTakenBackAndRefused) {
  struct Case {
    const char* name;
    bool revertFails;
    bool wasModified;
  };
  const Case cases[] = {
      {"reverted, unmodified document", false, false},
      {"reverted, modified document", false, true},
      {"cannot be reverted", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = Doc{};
    Reset(0, 100);
    PushApart({1});
    stack->MarkSaved();
    doc.modified = c.wasModified;

    now += 10'000;
    EXPECT_EQ(Push(2, {.failRevert = c.revertFails, .affectsPlayback = true, .cost = 101}),
              kCommandRefused);
    EXPECT_FALSE(stack->LastAffectsPlayback());
    if (c.revertFails) {
      // The change stays in the document with no way back: it must read as modified.
      EXPECT_EQ(stack->Count(), 0u);
      EXPECT_FALSE(stack->SavedValid());
      EXPECT_TRUE(doc.modified);
    } else {
      EXPECT_EQ(stack->Count(), 1u);
      EXPECT_THAT(doc.values, ElementsAre(1));
      EXPECT_EQ(doc.modified, c.wasModified);
      EXPECT_TRUE(stack->SavedValid());
    }
  }
}

TEST_F(HistoryTest, MoveToStepsBothWaysAndStopsAtAFailedStep) {
  PushApart({1});
  now += 10'000;
  ASSERT_EQ(Push(2, {.affectsPlayback = true}), kCommandApplied);
  PushApart({3});

  EXPECT_FALSE(stack->MoveTo(doc, 4));
  EXPECT_EQ(stack->Position(), 3u);
  EXPECT_THAT(doc.values, ElementsAre(1, 2, 3));

  ASSERT_TRUE(stack->MoveTo(doc, 0));
  EXPECT_TRUE(stack->LastAffectsPlayback());
  EXPECT_TRUE(doc.values.empty());
  ASSERT_TRUE(stack->MoveTo(doc, 1));
  EXPECT_FALSE(stack->LastAffectsPlayback());

  At(2).Behaviour().failApply = true;
  EXPECT_FALSE(stack->MoveTo(doc, 3));
  EXPECT_EQ(stack->Position(), 2u);
  EXPECT_THAT(doc.values, ElementsAre(1, 2));
  EXPECT_TRUE(stack->LastAffectsPlayback());

  At(0).Behaviour().failRevert = true;
  EXPECT_FALSE(stack->MoveTo(doc, 0));
  EXPECT_EQ(stack->Position(), 1u);
  EXPECT_THAT(doc.values, ElementsAre(1));
}

TEST_F(HistoryTest, DiscardFromDropsTheCommandsFromAnIndexOn) {
  struct Case {
    const char* name;
    std::uint64_t savedAt;
    Positions unmodified;
  };
  const Case cases[] = {
      {"saved state discarded", 3, {}},
      {"saved state at the index", 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = Doc{};
    Reset(0, 0);
    PushApart({1, 2, 3});
    ASSERT_TRUE(stack->MoveTo(doc, c.savedAt));
    stack->MarkSaved();
    ASSERT_TRUE(stack->MoveTo(doc, 3));
    destroyed.clear();

    EXPECT_FALSE(stack->DiscardFrom(doc, 3));
    ASSERT_TRUE(stack->DiscardFrom(doc, 1));
    EXPECT_THAT(destroyed, ElementsAre(2, 3));
    EXPECT_EQ(stack->Count(), 1u);
    EXPECT_EQ(stack->Position(), 1u);
    EXPECT_EQ(stack->MemoryTotal(), 1u);
    EXPECT_THAT(doc.values, ElementsAre(1));
    EXPECT_EQ(UnmodifiedPositions(), c.unmodified);
  }

  // When the document cannot reach the index, nothing is discarded.
  PushApart({4});
  At(1).Behaviour().failRevert = true;
  EXPECT_FALSE(stack->DiscardFrom(doc, 0));
  EXPECT_EQ(stack->Count(), 2u);
}

TEST_F(HistoryTest, ClearEmptiesTheHistoryAndForgetsTheSavedState) {
  PushApart({1, 2});
  stack->MarkSaved();
  stack->BeginGroup(u"Group");
  stack->Clear();
  EXPECT_EQ(stack->Count(), 0u);
  EXPECT_EQ(stack->Position(), 0u);
  EXPECT_EQ(stack->MemoryTotal(), 0u);
  EXPECT_EQ(stack->GroupDepth(), 0);
  EXPECT_TRUE(stack->GroupLabel().empty());
  EXPECT_FALSE(stack->SavedValid());
  EXPECT_THAT(destroyed, ElementsAre(1, 2));
  EXPECT_THAT(doc.values, ElementsAre(1, 2));
  EXPECT_TRUE(doc.modified);

  stack->MarkSaved();
  EXPECT_TRUE(stack->SavedValid());
  PushApart({3});
  ASSERT_TRUE(stack->Undo(doc));
  EXPECT_FALSE(doc.modified);
}

// Only done steps may be trimmed: the redo steps after an undone one need it to reach their
// starting state.
TEST_F(HistoryTest, TrimNeverDropsUndoneCommands) {
  Reset(2, 0);
  stack->BeginGroup(u"Group");
  PushApart({1, 2, 3, 4});
  ASSERT_TRUE(stack->MoveTo(doc, 1));

  EXPECT_EQ(stack->Trim(), 1u);
  EXPECT_EQ(stack->Count(), 3u);
  EXPECT_EQ(stack->Position(), 0u);
  EXPECT_EQ(stack->Trim(), 0u);

  ASSERT_TRUE(stack->MoveTo(doc, 3));
  EXPECT_THAT(doc.values, ElementsAre(1, 2, 3, 4));
}

TEST_F(HistoryTest, MemoryTotalSaturates) {
  const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  PushApart({1});
  now += 10'000;
  ASSERT_EQ(Push(2, {.cost = largest}), kCommandApplied);
  now += 10'000;
  ASSERT_EQ(Push(3, {.cost = largest}), kCommandApplied);
  EXPECT_EQ(stack->MemoryTotal(), largest);
}

}  // namespace
}  // namespace crl::undo_test
