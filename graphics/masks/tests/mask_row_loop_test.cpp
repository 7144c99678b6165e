#include "graphics/masks/mask_row_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace rhv::project {
namespace {

TEST(MaskRowLoopTest, WorkerCountFollowsSizeItemsAndMachine) {
  const struct {
    std::int64_t pixels;
    std::int64_t items;
    std::int32_t threads;
    std::int32_t workers;
  } cases[] = {
      {300 * 400, 400, 8, 1},   // below 131072 pixels
      {400 * 400, 400, 8, 4},   // half of 8 threads
      {400 * 400, 1, 8, 1},     // a single item
      {400 * 400, 3, 64, 3},    // no more workers than items
      {4096 * 4096, 4096, 64, 16},
      {400 * 400, 400, 3, 1},   // 3 / 2 is 1
      {400 * 400, 400, 2, 1},
      {400 * 400, 400, 1, 1},
      {131072, 2, 4, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskWorkerCount(c.pixels, c.items, c.threads), c.workers)
        << c.pixels << " pixels, " << c.items << " items, " << c.threads << " threads";
  }
}

class ForcedThreads : public ::testing::Test {
 protected:
  void SetUp() override { SetMaskHardwareThreadsForTesting(8); }
  void TearDown() override { SetMaskHardwareThreadsForTesting(0); }
};

TEST_F(ForcedThreads, EveryRowRunsExactlyOnce) {
  for (std::int64_t work : {std::int64_t{1000}, std::int64_t{1} << 24}) {
    std::vector<std::atomic<int>> calls(500);
    std::atomic<int> polls{0};
    EXPECT_TRUE(ForRows(
        3, 500, work,
        [&] {
          ++polls;
          return false;
        },
        [&](std::int32_t y) { ++calls[y]; }));
    for (std::int32_t y = 0; y < 500; ++y)
      EXPECT_EQ(calls[y].load(), y < 3 ? 0 : 1) << y;
    EXPECT_GE(polls.load(), 497);
  }
}

TEST_F(ForcedThreads, ACancelStopsTheLoop) {
  // Cancelled before the start: no row runs.
  int rows = 0;
  EXPECT_FALSE(ForRows(0, 100, 1 << 24, [] { return true; }, [&](std::int32_t) { ++rows; }));
  EXPECT_EQ(rows, 0);

  // Cancelled while running on several threads: the loop answers false and stops early.
  std::atomic<int> ran{0};
  std::atomic<int> polls{0};
  EXPECT_FALSE(ForRows(
      0, 100000, std::int64_t{1} << 24, [&] { return ++polls > 50; },
      [&](std::int32_t) { ++ran; }));
  EXPECT_LT(ran.load(), 100000);
}

TEST(MaskRowLoopTest, AnEmptyRangeAsksNothing) {
  bool asked = false;
  bool ran = false;
  EXPECT_TRUE(ForRows(5, 5, 1 << 24, [&] { return asked = true; }, [&](std::int32_t) { ran = true; }));
  EXPECT_FALSE(asked);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(ForRows(0, 3, 10, {}, [](std::int32_t) {}));
}

}  // namespace
}  // namespace rhv::project
