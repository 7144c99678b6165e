#include "ui/text_editing/text_edit_history.h"

#include <gtest/gtest.h>

#include <string>

namespace crl::ui {
namespace {

TextEditSnapshot Snap(std::u16string text) {
  const size_t n = text.size();
  return {std::move(text), n, n};
}

// Each row: edits as (mergeable, time); how many undo steps result.
TEST(TextEditHistoryTest, GroupsMergeableEditsWithinTheWindow) {
  struct Case {
    const char* name;
    std::vector<std::pair<bool, int64_t>> edits;
    size_t steps;
  };
  const Case cases[] = {
      {"burst under 700 ms", {{true, 1000}, {true, 1100}, {true, 1200}}, 1},
      {"pause of 700 ms", {{true, 1000}, {true, 1700}}, 2},
      {"pause just under", {{true, 1000}, {true, 1699}}, 1},
      {"window slides with each key", {{true, 1000}, {true, 1600}, {true, 2200}}, 1},
      {"non-mergeable always starts", {{true, 1000}, {false, 1001}, {true, 1002}}, 2},
  };
  for (const Case& c : cases) {
    TextEditHistory h;
    for (const auto& [mergeable, time] : c.edits) h.Record(Snap(u"x"), mergeable, time);
    EXPECT_EQ(h.UndoCount(), c.steps) << c.name;
  }
}

TEST(TextEditHistoryTest, BreakGroupEndsABurstAndUndoRedoRestore) {
  TextEditHistory h;
  h.Record(Snap(u""), true, 1000);
  h.BreakGroup();
  h.Record(Snap(u"a"), true, 1001);
  EXPECT_EQ(h.UndoCount(), 2u);
  TextEditSnapshot current = Snap(u"ab");
  ASSERT_TRUE(h.Undo(current));
  EXPECT_EQ(current.text, u"a");
  ASSERT_TRUE(h.Undo(current));
  EXPECT_EQ(current.text, u"");
  EXPECT_FALSE(h.Undo(current));
  ASSERT_TRUE(h.Redo(current));
  ASSERT_TRUE(h.Redo(current));
  EXPECT_EQ(current.text, u"ab");
  EXPECT_FALSE(h.Redo(current));
  // A new edit after an undo drops what could be redone.
  ASSERT_TRUE(h.Undo(current));
  h.Record(current, false, 5000);
  EXPECT_FALSE(h.CanRedo());
}

TEST(TextEditHistoryTest, KeepsTheNewestTwoHundredSteps) {
  TextEditHistory h;
  for (int i = 0; i < 201; ++i) h.Record(Snap(std::u16string(1, u'a' + i % 26)), false, 1000 + i);
  EXPECT_EQ(h.UndoCount(), 200u);
  TextEditSnapshot current = Snap(u"end");
  int undone = 0;
  while (h.Undo(current)) ++undone;
  EXPECT_EQ(undone, 200);
  // The oldest step (the first letter) is gone; the second is the oldest left.
  EXPECT_EQ(current.text, u"b");
}

TEST(TextEditHistoryTest, ByteBudgetDropsOldSnapshotsButKeepsTheNewest) {
  TextEditHistory h;
  const std::u16string big(6u << 20, u'x');  // 12 MiB of UTF-16
  h.Record(Snap(big), false, 1000);
  h.Record(Snap(big), false, 2000);
  EXPECT_EQ(h.UndoCount(), 1u);
  EXPECT_LE(h.UndoBytes(), TextEditHistory::kByteBudget);
  const std::u16string huge(10u << 20, u'y');  // 20 MiB: over the budget alone
  h.Record(Snap(huge), false, 3000);
  EXPECT_EQ(h.UndoCount(), 1u);
  for (int i = 0; i < 50; ++i) h.Record(Snap(u"small"), false, 4000 + i);
  EXPECT_LE(h.UndoBytes(), TextEditHistory::kByteBudget);
  EXPECT_EQ(h.UndoCount(), 50u);
}

TEST(TextEditHistoryTest, UndoClampsCaretAndAnchor) {
  TextEditHistory h;
  h.Record({u"ab", 9, 7}, false, 1000);
  TextEditSnapshot current{u"abc", 3, 3};
  ASSERT_TRUE(h.Undo(current));
  EXPECT_EQ(current.caret, 2u);
  EXPECT_EQ(current.anchor, 2u);
  EXPECT_EQ(h.LastEditTime(), 0);
}

}  // namespace
}  // namespace crl::ui
