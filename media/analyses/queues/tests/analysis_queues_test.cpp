#include "media/analyses/queues/analysis_queues.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

using crl::platform::test_sync::Gate;
using crl::platform::test_sync::kDeadline;

project::MediaItem SceneItem(std::uint64_t identity) {
  project::MediaItem item;
  item.path = u"/media/shot" + std::u16string(1, static_cast<char16_t>(u'0' + identity)) + u".mp4";
  item.identityHigh = identity;
  item.videoStreams = 1;
  item.duration = 1000;
  item.frameRate = {25, 1};
  return item;
}

void AwaitQueueCancel(const std::atomic<bool>& cancel) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!cancel.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

template <typename Queue>
auto WaitCompleted(Queue& queue, std::size_t count) {
  decltype(queue.TakeCompleted()) all;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (auto& r : queue.TakeCompleted()) all.push_back(std::move(r));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return all;
}

template <typename Queue>
bool WaitIdleQueue(const Queue& queue) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (queue.CurrentMediaId() != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(SceneColorKeyTest, EqualFactsAndRatiosByValue) {
  const project::MediaItem item = SceneItem(1);
  EXPECT_TRUE(MakeSceneColorKey(item, 5) == MakeSceneColorKey(item, 5));
  EXPECT_FALSE(MakeSceneColorKey(item, 5) == MakeSceneColorKey(item, 6));
  project::MediaItem halved = item;
  halved.frameRate = {50, 2};
  EXPECT_TRUE(MakeSceneColorKey(item, 5) == MakeSceneColorKey(halved, 5));
  project::MediaItem stamped = item;
  stamped.sourceWriteStamp = 9;
  EXPECT_FALSE(MakeSceneColorKey(item, 5) == MakeSceneColorKey(stamped, 5));
  project::MediaItem optimized = item;
  optimized.optimizedState = project::OptimizedMediaState::Ready;
  optimized.optimizedPath = u"/proxies/x.mkv";
  EXPECT_FALSE(MakeSceneColorKey(item, 5) == MakeSceneColorKey(optimized, 5));
  project::MediaItem unrelated = item;
  unrelated.name = u"renamed";  // not a fact of the picture
  EXPECT_TRUE(MakeSceneColorKey(item, 5) == MakeSceneColorKey(unrelated, 5));
}

TEST(SceneColorQueueTest, RemembersRequestsAndSupersedesChangedOnes) {
  Gate started;
  std::atomic<int> runs{0};
  SceneColorQueue queue([&](const project::MediaItem& item, const std::atomic<bool>& cancel,
                            std::string* error) -> std::optional<project::MediaSceneColors> {
    ++runs;
    if (item.sourceWriteStamp == 0) {
      started.Open();
      AwaitQueueCancel(cancel);
      *error = "Scene color analysis was canceled.";
      return std::nullopt;
    }
    project::MediaSceneColors colors;
    colors.sampleInterval = item.sourceWriteStamp;
    return colors;
  });
  project::MediaItem item = SceneItem(1);
  ASSERT_TRUE(queue.Request(1, item, 7));
  EXPECT_FALSE(queue.Request(1, item, 7));
  ASSERT_TRUE(started.Wait());
  EXPECT_FALSE(queue.Request(1, item, 7));  // still refused while it runs
  item.sourceWriteStamp = 42;                 // the file changed on disk
  ASSERT_TRUE(queue.Request(1, item, 7));
  const auto results = WaitCompleted(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].ownerToken, 7u);
  EXPECT_EQ(results[0].mediaId, 1u);
  ASSERT_TRUE(results[0].output.has_value());
  EXPECT_EQ(results[0].output->sampleInterval, 42);
  EXPECT_EQ(results[0].error, "");
  EXPECT_EQ(runs.load(), 2);
  EXPECT_TRUE(queue.TakeCompleted().empty());
  // A finished request is remembered too.
  EXPECT_FALSE(queue.Request(1, item, 7));
}

TEST(SceneColorQueueTest, RefusalsLimitsAndExceptions) {
  Gate started;
  Gate release;
  SceneColorQueue queue([&](const project::MediaItem& item, const std::atomic<bool>&,
                            std::string*) -> std::optional<project::MediaSceneColors> {
    if (item.identityHigh == 1) {
      started.Open();
      release.Wait();
    }
    if (item.identityHigh == 2) throw std::runtime_error("The decoder fell over.");
    return project::MediaSceneColors{};
  });
  project::MediaItem still = SceneItem(9);
  still.stillImage = true;
  project::MediaItem audio = SceneItem(9);
  audio.videoStreams = 0;
  EXPECT_FALSE(queue.Request(0, SceneItem(9), 1));
  EXPECT_FALSE(queue.Request(9, still, 1));
  EXPECT_FALSE(queue.Request(9, audio, 1));
  ASSERT_TRUE(queue.Request(1, SceneItem(1), 1));
  ASSERT_TRUE(started.Wait());
  // Media 1 runs; fill the pending list with 16 more.
  for (std::uint64_t id = 2; id < 18; ++id) ASSERT_TRUE(queue.Request(id, SceneItem(2), 1)) << id;
  EXPECT_FALSE(queue.Request(18, SceneItem(3), 1));
  // A changed request of a pending id replaces it, even when the list is full.
  project::MediaItem changed = SceneItem(2);
  changed.fileSize = 5;
  EXPECT_TRUE(queue.Request(17, changed, 1));
  release.Open();
  const auto results = WaitCompleted(queue, 17);
  ASSERT_EQ(results.size(), 17u);
  EXPECT_EQ(results[1].error, "The decoder fell over.");
  EXPECT_FALSE(results[1].output.has_value());
}

TEST(StabilizeQueueTest, ForgetAndClearCancelTheRunningAnalysis) {
  std::atomic<int> runs{0};
  Gate started;
  StabilizeQueue queue([&](const StabilizeInput&, const std::atomic<bool>& cancel, std::string* error,
                           const std::atomic<std::int64_t>*, std::atomic<float>* progress) {
    ++runs;
    progress->store(0.5f);
    started.Open();
    AwaitQueueCancel(cancel);
    *error = "Stabilization was canceled.";
    return StabilizationMotion{};
  });
  EXPECT_FALSE(queue.Request(0, u"/a.mp4", 10, {25, 1}, 64, 48, 1));
  EXPECT_FALSE(queue.Request(1, u"", 10, {25, 1}, 64, 48, 1));
  ASSERT_TRUE(queue.Request(1, u"/a.mp4", 10, {25, 1}, 64, 48, 1));
  EXPECT_FALSE(queue.Request(1, u"/a.mp4", 10, {50, 2}, 64, 48, 1));  // the same rate
  ASSERT_TRUE(started.Wait());
  EXPECT_EQ(queue.CurrentMediaId(), 1u);
  queue.Forget(1);
  ASSERT_TRUE(WaitIdleQueue(queue));
  EXPECT_TRUE(queue.TakeCompleted().empty());
  EXPECT_EQ(queue.Progress(), 0.0f);  // reset when the analysis ended
  // Forgotten: an equal request is accepted again, and a clear drops it likewise.
  ASSERT_TRUE(queue.Request(1, u"/a.mp4", 10, {25, 1}, 64, 48, 1));
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (runs.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  queue.Clear();
  ASSERT_TRUE(WaitIdleQueue(queue));
  EXPECT_TRUE(queue.TakeCompleted().empty());
  EXPECT_TRUE(queue.Request(1, u"/a.mp4", 10, {25, 1}, 64, 48, 1));
}

TEST(StabilizeQueueTest, LimitsChangesAndTheHoldClock) {
  Gate started;
  Gate release;
  std::atomic<std::int64_t> seenDeadline{-1};
  std::int64_t now = 1000;
  StabilizeQueue queue(
      [&](const StabilizeInput& input, const std::atomic<bool>&, std::string*,
          const std::atomic<std::int64_t>* pauseUntil, std::atomic<float>*) {
        if (input.path == u"/first.mp4") {
          started.Open();
          release.Wait();
        }
        seenDeadline = pauseUntil->load();
        StabilizationMotion motion;
        motion.valid = true;
        motion.times = {0, input.duration};
        return motion;
      },
      [&now] { return now; });
  ASSERT_TRUE(queue.Request(1, u"/first.mp4", 10, {25, 1}, 64, 48, 1));
  ASSERT_TRUE(started.Wait());
  for (std::uint64_t id = 2; id <= 5; ++id)
    ASSERT_TRUE(queue.Request(id, u"/x.mp4", 10, {25, 1}, 64, 48, 1)) << id;
  EXPECT_FALSE(queue.Request(6, u"/x.mp4", 10, {25, 1}, 64, 48, 1));
  EXPECT_TRUE(queue.Request(5, u"/x.mp4", 20, {25, 1}, 64, 48, 1));  // a new duration
  queue.Hold();
  EXPECT_EQ(queue.PauseDeadline(), 1000 + StabilizeQueue::kPauseHoldMicroseconds);
  now = 5000;
  queue.Hold();
  EXPECT_EQ(queue.PauseDeadline(), 5000 + StabilizeQueue::kPauseHoldMicroseconds);
  release.Open();
  const auto results = WaitCompleted(queue, 5);
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(seenDeadline.load(), 5000 + StabilizeQueue::kPauseHoldMicroseconds);
  EXPECT_EQ(results.back().mediaId, 5u);
  EXPECT_EQ(results.back().output.times.back(), 20);
  queue.Release();
  EXPECT_EQ(queue.PauseDeadline(), 0);
}

TEST(StabilizeQueueTest, DestroyingDuringAnAnalysisReturnsOnceItSeesTheCancel) {
  Gate started;
  auto queue = std::make_unique<StabilizeQueue>(
      [&](const StabilizeInput&, const std::atomic<bool>& cancel, std::string*,
          const std::atomic<std::int64_t>*, std::atomic<float>*) {
        started.Open();
        AwaitQueueCancel(cancel);
        return StabilizationMotion{};
      });
  ASSERT_TRUE(queue->Request(1, u"/a.mp4", 10, {25, 1}, 64, 48, 1));
  ASSERT_TRUE(started.Wait());
  queue.reset();
  SUCCEED();
}

}  // namespace
}  // namespace rhv::media
