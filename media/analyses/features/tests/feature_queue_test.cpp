#include "media/analyses/features/feature_queue.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::test_sync::Gate;
using crl::platform::test_sync::kDeadline;

project::MediaItem FeatureItem(std::uint64_t identity, std::int32_t channels = 2) {
  project::MediaItem item;
  item.path = u"/media/sound" + std::u16string(1, static_cast<char16_t>(u'0' + identity)) + u".wav";
  item.identityHigh = identity;
  item.identityLow = identity + 100;
  item.fileSize = 5000 + identity;
  item.channelCount = channels;
  return item;
}

// A real (small) track of 0.1 s of silence, and its speech activity.
std::optional<crl::audio::FeatureTrack> SmallTrack(crl::audio::VadTrack* vad) {
  const std::vector<float> silence(4800, 0.0f);
  crl::audio::FeatureTrackBuilder builder(48000, 1);
  builder.PushSamples(silence.data(), silence.size());
  crl::audio::VadTrackBuilder speech;
  speech.PushSamples(silence.data(), silence.size(), 1, 48000);
  if (vad != nullptr) *vad = speech.Finish(true);
  return builder.Finish(true);
}

// Counts the builds of each media path.
struct FeatureBuildLog {
  std::mutex mutex;
  std::vector<std::u16string> paths;
  void Add(const std::u16string& path) {
    std::lock_guard lock(mutex);
    paths.push_back(path);
  }
  std::size_t Count(const std::u16string& path) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
  }
};

std::vector<FeatureQueue::Result> WaitResults(FeatureQueue& queue, std::size_t count) {
  std::vector<FeatureQueue::Result> all;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (FeatureQueue::Result& result : queue.TakeResults()) all.push_back(std::move(result));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return all;
}

// Waits until the media is idle; true unless the deadline passed.
bool WaitIdle(FeatureQueue& queue, std::uint64_t mediaId) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!queue.IsIdle(mediaId)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Blocks until the build's cancel flag goes up.
void AwaitCancel(const std::atomic<bool>* cancel) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!cancel->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

TEST(FeatureQueueTest, BuildsOnceThenServesTheFiles) {
  const crl::platform::testing::TempFolder folder;
  FeatureBuildLog log;
  FeatureQueue queue(folder.path().u16string(), 0,
                     [&](const project::MediaItem& item, std::int32_t, const auto&,
                         const std::atomic<bool>*, std::string*, const std::atomic<bool>*,
                         crl::audio::VadTrack* vad) {
                       log.Add(item.path);
                       return SmallTrack(vad);
                     });
  const project::MediaItem item = FeatureItem(1);
  ASSERT_TRUE(queue.Request(10, item, 0, 77));
  EXPECT_FALSE(queue.Request(10, item, 0, 77));  // known with the same identity
  std::vector<FeatureQueue::Result> results = WaitResults(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].ownerGeneration, 77u);
  EXPECT_EQ(results[0].mediaId, 10u);
  EXPECT_EQ(results[0].source, MediaSourceIdentityOf(item));
  ASSERT_TRUE(results[0].features);
  ASSERT_TRUE(results[0].voice);
  EXPECT_TRUE(results[0].voice->complete);
  EXPECT_EQ(results[0].error, "");
  EXPECT_TRUE(fs::exists(fs::path(FeatureCachePath(folder.path().u16string(), item, 0))));
  EXPECT_TRUE(fs::exists(fs::path(VadCachePath(folder.path().u16string(), item, 0))));
  // Taken results free the key; asking again reads the files.
  ASSERT_TRUE(WaitIdle(queue, 10));
  ASSERT_TRUE(queue.Request(10, item, 0, 78));
  results = WaitResults(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].features);
  EXPECT_EQ(results[0].features->peak, SmallTrack(nullptr)->peak);
  EXPECT_EQ(log.Count(item.path), 1u);
  // A damaged voice-activity file makes the pair be built again.
  ASSERT_TRUE(WaitIdle(queue, 10));
  std::ofstream(fs::path(VadCachePath(folder.path().u16string(), item, 0)), std::ios::trunc)
      << "DAVF";
  ASSERT_TRUE(queue.Request(10, item, 0, 79));
  ASSERT_EQ(WaitResults(queue, 1).size(), 1u);
  EXPECT_EQ(log.Count(item.path), 2u);
}

TEST(FeatureQueueTest, AChangedFileInterruptsItsBuildAndOnlyTheNewJobReports) {
  const crl::platform::testing::TempFolder folder;
  Gate started;
  FeatureBuildLog log;
  const project::MediaItem before = FeatureItem(2);
  project::MediaItem changed = before;
  changed.fileSize += 1;
  FeatureQueue queue(folder.path().u16string(), 0,
                     [&](const project::MediaItem& item, std::int32_t, const auto&,
                         const std::atomic<bool>* cancel, std::string*, const std::atomic<bool>*,
                         crl::audio::VadTrack* vad) -> std::optional<crl::audio::FeatureTrack> {
                       log.Add(item.path + (item.fileSize == before.fileSize ? u"old" : u"new"));
                       if (item.fileSize == before.fileSize) {
                         started.Open();
                         AwaitCancel(cancel);
                         return std::nullopt;
                       }
                       return SmallTrack(vad);
                     });
  ASSERT_TRUE(queue.Request(5, before, 1, 1));
  ASSERT_TRUE(started.Wait());
  ASSERT_TRUE(queue.Request(5, changed, 1, 1));
  const std::vector<FeatureQueue::Result> results = WaitResults(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].source, MediaSourceIdentityOf(changed));
  EXPECT_EQ(results[0].jobGeneration, 1u);
  EXPECT_TRUE(results[0].features);
  ASSERT_TRUE(WaitIdle(queue, 5));
  EXPECT_TRUE(queue.TakeResults().empty());
  EXPECT_EQ(log.Count(before.path + u"old"), 1u);
  EXPECT_EQ(log.Count(before.path + u"new"), 1u);
}

TEST(FeatureQueueTest, CancellingARunningBuildReturnsNothingAndDeletesItsFiles) {
  const crl::platform::testing::TempFolder folder;
  Gate started;
  const project::MediaItem item = FeatureItem(3);
  const project::MediaItem after = FeatureItem(4);
  FeatureQueue queue(folder.path().u16string(), 0,
                     [&](const project::MediaItem& media, std::int32_t, const auto&,
                         const std::atomic<bool>* cancel, std::string*, const std::atomic<bool>*,
                         crl::audio::VadTrack* vad) {
                       if (media.path == item.path) {
                         started.Open();
                         AwaitCancel(cancel);
                       }
                       return SmallTrack(vad);  // finished anyway: still stale
                     });
  ASSERT_TRUE(queue.Request(1, item, 0, 0));
  ASSERT_TRUE(started.Wait());
  queue.Cancel(1);
  ASSERT_TRUE(queue.Request(2, after, 0, 0));
  const std::vector<FeatureQueue::Result> results = WaitResults(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].mediaId, 2u);
  EXPECT_FALSE(fs::exists(fs::path(FeatureCachePath(folder.path().u16string(), item, 0))));
  EXPECT_FALSE(fs::exists(fs::path(VadCachePath(folder.path().u16string(), item, 0))));
  EXPECT_TRUE(queue.IsIdle(1));
}

TEST(FeatureQueueTest, FailuresCarryTheBuildersTextOrAPlainSentence) {
  const crl::platform::testing::TempFolder folder;
  FeatureQueue queue(folder.path().u16string(), 0,
                     [&](const project::MediaItem& item, std::int32_t, const auto&,
                         const std::atomic<bool>*, std::string* error, const std::atomic<bool>*,
                         crl::audio::VadTrack*) -> std::optional<crl::audio::FeatureTrack> {
                       if (item.identityHigh == 1) *error = "The stream produced no audio.";
                       if (item.identityHigh == 3) throw std::runtime_error("broken");
                       return std::nullopt;
                     });
  ASSERT_TRUE(queue.Request(1, FeatureItem(1), 0, 0));
  ASSERT_TRUE(queue.Request(2, FeatureItem(2), 0, 0));
  ASSERT_TRUE(queue.Request(3, FeatureItem(3), 0, 0));
  const std::vector<FeatureQueue::Result> results = WaitResults(queue, 3);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].error, "The stream produced no audio.");
  EXPECT_EQ(results[1].error, "That audio could not be analyzed.");
  EXPECT_EQ(results[2].error, "That audio could not be analyzed.");
  for (const FeatureQueue::Result& result : results) {
    EXPECT_FALSE(result.features);
    EXPECT_FALSE(result.voice);
  }
}

TEST(FeatureQueueTest, StatusShowsTheRunningBuildAndItsProgress) {
  const crl::platform::testing::TempFolder folder;
  Gate reported;
  Gate release;
  FeatureQueue queue(folder.path().u16string(), 0,
                     [&](const project::MediaItem&, std::int32_t,
                         const AudioFeatureBuilder::Progress& progress, const std::atomic<bool>*,
                         std::string*, const std::atomic<bool>* pause, crl::audio::VadTrack* vad) {
                       EXPECT_TRUE(pause->load());
                       progress(2.5);
                       reported.Open();
                       release.Wait();
                       return SmallTrack(vad);
                     });
  queue.SetPause(true);
  EXPECT_FALSE(queue.Status().busy);
  ASSERT_TRUE(queue.Request(6, FeatureItem(6), 2, 0));
  EXPECT_FALSE(queue.IsIdle(6));
  ASSERT_TRUE(reported.Wait());
  const FeatureQueueStatus running = queue.Status();
  EXPECT_TRUE(running.busy);
  EXPECT_EQ(running.mediaId, 6u);
  EXPECT_EQ(running.stream, 2);
  EXPECT_EQ(running.seconds, 2.5);
  release.Open();
  ASSERT_EQ(WaitResults(queue, 1).size(), 1u);
  ASSERT_TRUE(WaitIdle(queue, 6));
  EXPECT_FALSE(queue.Status().busy);
  EXPECT_EQ(queue.Status().seconds, 0.0);
}

// The folder is trimmed right after the files are written; the result is handed over whole.
TEST(FeatureQueueTest, TrimmingTheFolderLeavesTheResultIntact) {
  const crl::platform::testing::TempFolder folder;
  std::ofstream(folder.path() / "old.fpk") << std::string(1000, 'x');
  FeatureQueue queue(folder.path().u16string(), 1,
                     [&](const project::MediaItem&, std::int32_t, const auto&,
                         const std::atomic<bool>*, std::string*, const std::atomic<bool>*,
                         crl::audio::VadTrack* vad) { return SmallTrack(vad); });
  ASSERT_TRUE(queue.Request(1, FeatureItem(1), 0, 0));
  const std::vector<FeatureQueue::Result> results = WaitResults(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].features);
  EXPECT_EQ(results[0].features->peak, SmallTrack(nullptr)->peak);
  ASSERT_TRUE(results[0].voice);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(FeatureQueueTest, CancelAllDropsEverything) {
  const crl::platform::testing::TempFolder folder;
  Gate started;
  FeatureQueue queue(folder.path().u16string(), 0,
                     [&](const project::MediaItem& item, std::int32_t, const auto&,
                         const std::atomic<bool>* cancel, std::string*, const std::atomic<bool>*,
                         crl::audio::VadTrack* vad) {
                       if (item.identityHigh == 1) {
                         started.Open();
                         AwaitCancel(cancel);
                       }
                       return SmallTrack(vad);
                     });
  ASSERT_TRUE(queue.Request(1, FeatureItem(1), 0, 0));
  ASSERT_TRUE(queue.Request(2, FeatureItem(2), 0, 0));
  ASSERT_TRUE(started.Wait());
  queue.CancelAll();
  EXPECT_TRUE(queue.IsIdle(2));
  ASSERT_TRUE(WaitIdle(queue, 1));
  EXPECT_TRUE(queue.TakeResults().empty());
  // Everything may be asked again.
  ASSERT_TRUE(queue.Request(2, FeatureItem(2), 0, 0));
  ASSERT_EQ(WaitResults(queue, 1).size(), 1u);
}

}  // namespace
}  // namespace rhv::media
