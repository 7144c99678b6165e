#include "platform/hashing/selection_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace crl::platform {
namespace {

using Ancestors = std::vector<std::string>;

TEST(SelectionMapTest, OwnRuleFirstThenTheNearestAncestorsRule) {
  SelectionMap map;
  map.Include("a");
  map.Exclude("a/b");

  EXPECT_EQ(map.StateOf("a", {}), SelectionState::Selected);
  EXPECT_EQ(map.StateOf("a/b", Ancestors{"a"}), SelectionState::Excluded);
  EXPECT_EQ(map.StateOf("a/c", Ancestors{"a"}), SelectionState::InheritedSelected);
  EXPECT_EQ(map.StateOf("a/b/c", Ancestors{"a", "a/b"}), SelectionState::NotSelected);
  EXPECT_EQ(map.StateOf("z", {}), SelectionState::NotSelected);

  map.Include("a/b/c");
  EXPECT_EQ(map.StateOf("a/b/c/d", Ancestors{"a", "a/b", "a/b/c"}),
            SelectionState::InheritedSelected);
}

TEST(SelectionMapTest, RulesAreOverwrittenAndRemoved) {
  SelectionMap map;
  map.Exclude("a");
  map.Include("a");
  EXPECT_EQ(map.StateOf("a", {}), SelectionState::Selected);

  map.Include("p");
  map.Remove("missing");
  EXPECT_EQ(map.StateOf("a", {}), SelectionState::Selected);
  EXPECT_EQ(map.StateOf("p", {}), SelectionState::Selected);

  map.Remove("a");
  EXPECT_EQ(map.StateOf("a", {}), SelectionState::NotSelected);
  EXPECT_EQ(map.StateOf("a", Ancestors{"p"}), SelectionState::InheritedSelected);
}

}  // namespace
}  // namespace crl::platform
