#include "engine/queue/cache_eviction.h"

#include <vector>

#include <gtest/gtest.h>

namespace rhv::engine {
namespace {

TEST(CacheEvictionTest, EvictsTheAgedThenTheLeastRecentlyUsedOverBudget) {
  struct Case {
    const char* name;
    std::vector<CacheEntryUse> entries;
    std::uint64_t budget;
    std::vector<std::uint64_t> evicted;
  };
  const std::vector<Case> cases = {
      {"nothing old, within budget", {{1, 200, 10}, {2, 150, 10}}, 100, {}},
      {"older than 120 frames", {{1, 79, 10}, {2, 80, 10}, {3, 200, 10}}, 100, {1}},
      {"over budget: oldest first, ties by key",
       {{5, 150, 40}, {4, 150, 40}, {3, 190, 40}, {2, 200, 40}},
       100,
       {4, 5}},
      {"this frame's entries stay even over budget", {{1, 200, 80}, {2, 200, 80}}, 100, {}},
      {"aged entries do not count against the budget",
       {{1, 10, 1000}, {2, 190, 60}, {3, 195, 60}},
       100,
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseEvictions(c.entries, 200, c.budget, 120), c.evicted);
  }
}

}  // namespace
}  // namespace rhv::engine
