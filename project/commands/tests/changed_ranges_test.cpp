#include "project/commands/changed_ranges.h"
#include "platform/testing/int64_range.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace rhv::project {
namespace {

ChangedRanges Of(std::vector<ChangedRange> ranges, bool all = false) {
  ChangedRanges value;
  value.all = all;
  value.ranges = std::move(ranges);
  return value;
}

TEST(ChangedRangesTest, MergeTable) {
  using crl::platform::testing::kMin;
  using crl::platform::testing::kMax;
  struct Case {
    const char* name;
    ChangedRanges into;
    ChangedRanges other;
    ChangedRanges expected;
  };
  const Case cases[] = {
      {"all absorbs everything", Of({}, true), Of({{1, 0, 10}}), Of({}, true)},
      {"other all makes all", Of({{1, 0, 10}}), Of({}, true), Of({}, true)},
      {"disjoint appended", Of({{1, 0, 10}}), Of({{1, 20, 30}}), Of({{1, 0, 10}, {1, 20, 30}})},
      {"touching joined", Of({{1, 0, 10}}), Of({{1, 10, 30}}), Of({{1, 0, 30}})},
      {"overlap joined", Of({{1, 5, 15}}), Of({{1, 0, 10}}), Of({{1, 0, 15}})},
      {"other sequence kept apart", Of({{1, 0, 10}}), Of({{2, 0, 10}}),
       Of({{1, 0, 10}, {2, 0, 10}})},
      {"bridge absorbs two", Of({{1, 0, 10}, {1, 20, 30}}), Of({{1, 10, 20}}), Of({{1, 0, 30}})},
      {"whole sequence at the tick limits", Of({{1, 5, 6}}), Of({{1, kMin, kMax}}),
       Of({{1, kMin, kMax}})},
      {"empty into empty", Of({}), Of({}), Of({})},
  };
  for (const Case& c : cases) {
    ChangedRanges value = c.into;
    value.Merge(c.other);
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

TEST(ChangedRangesTest, MoreThanSixtyFourEntriesBecomeAll) {
  ChangedRanges many;
  for (std::int64_t i = 0; i < 65; ++i)
    many.ranges.push_back({1, i * 10, i * 10 + 1});
  ChangedRanges value;
  value.Merge(many);
  EXPECT_TRUE(value.all);
  EXPECT_TRUE(value.ranges.empty());
}

TEST(ChangedRangesTest, TheSixtyFifthAppendBecomesAll) {
  ChangedRanges value;
  for (std::int64_t i = 0; i < 64; ++i)
    value.ranges.push_back({1, i * 10, i * 10 + 1});
  ChangedRanges joining = Of({{1, 0, 5}});
  value.Merge(joining);
  EXPECT_FALSE(value.all);
  EXPECT_EQ(value.ranges.size(), 64u);
  value.Merge(Of({{2, 0, 5}}));
  EXPECT_TRUE(value.all);
  EXPECT_TRUE(value.ranges.empty());
}

}  // namespace
}  // namespace rhv::project
