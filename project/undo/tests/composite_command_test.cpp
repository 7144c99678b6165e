#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/undo/command_stack.h"
#include "project/undo/tests/test_history.h"

namespace crl::undo_test {
namespace {

using ::testing::ElementsAre;
using Composite = Stack::CompositeCommand;

Stack::CommandList Steps(std::vector<Script> scripts) {
  Stack::CommandList list;
  int id = 1;
  for (const Script& script : scripts) {
    list.push_back(std::make_unique<StepCommand>(id++, script, nullptr));
  }
  return list;
}

TEST(CompositeCommandTest, ApplyThatFailsTakesBackTheEarlierChildrenNewestFirst) {
  Composite composite(u"Group", Steps({{}, {}, {.failApply = true}, {}}));
  Doc doc;
  EXPECT_FALSE(composite.Apply(doc));
  EXPECT_THAT(doc.journal, ElementsAre("+1", "+2", "x+3", "-2", "-1"));
  EXPECT_TRUE(doc.values.empty());
}

TEST(CompositeCommandTest, RevertRunsBackwardsAndStopsAtTheFirstFailure) {
  Composite composite(u"Group", Steps({{}, {.failRevert = true}, {}}));
  Doc doc;
  ASSERT_TRUE(composite.Apply(doc));
  EXPECT_THAT(doc.values, ElementsAre(1, 2, 3));
  doc.journal.clear();
  EXPECT_FALSE(composite.Revert(doc));
  EXPECT_THAT(doc.journal, ElementsAre("-3", "x-2"));
  EXPECT_THAT(doc.values, ElementsAre(1, 2));
}

TEST(CompositeCommandTest, AnswersForItsChildren) {
  Doc doc;
  Composite empty(u"Nothing", {});
  EXPECT_TRUE(empty.Apply(doc));
  EXPECT_TRUE(empty.Revert(doc));
  EXPECT_FALSE(empty.AffectsPlayback());

  Stack::CommandList children = Steps({{}, {.affectsPlayback = true}});
  children.insert(children.begin() + 1, nullptr);
  Composite composite(u"Group", std::move(children));
  EXPECT_EQ(composite.Children().size(), 2u);
  EXPECT_TRUE(composite.AffectsPlayback());
  EXPECT_FALSE(composite.NoChange());
  EXPECT_FALSE(composite.MergeWith(empty));
  ASSERT_TRUE(composite.Apply(doc));
  EXPECT_THAT(doc.values, ElementsAre(1, 2));
}

TEST(CompositeCommandTest, MemoryCostCountsItselfItsLabelAndItsChildren) {
  const std::u16string label = u"Move Clips";
  Composite composite(label, Steps({{.cost = 0}, {.cost = 100}}));
  EXPECT_EQ(composite.MemoryCost(), sizeof(Composite) + 2 * composite.Label().capacity() + 1 + 100);

  const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  Composite huge(label, Steps({{.cost = largest}, {.cost = 5}}));
  EXPECT_EQ(huge.MemoryCost(), largest);
}

}  // namespace
}  // namespace crl::undo_test
