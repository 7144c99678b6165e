#include "media/analyses/balance/auto_balance_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace rhv::media {
namespace {

// An analysis the test releases by hand, to hold a request in flight.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  bool open = false;

  void WaitForStart(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started >= count; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

app::AutoBalanceRequest Request(std::uint64_t clip) {
  app::AutoBalanceRequest request;
  request.key = 7;
  request.sequenceId = 3;
  request.clipId = clip;
  request.label = u"Clip " + std::u16string(1, static_cast<char16_t>(u'0' + clip));
  return request;
}

bool WaitIdle(const app::AutoBalanceQueue& queue) {
  for (int i = 0; i < 2000 && queue.IsBusy(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !queue.IsBusy();
}

TEST(AutoBalanceQueueTest, BatchesCancelAndRefuseWhileBusy) {
  Gate gate;
  app::AutoBalanceQueue queue(
      [&gate](const app::AutoBalanceRequest& request, const std::atomic<bool>& cancel) {
        std::unique_lock lock(gate.mutex);
        ++gate.started;
        gate.changed.notify_all();
        gate.changed.wait(lock, [&] { return gate.open; });
        AutoBalanceAnalysis analysis;
        analysis.ok = !cancel.load();
        analysis.exposure = static_cast<float>(request.clipId);
        return analysis;
      });
  EXPECT_FALSE(queue.Enqueue({}));
  ASSERT_TRUE(queue.Enqueue({Request(1), Request(2), Request(3)}));
  gate.WaitForStart(1);
  EXPECT_TRUE(queue.IsBusy());
  EXPECT_EQ(queue.CurrentLabel(), u"Clip 1");
  EXPECT_EQ(queue.TotalCount(), 3);
  EXPECT_FALSE(queue.Enqueue({Request(4)}));

  queue.Cancel();
  // The pending requests are canceled results at once; the running one is still counted out.
  std::vector<app::AutoBalanceResult> early = queue.TakeCompleted();
  ASSERT_EQ(early.size(), 2U);
  EXPECT_EQ(early[0].clipId, 2U);
  EXPECT_EQ(early[1].clipId, 3U);
  for (const app::AutoBalanceResult& r : early) {
    EXPECT_TRUE(r.canceled);
    EXPECT_EQ(r.message, "Auto Balance was canceled.");
    EXPECT_EQ(r.key, 7U);
  }
  EXPECT_EQ(queue.CompletedCount(), 2);
  gate.Open();
  ASSERT_TRUE(WaitIdle(queue));
  EXPECT_EQ(queue.CompletedCount(), 3);
  const std::vector<app::AutoBalanceResult> last = queue.TakeCompleted();
  ASSERT_EQ(last.size(), 1U);
  EXPECT_TRUE(last[0].canceled);
  EXPECT_EQ(last[0].message, "Auto Balance was canceled.");
  EXPECT_EQ(queue.CurrentLabel(), u"");

  // A new batch clears the cancel and runs to the end in order.
  ASSERT_TRUE(queue.Enqueue({Request(4), Request(5)}));
  ASSERT_TRUE(WaitIdle(queue));
  const std::vector<app::AutoBalanceResult> done = queue.TakeCompleted();
  ASSERT_EQ(done.size(), 2U);
  EXPECT_EQ(done[0].exposure, 4.0F);
  EXPECT_EQ(done[1].exposure, 5.0F);
  EXPECT_TRUE(done[0].ok);
  EXPECT_FALSE(done[0].canceled);
  EXPECT_EQ(queue.CompletedCount(), 2);
  EXPECT_EQ(queue.TotalCount(), 2);
}

TEST(AutoBalanceQueueTest, DestroyingMidBatchStopsTheAnalysis) {
  std::atomic<int> runs{0};
  {
    app::AutoBalanceQueue queue(
        [&runs](const app::AutoBalanceRequest&, const std::atomic<bool>& cancel) {
          ++runs;
          while (!cancel.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          AutoBalanceAnalysis analysis;
          analysis.canceled = true;
          return analysis;
        });
    ASSERT_TRUE(queue.Enqueue({Request(1), Request(2)}));
    while (runs.load() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(runs.load(), 1);
}

TEST(AutoBalanceQueueTest, AThrowingAnalysisFailsOnlyItsRequest) {
  app::AutoBalanceQueue queue(
      [](const app::AutoBalanceRequest& request, const std::atomic<bool>&) -> AutoBalanceAnalysis {
        if (request.clipId == 1) throw std::runtime_error("broken");
        AutoBalanceAnalysis analysis;
        analysis.ok = true;
        return analysis;
      });
  ASSERT_TRUE(queue.Enqueue({Request(1), Request(2)}));
  ASSERT_TRUE(WaitIdle(queue));
  const std::vector<app::AutoBalanceResult> results = queue.TakeCompleted();
  ASSERT_EQ(results.size(), 2U);
  EXPECT_FALSE(results[0].ok);
  EXPECT_EQ(results[0].message, "The frame could not be balanced.");
  EXPECT_TRUE(results[1].ok);
}

}  // namespace
}  // namespace rhv::media
