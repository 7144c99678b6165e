#include "gpu/transitions/transition_slots.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rhv::gfx {
namespace {

using Key = TransitionSlotCache::Key;
constexpr std::uint64_t kMiB = 1ull << 20;

Key KeyOf(std::string id, std::int32_t width = 64) {
  return Key{std::move(id), width, 36, 0};
}

TEST(TransitionSlotsTest, FourKeysFillTheSlotsAndAFifthEvictsTheOldest) {
  TransitionSlotCache cache;
  for (int i = 0; i < 4; ++i) {
    const auto claim = cache.ClaimFrameSlot(KeyOf("package" + std::to_string(i)), kMiB);
    EXPECT_EQ(claim.index, static_cast<std::size_t>(i));
    EXPECT_TRUE(claim.evicted.empty());
    cache.Retire();
  }
  const auto fifth = cache.ClaimFrameSlot(KeyOf("package4"), kMiB);
  EXPECT_EQ(fifth.index, 0u);
  EXPECT_EQ(fifth.evicted, (std::vector<std::size_t>{0}));
  const auto again = cache.ClaimFrameSlot(KeyOf("package4"), 2 * kMiB);
  EXPECT_EQ(again.index, 0u);
  EXPECT_TRUE(again.evicted.empty());
  EXPECT_EQ(cache.Entries()[0].bytes, 2 * kMiB);
}

TEST(TransitionSlotsTest, EqualStampsEvictTheLowerIndex) {
  TransitionSlotCache cache;
  for (int i = 0; i < 4; ++i)
    cache.ClaimFrameSlot(KeyOf("p" + std::to_string(i)), kMiB);
  EXPECT_EQ(cache.ClaimFrameSlot(KeyOf("q"), kMiB).index, 0u);
}

TEST(TransitionSlotsTest, TheBudgetEvictsOldEntriesUntilTheNewOneFits) {
  TransitionSlotCache cache;
  cache.ClaimFrameSlot(KeyOf("a"), 100 * kMiB);
  cache.Retire();
  cache.ClaimFrameSlot(KeyOf("b"), 100 * kMiB);
  cache.Retire();
  const auto claim = cache.ClaimFrameSlot(KeyOf("c"), 100 * kMiB);
  EXPECT_EQ(claim.index, 2u);
  EXPECT_EQ(claim.evicted, (std::vector<std::size_t>{0}));
  const auto huge = cache.ClaimFrameSlot(KeyOf("d"), 300 * kMiB);
  EXPECT_EQ(huge.evicted, (std::vector<std::size_t>{1, 2})) << "the claim still succeeds alone";
  EXPECT_EQ(cache.Entries()[huge.index].bytes, 300 * kMiB);
}

TEST(TransitionSlotsTest, ANewSizeIsANewKey) {
  TransitionSlotCache cache;
  cache.ClaimFrameSlot(KeyOf("a", 64), kMiB);
  const auto wider = cache.ClaimFrameSlot(KeyOf("a", 128), kMiB);
  EXPECT_EQ(wider.index, 1u);
  EXPECT_NE(cache.Entries()[0].stamp, 0u) << "the old size stays";
}

TEST(TransitionSlotsTest, SlotsIdleForThirtyCyclesAreRetired) {
  TransitionSlotCache cache;
  for (int i = 0; i < 9; ++i)
    cache.Retire();  // the counter reaches 10
  ASSERT_EQ(cache.Cycle(), 10u);
  cache.ClaimFrameSlot(KeyOf("a"), kMiB);
  while (cache.Cycle() < 39)
    EXPECT_TRUE(cache.Retire().empty());
  EXPECT_TRUE(cache.Retire().empty()) << "at 40 the entry is 30 cycles old";
  EXPECT_EQ(cache.Retire(), (std::vector<std::size_t>{0})) << "at 41 it is retired";
  EXPECT_EQ(cache.Entries()[0].stamp, 0u);
  cache.ClearSlotEntry(9);  // ignored
}

}  // namespace
}  // namespace rhv::gfx
