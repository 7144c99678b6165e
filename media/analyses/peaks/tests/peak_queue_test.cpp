#include "media/analyses/peaks/peak_queue.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/audio/media_item_audio.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::test_sync::Gate;
using crl::platform::test_sync::kDeadline;

project::MediaItem PeakItem(std::uint64_t identity) {
  project::MediaItem item;
  item.path = u"/media/voice" + std::u16string(1, static_cast<char16_t>(u'0' + identity)) + u".wav";
  item.identityHigh = identity;
  item.identityLow = identity * 7;
  item.fileSize = 300 + identity;
  return item;
}

crl::audio::PeakPyramid SmallPyramid(std::uint32_t channels, bool complete) {
  std::vector<float> samples(1000 * channels, 0.25f);
  crl::audio::PeakPyramidBuilder builder(48000, channels, {256, 4096, 65536});
  builder.Push(samples.data(), 1000);
  return builder.Finish(complete);
}

// A build callback that records its jobs, posts one snapshot of each kind and can be held.
struct FakePeakBuilder {
  std::mutex mutex;
  std::vector<std::pair<std::u16string, bool>> builds;
  Gate* started = nullptr;
  Gate* release = nullptr;
  bool waitForCancel = false;

  std::size_t Count() {
    std::lock_guard lock(mutex);
    return builds.size();
  }
  PeakQueue::BuildCallback Callback() {
    return [this](const project::MediaItem& item, std::int32_t, bool bands,
                  const PeakProgress& peaksProgress, const PeakProgress& bandsProgress,
                  const std::atomic<bool>* cancel,
                  std::string*) -> std::optional<PeakQueue::BuildOutput> {
      {
        std::lock_guard lock(mutex);
        builds.emplace_back(item.path, bands);
      }
      peaksProgress(SmallPyramid(1, false));
      if (bands) bandsProgress(SmallPyramid(3, false));
      if (started != nullptr) started->Open();
      if (release != nullptr) release->Wait();
      if (waitForCancel) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (!cancel->load() && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
        return std::nullopt;
      }
      return PeakQueue::BuildOutput{SmallPyramid(1, true),
                                    bands ? SmallPyramid(3, true) : crl::audio::PeakPyramid{}};
    };
  }
};

std::vector<PeakQueue::Result> WaitFinal(PeakQueue& queue, std::size_t finals) {
  std::vector<PeakQueue::Result> all;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  auto complete = [&] {
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const auto& r) {
      return r.pyramid.complete;
    }));
  };
  while (complete() < finals && std::chrono::steady_clock::now() < deadline) {
    for (PeakQueue::Result& result : queue.TakeResults()) all.push_back(std::move(result));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return all;
}

bool WaitPeakIdle(PeakQueue& queue, std::uint64_t mediaId) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!queue.IsIdle(mediaId)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(PeakQueueTest, PendingKeysQueueOnceAndPlainAndBandJobsRunInOrder) {
  const crl::platform::testing::TempFolder folder;
  Gate release;
  FakePeakBuilder fake;
  fake.release = &release;
  PeakQueue queue(folder.path().u16string(), 0, fake.Callback());
  const project::MediaItem item = PeakItem(1);
  ASSERT_TRUE(queue.Request(1, item, 0, 5, false));
  EXPECT_FALSE(queue.Request(1, item, 0, 5, false));
  ASSERT_TRUE(queue.Request(1, item, 0, 5, true));
  ASSERT_TRUE(queue.Request(1, item, 0, 6, false));  // another owner generation
  release.Open();
  const std::vector<PeakQueue::Result> results = WaitFinal(queue, 4);
  // Plain: snapshot, final; bands: two snapshots, two finals; the other owner: the file.
  std::vector<std::pair<std::int32_t, bool>> kinds;
  for (const auto& r : results) kinds.emplace_back(r.kind, r.pyramid.complete);
  const std::vector<std::pair<std::int32_t, bool>> expected{
      {0, false}, {0, true}, {0, false}, {1, false}, {0, true}, {1, true}, {0, true}};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(fake.Count(), 2u);
  EXPECT_EQ(results.back().ownerGeneration, 6u);
  EXPECT_EQ(results.back().source, MediaSourceIdentityOf(item));
  EXPECT_TRUE(fs::exists(fs::path(PeakCachePath(folder.path().u16string(), item, 0))));
  EXPECT_TRUE(fs::exists(fs::path(BandPeakCachePath(folder.path().u16string(), item, 0))));
}

TEST(PeakQueueTest, StoredFilesAnswerWithoutDecoding) {
  const crl::platform::testing::TempFolder folder;
  const project::MediaItem item = PeakItem(2);
  ASSERT_TRUE(crl::audio::WritePeakFile(fs::path(PeakCachePath(folder.path().u16string(), item, 1)),
                                        SmallPyramid(1, true)));
  ASSERT_TRUE(crl::audio::WriteBandPeakFile(
      fs::path(BandPeakCachePath(folder.path().u16string(), item, 1)), SmallPyramid(3, true)));
  FakePeakBuilder fake;
  PeakQueue queue(folder.path().u16string(), 0, fake.Callback());
  ASSERT_TRUE(queue.Request(2, item, 1, 0, false));
  ASSERT_TRUE(queue.Request(2, item, 1, 0, true));
  const std::vector<PeakQueue::Result> results = WaitFinal(queue, 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].kind, PeakQueue::kPlainPeaks);
  EXPECT_EQ(results[1].kind, PeakQueue::kBandPeaks);
  EXPECT_EQ(results[1].pyramid.channels, 3u);
  EXPECT_EQ(fake.Count(), 0u);
}

TEST(PeakQueueTest, CancelStopsTheBuildAndDropsEvenItsUnreadSnapshots) {
  const crl::platform::testing::TempFolder folder;
  Gate started;
  FakePeakBuilder fake;
  fake.started = &started;
  fake.waitForCancel = true;
  PeakQueue queue(folder.path().u16string(), 0, fake.Callback());
  ASSERT_TRUE(queue.Request(3, PeakItem(3), 0, 0, true));
  ASSERT_TRUE(started.Wait());  // its snapshots are posted by now
  queue.Cancel(3);
  ASSERT_TRUE(WaitPeakIdle(queue, 3));
  EXPECT_TRUE(queue.TakeResults().empty());
}

TEST(PeakQueueTest, DiscardLetsTheBuildFinishButRefusesItsResultsAndFiles) {
  const crl::platform::testing::TempFolder folder;
  Gate started;
  Gate release;
  FakePeakBuilder fake;
  fake.started = &started;
  fake.release = &release;
  PeakQueue queue(folder.path().u16string(), 0, fake.Callback());
  const project::MediaItem item = PeakItem(4);
  ASSERT_TRUE(queue.Request(4, item, 0, 0, true));
  ASSERT_TRUE(started.Wait());
  queue.Discard(4);
  release.Open();
  ASSERT_TRUE(WaitPeakIdle(queue, 4));
  EXPECT_TRUE(queue.TakeResults().empty());
  EXPECT_FALSE(fs::exists(fs::path(PeakCachePath(folder.path().u16string(), item, 0))));
  EXPECT_FALSE(fs::exists(fs::path(BandPeakCachePath(folder.path().u16string(), item, 0))));
  // Asked again, the media gets a fresh job.
  ASSERT_TRUE(queue.Request(4, item, 0, 0, false));
  EXPECT_EQ(WaitFinal(queue, 1).size(), 2u);
  EXPECT_EQ(fake.Count(), 2u);
}

TEST(PeakQueueTest, FailuresAreCompleteEmptyResultsWithText) {
  const crl::platform::testing::TempFolder folder;
  PeakQueue queue(folder.path().u16string(), 0,
                  [](const project::MediaItem& item, std::int32_t, bool, const PeakProgress&,
                     const PeakProgress&, const std::atomic<bool>*,
                     std::string* error) -> std::optional<PeakQueue::BuildOutput> {
                    if (item.identityHigh == 1) throw std::runtime_error("The disk went away.");
                    *error = "The stream produced no audio.";
                    return std::nullopt;
                  });
  ASSERT_TRUE(queue.Request(1, PeakItem(1), 0, 0, false));
  ASSERT_TRUE(queue.Request(2, PeakItem(2), 0, 0, true));
  const std::vector<PeakQueue::Result> results = WaitFinal(queue, 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].error, "The disk went away.");
  EXPECT_EQ(results[0].kind, PeakQueue::kPlainPeaks);
  EXPECT_EQ(results[1].error, "The stream produced no audio.");
  EXPECT_EQ(results[1].kind, PeakQueue::kBandPeaks);
  for (const auto& r : results) {
    EXPECT_TRUE(r.pyramid.complete);
    EXPECT_TRUE(r.pyramid.Empty());
  }
}

TEST(PeakQueueTest, MaintenanceTrimsOnceTheQueueHasDrained) {
  const crl::platform::testing::TempFolder folder;
  const fs::path old = folder.path() / "old.cutout";
  std::ofstream(old) << std::string(100, 'x');
  Gate started;
  Gate release;
  PeakQueue queue(folder.path().u16string(), 1,
                  [&](const project::MediaItem&, std::int32_t, bool, const PeakProgress&,
                      const PeakProgress&, const std::atomic<bool>*,
                      std::string*) -> std::optional<PeakQueue::BuildOutput> {
                    started.Open();
                    release.Wait();
                    return std::nullopt;  // a failed build trims nothing itself
                  });
  ASSERT_TRUE(queue.Request(1, PeakItem(1), 0, 0, false));
  ASSERT_TRUE(started.Wait());
  queue.RequestMaintenance();
  EXPECT_FALSE(queue.TakeMaintenanceDone());
  EXPECT_TRUE(fs::exists(old));
  release.Open();
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    done = queue.TakeMaintenanceDone();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(done);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(queue.TakeMaintenanceDone());
}

TEST(PeakQueueTest, ABudgetOfZeroKeepsEveryFile) {
  const crl::platform::testing::TempFolder folder;
  const fs::path old = folder.path() / "old.vad";
  std::ofstream(old) << std::string(100, 'x');
  FakePeakBuilder fake;
  PeakQueue queue(folder.path().u16string(), 0, fake.Callback());
  ASSERT_TRUE(queue.Request(1, PeakItem(1), 0, 0, false));
  ASSERT_EQ(WaitFinal(queue, 1).size(), 2u);
  queue.RequestMaintenance();
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!queue.TakeMaintenanceDone() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(fs::exists(old));
}

TEST(PeakQueueTest, DestroyingDuringABuildStopsItAndPostsNothing) {
  const crl::platform::testing::TempFolder folder;
  Gate started;
  FakePeakBuilder fake;
  fake.started = &started;
  fake.waitForCancel = true;
  auto queue = std::make_unique<PeakQueue>(folder.path().u16string(), 0, fake.Callback());
  ASSERT_TRUE(queue->Request(1, PeakItem(1), 0, 0, false));
  ASSERT_TRUE(queue->Request(2, PeakItem(2), 0, 0, false));
  ASSERT_TRUE(started.Wait());
  queue.reset();
  EXPECT_EQ(fake.Count(), 1u);
}

}  // namespace
}  // namespace rhv::media
