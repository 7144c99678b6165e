#include <algorithm>
#include <cstdint>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/undo/command_stack.h"
#include "project/undo/tests/test_history.h"

namespace crl::undo_test {
namespace {

using ::testing::ElementsAre;
using Positions = std::vector<std::uint64_t>;

const Stack::CompositeCommand* AsComposite(const Command<Doc>& command) {
  return dynamic_cast<const Stack::CompositeCommand*>(&command);
}

TEST_F(HistoryTest, GroupFoldsItsPushesIntoOneCompositeWithoutMergingOrTrimming) {
  Reset(2, 0);
  PushApart({1});
  stack->BeginGroup(u"Move Clips");
  for (int id = 2; id <= 4; ++id) {
    ASSERT_EQ(Push(id, {.mergeable = true}), kCommandApplied);
    EXPECT_FALSE(stack->LastMerged());
    EXPECT_EQ(stack->LastTrimmed(), 0u);
  }
  EXPECT_EQ(stack->Count(), 4u);
  EXPECT_EQ(stack->MemoryTotal(), 4u);

  now += 5;
  stack->EndGroup();
  EXPECT_EQ(stack->GroupDepth(), 0);
  EXPECT_TRUE(stack->GroupLabel().empty());
  ASSERT_EQ(stack->Count(), 2u);
  EXPECT_EQ(stack->Position(), 2u);
  const auto* composite = AsComposite(*stack->Commands()[1]);
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->Label(), u"Move Clips");
  EXPECT_EQ(composite->Children().size(), 3u);
  EXPECT_EQ(composite->Timestamp(), now);
  EXPECT_EQ(stack->MemoryTotal(), 1 + composite->MemoryCost());

  ASSERT_TRUE(stack->Undo(doc));
  EXPECT_THAT(doc.values, ElementsAre(1));
  ASSERT_TRUE(stack->Redo(doc));
  EXPECT_THAT(doc.values, ElementsAre(1, 2, 3, 4));
}

TEST_F(HistoryTest, ClosingTheGroupTrimsToTheCountLimit) {
  Reset(2, 0);
  PushApart({1, 2});
  stack->BeginGroup(u"Group");
  PushApart({3, 4});
  stack->EndGroup();
  EXPECT_EQ(stack->Count(), 2u);
  EXPECT_EQ(stack->Position(), 2u);
  EXPECT_THAT(destroyed, ElementsAre(1));
  ASSERT_TRUE(stack->MoveTo(doc, 0));
  EXPECT_THAT(doc.values, ElementsAre(1));
}

TEST_F(HistoryTest, GroupOfOneCommandKeepsThatCommand) {
  PushApart({1});
  stack->BeginGroup(u"Group");
  ASSERT_EQ(Push(2), kCommandApplied);
  const Command<Doc>* pushed = stack->Commands()[1].get();
  const std::uint64_t stamp = pushed->Timestamp();
  now += 1'000;
  stack->EndGroup();
  ASSERT_EQ(stack->Count(), 2u);
  EXPECT_EQ(stack->Commands()[1].get(), pushed);
  EXPECT_EQ(pushed->Timestamp(), stamp);
}

TEST_F(HistoryTest, NestedGroupsFoldOnceUnderTheOutermostLabel) {
  PushApart({1});
  stack->BeginGroup(u"Outer");
  PushApart({2});
  stack->BeginGroup(u"Inner");
  PushApart({3});
  stack->EndGroup();
  EXPECT_EQ(stack->GroupDepth(), 1);
  EXPECT_EQ(stack->Count(), 3u);
  EXPECT_EQ(stack->GroupLabel(), u"Outer");
  EXPECT_EQ(stack->GroupStart(), 1u);

  stack->EndGroup();
  ASSERT_EQ(stack->Count(), 2u);
  EXPECT_EQ(stack->Commands()[1]->Label(), u"Outer");
}

TEST_F(HistoryTest, GroupWithoutPushesOrWithoutBeginChangesNothing) {
  PushApart({1, 2});
  stack->EndGroup();
  EXPECT_EQ(stack->GroupDepth(), 0);

  stack->BeginGroup(u"Group");
  ASSERT_TRUE(stack->Undo(doc));
  stack->EndGroup();
  EXPECT_TRUE(stack->GroupLabel().empty());
  EXPECT_EQ(stack->Count(), 2u);
  EXPECT_EQ(stack->Position(), 1u);
  EXPECT_TRUE(destroyed.empty());
}

TEST_F(HistoryTest, DiscardFromIsRefusedWhileAGroupIsOpen) {
  PushApart({1, 2});
  stack->BeginGroup(u"Group");
  EXPECT_FALSE(stack->DiscardFrom(doc, 0));
  EXPECT_EQ(stack->Count(), 2u);
  EXPECT_THAT(doc.values, ElementsAre(1, 2));
  stack->EndGroup();
  EXPECT_TRUE(stack->DiscardFrom(doc, 0));
}

// History 1 | group 2 3 4 (| redo tail). Folding the group must carry the saved state along, or
// drop it when the file holds only part of the group.
TEST_F(HistoryTest, FoldingAGroupMapsOrDropsTheSavedPosition) {
  struct Case {
    const char* name;
    std::uint64_t savedAt;
    bool undoLastBeforeClosing;
    Positions unmodified;
  };
  const Case cases[] = {
      {"before the group", 0, false, {0}},
      {"at the group start", 1, false, {1}},
      {"after the group's first step", 2, false, {}},
      {"after its second step", 3, false, {}},
      {"at the group end", 4, false, {2}},
      {"at the end of a group whose last step was undone", 3, true, {2}},
      {"in the redo tail cut by closing", 4, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = Doc{};
    Reset(0, 0);
    PushApart({1});
    ASSERT_TRUE(stack->MoveTo(doc, std::min<std::uint64_t>(c.savedAt, 1)));
    if (c.savedAt <= 1) stack->MarkSaved();
    ASSERT_TRUE(stack->MoveTo(doc, 1));
    stack->BeginGroup(u"Group");
    for (int id = 2; id <= 4; ++id) {
      PushApart({id});
      if (static_cast<std::uint64_t>(id) == c.savedAt) stack->MarkSaved();
    }
    if (c.undoLastBeforeClosing) {
      ASSERT_TRUE(stack->Undo(doc));
    }
    const bool modifiedBefore = doc.modified;

    stack->EndGroup();
    EXPECT_EQ(stack->Count(), 2u);
    EXPECT_EQ(stack->Position(), 2u);
    EXPECT_EQ(doc.modified, modifiedBefore);
    EXPECT_EQ(UnmodifiedPositions(), c.unmodified);
  }
}

// Trimming while a group is open keeps the group's start on its own first command.
TEST_F(HistoryTest, TrimInsideAGroupKeepsTheGroupTogether) {
  Reset(3, 0);
  PushApart({1});
  stack->BeginGroup(u"Group");
  PushApart({2, 3, 4});
  EXPECT_EQ(stack->Trim(), 1u);
  EXPECT_EQ(stack->GroupStart(), 0u);

  stack->EndGroup();
  ASSERT_EQ(stack->Count(), 1u);
  const auto* composite = AsComposite(*stack->Commands()[0]);
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->Children().size(), 3u);
  ASSERT_TRUE(stack->Undo(doc));
  EXPECT_THAT(doc.values, ElementsAre(1));
}

}  // namespace
}  // namespace crl::undo_test
