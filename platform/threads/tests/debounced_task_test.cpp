#include "platform/threads/debounced_task.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/test_sync.h"

namespace crl::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_sync::Counter;
using test_sync::Gate;
using test_sync::kDeadline;

// Long enough that a request never falls due by itself during a test.
constexpr std::int64_t kNeverMs = 3'600'000;

// Start times of the callback's runs.
class RunLog {
 public:
  void Record() {
    {
      std::lock_guard lock(mutex_);
      starts_.push_back(Clock::now());
    }
    changed_.notify_all();
  }
  bool WaitFor(std::size_t runs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return starts_.size() >= runs; });
  }
  std::vector<Clock::time_point> Starts() {
    std::lock_guard lock(mutex_);
    return starts_;
  }
  std::size_t Count() { return Starts().size(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Clock::time_point> starts_;
};

TEST(DebouncedTaskTest, BurstOfRequestsGivesOneRunAndFlushRunsItAtOnce) {
  RunLog log;
  std::atomic<bool> finished{false};
  DebouncedTask task(kNeverMs, [&] {
    log.Record();
    finished = true;
  });
  for (int i = 0; i < 10; ++i)
    task.Schedule();
  EXPECT_EQ(log.Count(), 0u);

  task.Flush();
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(log.Count(), 1u);

  task.Flush();  // nothing pending: returns without running
  task.Stop();
  EXPECT_EQ(log.Count(), 1u);
}

TEST(DebouncedTaskTest, EveryRequestRestartsTheDelay) {
  constexpr auto kDelay = 25ms;
  RunLog log;
  DebouncedTask task(kDelay.count(), [&] { log.Record(); });

  // Requests far closer together than the delay, for four delays: none may fall due until the
  // last one has been quiet for the whole delay.
  const Clock::time_point burstStart = Clock::now();
  Clock::time_point lastBefore{};
  Clock::duration widestGap{};
  bool first = true;
  while (Clock::now() - burstStart < 4 * kDelay) {
    const Clock::time_point before = Clock::now();
    task.Schedule();
    const Clock::time_point after = Clock::now();
    // From before one request to after the next: the longest the worker may have seen no newer
    // request than the earlier one.
    if (!first) widestGap = std::max(widestGap, after - lastBefore);
    first = false;
    lastBefore = before;
  }
  if (widestGap >= kDelay) GTEST_SKIP() << "the test thread was descheduled for a whole delay";

  ASSERT_TRUE(log.WaitFor(1));
  task.Stop();
  const std::vector<Clock::time_point> starts = log.Starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_GE(starts[0], lastBefore + kDelay);
}

TEST(DebouncedTaskTest, RequestDuringARunGetsAFullDelayOfItsOwn) {
  constexpr auto kDelay = 20ms;
  RunLog log;
  DebouncedTask* self = nullptr;
  std::optional<Clock::time_point> requestedDuringRun;
  DebouncedTask task(kDelay.count(), [&] {
    log.Record();
    if (!requestedDuringRun) {
      requestedDuringRun = Clock::now();
      self->Schedule();
    }
  });
  self = &task;

  const Clock::time_point requested = Clock::now();
  task.Schedule();
  ASSERT_TRUE(log.WaitFor(2));
  task.Stop();

  const std::vector<Clock::time_point> starts = log.Starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_GE(starts[0], requested + kDelay);
  EXPECT_GE(starts[1], *requestedDuringRun + kDelay);
}

TEST(DebouncedTaskTest, ZeroAndNegativeDelaysRunPromptly) {
  for (std::int64_t delay :
       {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::min()}) {
    RunLog log;
    DebouncedTask task(delay, [&] { log.Record(); });
    task.Schedule();
    EXPECT_TRUE(log.WaitFor(1)) << delay;
  }
}

TEST(DebouncedTaskTest, ZeroDelayRunsOncePerBurstThatArrivesDuringARun) {
  Counter entered;
  Gate release;
  RunLog log;
  DebouncedTask task(0, [&] {
    log.Record();
    entered.Add();
    if (entered.Value() == 1) release.Wait();
  });
  task.Schedule();
  ASSERT_TRUE(entered.WaitFor(1));
  for (int i = 0; i < 10; ++i)
    task.Schedule();
  release.Open();

  ASSERT_TRUE(log.WaitFor(2));
  task.Stop();
  EXPECT_EQ(log.Count(), 2u);
}

TEST(DebouncedTaskTest, FlushWaitsForARunInProgress) {
  Counter entered;
  Gate release;
  std::atomic<bool> finished{false};
  DebouncedTask task(0, [&] {
    entered.Add();
    release.Wait();
    finished = true;
  });
  task.Schedule();
  ASSERT_TRUE(entered.WaitFor(1));

  Counter flushing;
  bool finishedWhenFlushReturned = false;
  std::thread flusher([&] {
    flushing.Add();
    task.Flush();
    finishedWhenFlushReturned = finished.load();
  });
  ASSERT_TRUE(flushing.WaitFor(1));
  release.Open();
  flusher.join();
  EXPECT_TRUE(finishedWhenFlushReturned);
}

TEST(DebouncedTaskTest, StopRunsAPendingRequestOnceAndEndsTheTask) {
  RunLog log;
  {
    DebouncedTask task(kNeverMs, [&] { log.Record(); });
    task.Schedule();
    task.Stop();
    EXPECT_EQ(log.Count(), 1u);

    task.Schedule();  // ignored after Stop
    task.Flush();
    task.Stop();
    EXPECT_EQ(log.Count(), 1u);

    DebouncedTask idle(kNeverMs, [&] { log.Record(); });
    idle.Stop();
    EXPECT_EQ(log.Count(), 1u);

    DebouncedTask destroyedWithRequest(kNeverMs, [&] { log.Record(); });
    destroyedWithRequest.Schedule();
  }
  EXPECT_EQ(log.Count(), 2u);
}

TEST(DebouncedTaskTest, ConcurrentStopsBothReturnAfterTheLastRun) {
  std::atomic<int> runs{0};
  DebouncedTask task(kNeverMs, [&] { ++runs; });
  task.Schedule();
  std::thread other([&] {
    task.Stop();
    EXPECT_EQ(runs.load(), 1);
  });
  task.Stop();
  EXPECT_EQ(runs.load(), 1);
  other.join();
}

TEST(DebouncedTaskTest, HugeDelayStillFlushesAndStops) {
  RunLog log;
  DebouncedTask task(std::numeric_limits<std::int64_t>::max(), [&] { log.Record(); });
  task.Schedule();
  task.Flush();
  EXPECT_EQ(log.Count(), 1u);
  task.Schedule();
  task.Stop();
  EXPECT_EQ(log.Count(), 2u);
}

TEST(DebouncedTaskTest, StopFromTheCallbackReportsADeadlockAndChangesNothing) {
  DebouncedTask* self = nullptr;
  std::optional<std::error_code> stopError;
  RunLog log;
  DebouncedTask task(0, [&] {
    try {
      self->Stop();
    } catch (const std::system_error& error) {
      stopError = error.code();
    }
    log.Record();
  });
  self = &task;
  task.Schedule();
  ASSERT_TRUE(log.WaitFor(1));
  ASSERT_TRUE(stopError.has_value());
  EXPECT_EQ(*stopError, std::errc::resource_deadlock_would_occur);

  task.Schedule();  // still accepted: the failed Stop did not begin stopping
  EXPECT_TRUE(log.WaitFor(2));
}

TEST(DebouncedTaskTest, FlushFromTheCallbackBringsTheRequestForwardWithoutWaiting) {
  DebouncedTask* self = nullptr;
  RunLog log;
  DebouncedTask task(kNeverMs, [&] {
    log.Record();
    if (log.Count() == 1) {
      self->Schedule();
      self->Flush();
    }
  });
  self = &task;
  task.Schedule();
  task.Flush();
  EXPECT_TRUE(log.WaitFor(2));
}

TEST(DebouncedTaskTest, ThrowingCallbackLeavesTheWorkerRunning) {
  RunLog log;
  DebouncedTask task(kNeverMs, [&] {
    log.Record();
    throw std::runtime_error("callback failed");
  });
  task.Schedule();
  task.Flush();
  task.Schedule();
  task.Flush();
  EXPECT_EQ(log.Count(), 2u);
}

// An empty callback is accepted and its runs still finish: Flush, which returns only once no run
// is pending or executing, comes back within the deadline, twice in a row.
TEST(DebouncedTaskTest, EmptyCallbackRunsAsNothing) {
  DebouncedTask task(kNeverMs, {});
  RunLog flushed;
  std::thread caller([&] {
    for (int i = 0; i < 2; ++i) {
      task.Schedule();
      task.Flush();
      flushed.Record();
    }
  });
  EXPECT_TRUE(flushed.WaitFor(2));
  task.Stop();  // runs what is pending and ends the worker, so a stuck Flush cannot hang the test
  caller.join();
}

TEST(DebouncedTaskTest, CallbackRunsBelowNormalPriority) {
  const int ownerNice = test_sync::CallingThreadNice();
  std::optional<int> workerNice;
  DebouncedTask task(kNeverMs, [&] { workerNice = test_sync::CallingThreadNice(); });
  task.Schedule();
  task.Flush();
  ASSERT_TRUE(workerNice.has_value());
  EXPECT_TRUE(test_sync::RunsBelow(*workerNice, ownerNice));
}

}  // namespace
}  // namespace crl::platform
