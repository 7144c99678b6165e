#include "media/probe_store/probe_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using rhv::media::testing::Fixture;
using Completed = MediaProbeQueue::Completed;

std::u16string PathOf(const char* fixture) {
  return Fixture(fixture).u16string();
}

// Takes completed probes until `count` have arrived or the deadline passes.
std::vector<Completed> Collect(MediaProbeQueue& queue, std::size_t count) {
  std::vector<Completed> all;
  const auto deadline = std::chrono::steady_clock::now() + crl::platform::test_sync::kDeadline;
  while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (Completed& c : queue.TakeCompleted())
      all.push_back(std::move(c));
    if (all.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return all;
}

TEST(ProbeQueueTest, EmptyPathIsRefused) {
  MediaProbeQueue queue(1, 4);
  EXPECT_FALSE(queue.Enqueue(1, u"", 5));
  EXPECT_TRUE(queue.TakeCompleted().empty());
}

TEST(ProbeQueueTest, ProbesWithAndWithoutAStore) {
  crl::platform::testing::TempFolder temp("rhv-probe-queue");
  auto store = std::make_shared<MediaProbeCache>();
  store->SetFolder(temp.path().u16string(), 1 << 20);
  MediaProbeQueue queue(1, 8);
  queue.SetCache(store);
  // One worker: the second probe of the same file runs after the first was stored.
  ASSERT_TRUE(queue.Enqueue(3, PathOf("h264_576p.mp4"), 11));
  ASSERT_TRUE(queue.Enqueue(3, PathOf("h264_576p.mp4"), 12));
  ASSERT_TRUE(queue.Enqueue(4, PathOf("text.mp4"), 13));
  const std::vector<Completed> done = Collect(queue, 3);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0].tag, 11u);
  EXPECT_EQ(done[0].generation, 3u);
  EXPECT_FALSE(done[0].fromCache);
  EXPECT_EQ(done[0].result.error, "");
  EXPECT_EQ(done[1].tag, 12u);
  EXPECT_TRUE(done[1].fromCache);
  EXPECT_EQ(done[1].result.item.width, 720);
  EXPECT_EQ(done[2].tag, 13u);
  EXPECT_NE(done[2].result.error, "");
  EXPECT_FALSE(done[2].fromCache);
  EXPECT_EQ(store->Stats().writes, 1u);  // the failed probe was not stored
  // Without a store every probe is fresh.
  queue.SetCache(nullptr);
  ASSERT_TRUE(queue.Enqueue(5, PathOf("h264_576p.mp4"), 14));
  const std::vector<Completed> fresh = Collect(queue, 1);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_FALSE(fresh[0].fromCache);
}

// A store whose write hook holds the one worker inside a probe until the test lets it go.
struct HeldStore {
  crl::platform::testing::TempFolder temp{"rhv-probe-queue"};
  crl::platform::test_sync::Gate entered;
  crl::platform::test_sync::Gate release;
  std::shared_ptr<MediaProbeCache> store = std::make_shared<MediaProbeCache>([this] {
    entered.Open();
    release.Wait();
  });
  HeldStore() { store->SetFolder(temp.path().u16string(), 1 << 20); }
};

TEST(ProbeQueueTest, FullQueueRefusesWhileEarlierProbesComplete) {
  HeldStore held;
  MediaProbeQueue queue(1, 64);
  queue.SetCache(held.store);
  ASSERT_TRUE(queue.Enqueue(1, PathOf("still.png"), 0));
  ASSERT_TRUE(held.entered.Wait());  // the worker is busy
  for (std::uint64_t i = 1; i <= 64; ++i)
    ASSERT_TRUE(queue.Enqueue(1, PathOf("text.mp4"), i)) << i;
  EXPECT_FALSE(queue.Enqueue(1, PathOf("text.mp4"), 65));
  // Replacing the store while the probe runs neither blocks nor loses its result.
  queue.SetCache(nullptr);
  held.release.Open();
  const std::vector<Completed> done = Collect(queue, 65);
  ASSERT_EQ(done.size(), 65u);
  EXPECT_EQ(done[0].result.error, "");
  EXPECT_EQ(done[64].tag, 64u);
  EXPECT_EQ(held.store->Stats().writes, 1u);
}

TEST(ProbeQueueTest, DiscardedGenerationsNeverArrive) {
  HeldStore held;
  MediaProbeQueue queue(1, 8);
  queue.SetCache(held.store);
  ASSERT_TRUE(queue.Enqueue(6, PathOf("still.png"), 1));  // runs, held in the store
  ASSERT_TRUE(held.entered.Wait());
  ASSERT_TRUE(queue.Enqueue(6, PathOf("still.jpg"), 2));  // waits
  queue.DiscardBefore(7);
  EXPECT_FALSE(queue.Enqueue(6, PathOf("still.bmp"), 3));
  ASSERT_TRUE(queue.Enqueue(7, PathOf("still.bmp"), 4));
  held.release.Open();
  const std::vector<Completed> done = Collect(queue, 1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].tag, 4u);
  EXPECT_EQ(done[0].generation, 7u);
  EXPECT_TRUE(queue.TakeCompleted().empty());
}

}  // namespace
}  // namespace rhv::media
