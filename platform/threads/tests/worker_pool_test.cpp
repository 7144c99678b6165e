#include "platform/threads/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/test_sync.h"

namespace crl::platform {
namespace {

using test_sync::Counter;
using test_sync::Gate;

struct TestJob {
  int id = 0;
  bool waitForGate = false;
  bool reportNothing = false;
  bool throws = false;
};

using Pool = WorkerPool<TestJob, int>;

// Makes pools whose jobs record that they started, may wait for the gate, and report their id.
// Declare it before the pool, so that the pool's workers stop first.
class Harness {
 public:
  std::unique_ptr<Pool> MakePool(Pool::Options options) {
    auto pool =
        std::make_unique<Pool>(options, [this](TestJob job, std::uint64_t) -> std::optional<int> {
          {
            std::lock_guard lock(mutex_);
            started_.push_back(job.id);
          }
          started.Add();
          if (job.waitForGate) gate.Wait();
          if (job.throws) throw std::runtime_error("job failed");
          if (job.reportNothing) return std::nullopt;
          return job.id;
        });
    pool->SetCompletionNotification([this] { notified.Add(); });
    return pool;
  }

  std::vector<int> Started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

  Gate gate;
  Counter started;
  Counter notified;

 private:
  std::mutex mutex_;
  std::vector<int> started_;
};

struct CapacityCase {
  std::uint64_t workerCount;
  std::uint64_t queueCapacity;
  int roomForPending;
};

TEST(WorkerPoolTest, RefusesJobsBeyondTheQueueCapacity) {
  const CapacityCase cases[] = {{0, 0, 1}, {1, 2, 2}};
  for (const CapacityCase& c : cases) {
    SCOPED_TRACE(c.queueCapacity);
    Harness h;
    auto pool = h.MakePool({c.workerCount, c.queueCapacity, false});
    ASSERT_TRUE(pool->Submit({.id = 100, .waitForGate = true}, 0));
    ASSERT_TRUE(h.started.WaitFor(1));
    std::vector<int> accepted = {100};
    for (int id = 1; id <= c.roomForPending; ++id) {
      EXPECT_TRUE(pool->Submit({.id = id}, 0));
      accepted.push_back(id);
    }
    EXPECT_FALSE(pool->Submit({.id = 999}, 0));

    h.gate.Open();
    ASSERT_TRUE(h.notified.WaitFor(static_cast<int>(accepted.size())));
    EXPECT_EQ(pool->Drain(), accepted);
    EXPECT_EQ(h.Started(), accepted);
  }
}

TEST(WorkerPoolTest, ReplacePendingKeepsOnlyTheNewestRequest) {
  Harness h;
  auto pool = h.MakePool({1, 1, true});
  ASSERT_TRUE(pool->Submit({.id = 0, .waitForGate = true}, 0));
  ASSERT_TRUE(h.started.WaitFor(1));
  for (int id : {1, 2, 3})
    EXPECT_TRUE(pool->Submit({.id = id}, 0));

  h.gate.Open();
  ASSERT_TRUE(h.notified.WaitFor(1));
  // Job 0 finished after newer submissions, so its result was dropped; 1 and 2 never ran.
  EXPECT_EQ(pool->Drain(), std::vector<int>{3});
  EXPECT_EQ(h.Started(), (std::vector<int>{0, 3}));
  EXPECT_EQ(h.notified.Value(), 1);
}

TEST(WorkerPoolTest, DiscardBeforeDropsOlderGenerationsWhereverTheyAre) {
  Harness h;
  auto pool = h.MakePool({1, 8, false});
  ASSERT_TRUE(pool->Submit({.id = 1}, 2));
  ASSERT_TRUE(h.notified.WaitFor(1));  // finished, waiting to be drained
  ASSERT_TRUE(pool->Submit({.id = 2, .waitForGate = true}, 4));
  ASSERT_TRUE(h.started.WaitFor(2));        // running
  ASSERT_TRUE(pool->Submit({.id = 3}, 4));  // pending

  pool->DiscardBefore(5);
  EXPECT_FALSE(pool->Submit({.id = 4}, 4));
  pool->DiscardBefore(3);  // the minimum never goes down
  EXPECT_FALSE(pool->Submit({.id = 5}, 4));
  EXPECT_TRUE(pool->Submit({.id = 6}, 5));

  h.gate.Open();
  ASSERT_TRUE(h.notified.WaitFor(2));
  EXPECT_EQ(pool->Drain(), std::vector<int>{6});
  EXPECT_EQ(h.Started(), (std::vector<int>{1, 2, 6}));
}

TEST(WorkerPoolTest, DrainHandsOutEachResultOnceAndSkipsEmptyOrFailedJobs) {
  Harness h;
  auto pool = h.MakePool({1, 8, false});
  EXPECT_TRUE(pool->Drain().empty());
  ASSERT_TRUE(pool->Submit({.id = 1, .reportNothing = true}, 0));
  ASSERT_TRUE(pool->Submit({.id = 2, .throws = true}, 0));
  ASSERT_TRUE(pool->Submit({.id = 3}, 0));
  ASSERT_TRUE(h.notified.WaitFor(1));

  // One worker runs jobs in order, so 1 and 2 were done before 3 reported.
  EXPECT_EQ(pool->Drain(), std::vector<int>{3});
  EXPECT_TRUE(pool->Drain().empty());
  EXPECT_EQ(h.notified.Value(), 1);
  EXPECT_EQ(h.Started(), (std::vector<int>{1, 2, 3}));
}

TEST(WorkerPoolTest, DestructionWaitsForTheRunningJobAndDropsEverythingElse) {
  Harness h;
  auto pool = h.MakePool({1, std::numeric_limits<std::uint64_t>::max(), false});
  Pool* const raw = pool.get();
  ASSERT_TRUE(raw->Submit({.id = 0, .waitForGate = true}, 0));
  ASSERT_TRUE(h.started.WaitFor(1));
  for (int id = 1; id <= 5; ++id)
    ASSERT_TRUE(raw->Submit({.id = id}, 0));

  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    pool.reset();
    destroyed = true;
  });
  // Until the destructor has begun, submissions are still accepted; the running job holds it
  // from finishing.
  const auto deadline = std::chrono::steady_clock::now() + test_sync::kDeadline;
  bool refused = false;
  while (!refused && std::chrono::steady_clock::now() < deadline) {
    refused = !raw->Submit({.id = 99}, 0);
    if (!refused) std::this_thread::yield();
  }
  EXPECT_TRUE(refused);
  EXPECT_FALSE(destroyed.load());

  h.gate.Open();
  destroyer.join();
  EXPECT_TRUE(destroyed.load());
  EXPECT_EQ(h.Started(), std::vector<int>{0});
  EXPECT_EQ(h.notified.Value(), 0);
}

TEST(WorkerPoolTest, SeveralWorkersDeliverEveryResultOnce) {
  constexpr int kJobs = 200;
  Harness h;
  auto pool = h.MakePool({4, kJobs, false});
  std::vector<int> expected;
  for (int id = 0; id < kJobs; ++id) {
    ASSERT_TRUE(pool->Submit({.id = id}, 1));
    expected.push_back(id);
  }

  // Drain while the workers are still storing results, as an owner's frame loop would.
  std::vector<int> results;
  const auto deadline = std::chrono::steady_clock::now() + test_sync::kDeadline;
  while (results.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
    for (int result : pool->Drain())
      results.push_back(result);
    std::this_thread::yield();
  }
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, expected);
}

TEST(WorkerPoolTest, MoveOnlyJobsRunBelowNormalPriority) {
  const int ownerNice = test_sync::CallingThreadNice();
  Counter done;
  using Box = std::unique_ptr<int>;
  WorkerPool<Box, Box> pool({2, 2, false}, [](Box job, std::uint64_t) -> std::optional<Box> {
    *job = test_sync::CallingThreadNice();
    return job;
  });
  pool.SetCompletionNotification([&] { done.Add(); });
  ASSERT_TRUE(pool.Submit(std::make_unique<int>(0), 0));
  ASSERT_TRUE(pool.Submit(std::make_unique<int>(0), 0));
  ASSERT_TRUE(done.WaitFor(2));
  const std::vector<Box> results = pool.Drain();
  ASSERT_EQ(results.size(), 2u);
  for (const Box& workerNice : results) {
    EXPECT_TRUE(test_sync::RunsBelow(*workerNice, ownerNice));
  }
}

}  // namespace
}  // namespace crl::platform
