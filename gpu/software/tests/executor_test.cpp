#include "gpu/software/executor.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/test_sync.h"

namespace crl::gpu::soft {
namespace {

using crl::platform::test_sync::kDeadline;
using namespace std::chrono_literals;

TEST(ExecutorTest, TasksRunInSubmissionOrderAndCountUp) {
  Executor executor("order test");
  std::mutex mutex;
  std::vector<int> order;
  std::uint64_t last = 0;
  for (int i = 0; i < 50; ++i) {
    last = executor.Submit([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
  }
  EXPECT_EQ(last, 50u);
  ASSERT_TRUE(executor.WaitFor(last, kDeadline));
  std::lock_guard lock(mutex);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(ExecutorTest, AStalledExecutorKeepsItsWorkPendingUntilResumed) {
  Executor executor("stall test");
  executor.Stall();
  std::atomic<bool> ran{false};
  const std::uint64_t sequence = executor.Submit([&] { ran = true; });
  EXPECT_FALSE(executor.WaitFor(sequence, 1ms));
  EXPECT_EQ(executor.Completed(), 0u);
  EXPECT_FALSE(ran.load());
  executor.Resume();
  ASSERT_TRUE(executor.WaitFor(sequence, kDeadline));
  EXPECT_TRUE(ran.load());
}

TEST(ExecutorTest, DestructionRunsWhatIsQueuedEvenWhenStalled) {
  std::atomic<int> runs{0};
  {
    Executor executor("drain test");
    executor.Stall();
    for (int i = 0; i < 5; ++i)
      executor.Submit([&] { runs.fetch_add(1); });
  }
  EXPECT_EQ(runs.load(), 5);
}

TEST(ExecutorTest, ATaskKnowsItsExecutor) {
  Executor executor("identity test");
  std::atomic<std::uint64_t> seen{0};
  executor.WaitFor(executor.Submit([&] { seen = CurrentExecutorId(); }), kDeadline);
  EXPECT_EQ(seen.load(), executor.Id());
  EXPECT_EQ(CurrentExecutorId(), 0u);
}

TEST(FenceTest, WaitsEndAtTheValueOrAtTheTimeout) {
  Fence fence;
  EXPECT_FALSE(fence.WaitFor(1, 1ms));
  std::thread signaller([&] { fence.Signal(3); });
  EXPECT_TRUE(fence.WaitFor(2, kDeadline));
  signaller.join();
  fence.Signal(1);  // values never fall
  EXPECT_EQ(fence.CompletedValue(), 3u);
}

TEST(FenceTest, EventsAreSetWhenTheirValueIsReached) {
  Fence fence;
  auto early = std::make_shared<Event>();
  auto late = std::make_shared<Event>();
  fence.SetEventOnCompletion(1, early);
  fence.SetEventOnCompletion(5, late);
  fence.Signal(2);
  EXPECT_TRUE(early->Wait(kDeadline));
  EXPECT_FALSE(late->Wait(1ms));
  fence.Signal(5);
  EXPECT_TRUE(late->Wait(kDeadline));
  auto already = std::make_shared<Event>();
  fence.SetEventOnCompletion(4, already);
  EXPECT_TRUE(already->Wait(0ms));
  EXPECT_FALSE(already->Wait(0ms)) << "auto-reset";
}

TEST(FenceTest, AnExecutorSignalsInOrderWithItsWork) {
  Executor executor("fence test");
  Fence fence;
  executor.Stall();
  std::atomic<bool> workDone{false};
  executor.Submit([&] { workDone = true; });
  executor.Submit([&] { fence.Signal(1); });
  EXPECT_FALSE(fence.WaitFor(1, 1ms));
  executor.Resume();
  ASSERT_TRUE(fence.WaitFor(1, kDeadline));
  EXPECT_TRUE(workDone.load());
}

}  // namespace
}  // namespace crl::gpu::soft
