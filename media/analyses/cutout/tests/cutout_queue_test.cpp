#include "media/analyses/cutout/cutout_queue.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::test_sync::Gate;

project::MediaItem QueueItem(std::uint64_t identity, std::int32_t width = 4,
                             std::int32_t height = 2) {
  project::MediaItem item;
  item.path = u"/media/clip" + std::u16string(1, static_cast<char16_t>(u'0' + identity)) + u".mp4";
  item.identityHigh = identity;
  item.identityLow = identity * 3;
  item.fileSize = 1000 + identity;
  item.width = width;
  item.height = height;
  return item;
}

CutoutStill QueueStill(std::int32_t width, std::int32_t height) {
  return CutoutStill{width, height,
                     std::make_shared<std::vector<std::uint8_t>>(
                         static_cast<std::size_t>(width) * height * 4, std::uint8_t{9})};
}

// Counts builds per media path and lets a test hold a build until it opens the gate.
struct BuilderLog {
  std::mutex mutex;
  std::vector<std::u16string> built;
  std::size_t Count(const std::u16string& path) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count(built.begin(), built.end(), path));
  }
  void Add(const std::u16string& path) {
    std::lock_guard lock(mutex);
    built.push_back(path);
  }
};

// Waits (with the shared deadline) until `count` records have arrived.
std::vector<CutoutFinished> WaitFinished(CutoutQueue& queue, std::size_t count) {
  std::vector<CutoutFinished> all;
  const auto deadline = std::chrono::steady_clock::now() + crl::platform::test_sync::kDeadline;
  while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (CutoutFinished& record : queue.TakeFinished()) all.push_back(std::move(record));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return all;
}

TEST(CutoutQueueTest, BuildsOncePerIdentityAndReusesTheFileInALaterRun) {
  const crl::platform::testing::TempFolder folder;
  BuilderLog log;
  const project::MediaItem item = QueueItem(1, 4, 2);
  {
    CutoutQueue queue(folder.path().u16string(),
                      [&](const project::MediaItem& media, const std::atomic<bool>*, std::string*) {
                        log.Add(media.path);
                        return std::optional<CutoutStill>(QueueStill(4, 2));
                      });
    EXPECT_FALSE(queue.Find(MediaSourceIdentityOf(item)));
    ASSERT_TRUE(queue.Request(7, item));
    const std::vector<CutoutFinished> finished = WaitFinished(queue, 1);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].mediaId, 7u);
    EXPECT_EQ(finished[0].identity, MediaSourceIdentityOf(item));
    EXPECT_EQ(finished[0].message, "");
    EXPECT_FALSE(queue.IsPending(7));
    const std::shared_ptr<const CutoutStill> still = queue.Find(MediaSourceIdentityOf(item));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width, 4);
    // A ready identity is not built again, under any media id.
    EXPECT_FALSE(queue.Request(7, item));
    EXPECT_FALSE(queue.Request(8, item));
    EXPECT_TRUE(fs::exists(fs::path(CutoutCachePath(folder.path().u16string(), item, 4, 2))));
  }
  CutoutQueue later(folder.path().u16string(),
                    [&](const project::MediaItem& media, const std::atomic<bool>*, std::string*) {
                      log.Add(media.path);
                      return std::optional<CutoutStill>(QueueStill(4, 2));
                    });
  ASSERT_TRUE(later.Request(7, item));
  ASSERT_EQ(WaitFinished(later, 1).size(), 1u);
  ASSERT_TRUE(later.Find(MediaSourceIdentityOf(item)));
  EXPECT_EQ(log.Count(item.path), 1u);  // the second run read the file
}

TEST(CutoutQueueTest, ARecordedSizeThatDiffersFromThePictureMissesTheFileEveryRun) {
  const crl::platform::testing::TempFolder folder;
  BuilderLog log;
  const project::MediaItem item = QueueItem(2, 0, 0);  // looked up as 1 × 1
  for (int run = 0; run < 2; ++run) {
    CutoutQueue queue(folder.path().u16string(),
                      [&](const project::MediaItem& media, const std::atomic<bool>*, std::string*) {
                        log.Add(media.path);
                        return std::optional<CutoutStill>(QueueStill(4, 2));
                      });
    ASSERT_TRUE(queue.Request(1, item));
    ASSERT_EQ(WaitFinished(queue, 1).size(), 1u);
  }
  EXPECT_EQ(log.Count(item.path), 2u);
  EXPECT_TRUE(fs::exists(fs::path(CutoutCachePath(folder.path().u16string(), item, 4, 2))));
}

TEST(CutoutQueueTest, AQueuedIdIsQueuedOnce) {
  const crl::platform::testing::TempFolder folder;
  BuilderLog log;
  Gate gate;
  const project::MediaItem blocker = QueueItem(1);
  const project::MediaItem item = QueueItem(2);
  CutoutQueue queue(folder.path().u16string(),
                    [&](const project::MediaItem& media, const std::atomic<bool>*, std::string*) {
                      if (media.path == blocker.path) gate.Wait();
                      log.Add(media.path);
                      return std::optional<CutoutStill>(QueueStill(2, 2));
                    });
  ASSERT_TRUE(queue.Request(1, blocker));
  ASSERT_TRUE(queue.Request(2, item));
  EXPECT_FALSE(queue.Request(2, item));
  EXPECT_TRUE(queue.IsPending(2));
  gate.Open();
  EXPECT_EQ(WaitFinished(queue, 2).size(), 2u);
  EXPECT_EQ(log.Count(item.path), 1u);
}

TEST(CutoutQueueTest, AFailureStaysUntilEveryIdThatFailedItIsCancelled) {
  const crl::platform::testing::TempFolder folder;
  const project::MediaItem item = QueueItem(3);
  const project::MediaItem told = QueueItem(4);
  CutoutQueue queue(folder.path().u16string(),
                    [&](const project::MediaItem& media, const std::atomic<bool>*,
                        std::string* message) {
                      if (media.path == told.path) *message = "The decoder said no.";
                      return std::optional<CutoutStill>();
                    });
  ASSERT_TRUE(queue.Request(1, item));
  ASSERT_TRUE(queue.Request(5, told));
  std::vector<CutoutFinished> finished = WaitFinished(queue, 2);
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].message, "Cutout could not build a matte.");
  EXPECT_EQ(finished[1].message, "The decoder said no.");
  EXPECT_FALSE(queue.Find(MediaSourceIdentityOf(item)));
  // A second media id with the same identity fails too; it cannot be asked again.
  EXPECT_FALSE(queue.Request(2, item));
  queue.Cancel(1);
  ASSERT_TRUE(queue.Request(2, item));
  ASSERT_EQ(WaitFinished(queue, 1).size(), 1u);
  queue.Cancel(1);  // 2 still holds the failure
  EXPECT_FALSE(queue.Request(1, item));
  queue.Cancel(2);
  EXPECT_TRUE(queue.Request(1, item));
  ASSERT_EQ(WaitFinished(queue, 1).size(), 1u);
  queue.Clear();
  EXPECT_TRUE(queue.Request(5, told));
}

TEST(CutoutQueueTest, ABuilderThatThrowsFailsItsJobAndTheWorkerGoesOn) {
  const crl::platform::testing::TempFolder folder;
  const project::MediaItem thrower = QueueItem(3);
  const project::MediaItem after = QueueItem(4);
  CutoutQueue queue(folder.path().u16string(),
                    [&](const project::MediaItem& media, const std::atomic<bool>*,
                        std::string* message) -> std::optional<CutoutStill> {
                      if (media.path == thrower.path) {
                        *message = "half a sentence";
                        throw std::bad_alloc();
                      }
                      return QueueStill(2, 2);
                    });
  ASSERT_TRUE(queue.Request(1, thrower));
  ASSERT_TRUE(queue.Request(2, after));
  const std::vector<CutoutFinished> finished = WaitFinished(queue, 2);
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].message, "Cutout could not build a matte.");
  EXPECT_EQ(finished[1].message, "");
  EXPECT_TRUE(queue.Find(MediaSourceIdentityOf(after)));
}

TEST(CutoutQueueTest, CancellingARunningBuildDropsItsResultAndItsFile) {
  const crl::platform::testing::TempFolder folder;
  const project::MediaItem item = QueueItem(5);
  const project::MediaItem after = QueueItem(6);
  Gate started;
  CutoutQueue queue(folder.path().u16string(),
                    [&](const project::MediaItem& media, const std::atomic<bool>* cancel,
                        std::string*) {
                      if (media.path == item.path) {
                        started.Open();
                        const auto deadline =
                            std::chrono::steady_clock::now() + crl::platform::test_sync::kDeadline;
                        while (!cancel->load() && std::chrono::steady_clock::now() < deadline)
                          std::this_thread::yield();
                      }
                      // A build that finished anyway: its still must still be thrown away.
                      return std::optional<CutoutStill>(QueueStill(3, 3));
                    });
  ASSERT_TRUE(queue.Request(1, item));
  ASSERT_TRUE(started.Wait());
  queue.Cancel(1);
  ASSERT_TRUE(queue.Request(2, after));
  const std::vector<CutoutFinished> finished = WaitFinished(queue, 1);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].mediaId, 2u);
  EXPECT_FALSE(queue.Find(MediaSourceIdentityOf(item)));
  EXPECT_FALSE(fs::exists(fs::path(CutoutCachePath(folder.path().u16string(), item, 3, 3))));
  EXPECT_TRUE(fs::exists(fs::path(CutoutCachePath(folder.path().u16string(), after, 3, 3))));
}

TEST(CutoutQueueTest, HeldWorkWaitsForPlaybackAndACancelDropsItUnbuilt) {
  const crl::platform::testing::TempFolder folder;
  BuilderLog log;
  const project::MediaItem item = QueueItem(7);
  const project::MediaItem after = QueueItem(8);
  CutoutQueue queue(folder.path().u16string(),
                    [&](const project::MediaItem& media, const std::atomic<bool>*, std::string*) {
                      log.Add(media.path);
                      return std::optional<CutoutStill>(QueueStill(2, 2));
                    });
  queue.SetHold(true);
  ASSERT_TRUE(queue.Request(1, item));
  ASSERT_TRUE(queue.Request(2, after));
  queue.Cancel(1);
  EXPECT_TRUE(queue.TakeFinished().empty());
  EXPECT_EQ(log.Count(after.path), 0u);
  queue.SetHold(false);
  const std::vector<CutoutFinished> finished = WaitFinished(queue, 1);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].mediaId, 2u);
  EXPECT_EQ(log.Count(item.path), 0u);
  EXPECT_EQ(log.Count(after.path), 1u);
}

TEST(CutoutQueueTest, ClearForgetsStillsButHandedOutOnesStayValid) {
  const crl::platform::testing::TempFolder folder;
  const project::MediaItem item = QueueItem(9);
  CutoutQueue queue(folder.path().u16string(),
                    [&](const project::MediaItem&, const std::atomic<bool>*, std::string*) {
                      return std::optional<CutoutStill>(QueueStill(2, 2));
                    });
  ASSERT_TRUE(queue.Request(1, item));
  ASSERT_EQ(WaitFinished(queue, 1).size(), 1u);
  const std::shared_ptr<const CutoutStill> kept = queue.Find(MediaSourceIdentityOf(item));
  ASSERT_TRUE(kept);
  queue.Clear();
  EXPECT_FALSE(queue.Find(MediaSourceIdentityOf(item)));
  EXPECT_EQ(kept->pixels->size(), 16u);
  EXPECT_EQ(kept->pixels->front(), 9);
  EXPECT_TRUE(queue.Request(1, item));  // built again, or read from its file
  ASSERT_EQ(WaitFinished(queue, 1).size(), 1u);
}

TEST(CutoutQueueTest, DestroyingWithWorkQueuedOrRunningEndsPromptly) {
  const crl::platform::testing::TempFolder folder;
  Gate started;
  auto queue = std::make_unique<CutoutQueue>(
      folder.path().u16string(),
      [&](const project::MediaItem&, const std::atomic<bool>* cancel, std::string*) {
        started.Open();
        const auto deadline = std::chrono::steady_clock::now() + crl::platform::test_sync::kDeadline;
        while (!cancel->load() && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
        return std::optional<CutoutStill>();
      });
  ASSERT_TRUE(queue->Request(1, QueueItem(1)));
  ASSERT_TRUE(queue->Request(2, QueueItem(2)));
  ASSERT_TRUE(started.Wait());
  queue.reset();
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace rhv::media
