#include "media/analyses/transcode/optimized_media_queue.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/probe/import_probe.h"
#include "media/testing/ffmpeg_tsan_suppressions.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::test_sync::Gate;
using crl::platform::test_sync::kDeadline;

std::vector<OptimizedMediaJobResult> WaitJobResults(OptimizedMediaQueue& queue, std::size_t count) {
  std::vector<OptimizedMediaJobResult> all;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (OptimizedMediaJobResult& r : queue.TakeResults()) all.push_back(std::move(r));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return all;
}

OptimizedMediaPlan QueuePlan(const fs::path& folder, const char* name) {
  OptimizedMediaPlan plan;
  plan.required = true;
  plan.path = (folder / name).u16string();
  plan.width = 160;
  plan.height = 96;
  plan.profile = u"h264_all_intra_gpu";
  return plan;
}

TEST(OptimizedMediaQueueTest, TranscodesValidatesAndReusesTheFile) {
  const crl::platform::testing::TempFolder out;
  const MediaProbeResult probe = ProbeMedia(
      crl::platform::WidenText(testing::Fixture("intra.mp4").string()));
  ASSERT_EQ(probe.error, "");
  const OptimizedMediaPlan plan = PlanOptimizedMedia(probe.item, 1920, 1080, {},
                                                     out.path().u16string(), 0);
  int analyses = 0;
  OptimizedMediaQueue queue(
      4, {},
      [&](const project::MediaItem& item, const std::atomic<bool>*)
          -> std::optional<project::MediaSceneColors> {
        ++analyses;
        EXPECT_EQ(item.path, plan.path);  // the analysis reads the new file
        return project::MediaSceneColors{};
      });
  ASSERT_TRUE(queue.Enqueue(7, 0x1234, probe.item, plan));
  std::vector<OptimizedMediaJobResult> results = WaitJobResults(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].mediaId, 7u);
  EXPECT_EQ(results[0].ownerToken, 0x1234u);
  ASSERT_TRUE(results[0].result.ok) << results[0].result.error;
  EXPECT_EQ(results[0].result.encoder, u"prores_ks");
  EXPECT_TRUE(results[0].sceneColors.has_value());
  const auto written = fs::last_write_time(fs::path(plan.path));
  // The second request adopts the file.
  ASSERT_TRUE(queue.Enqueue(7, 0x1234, probe.item, plan));
  results = WaitJobResults(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].result.ok) << results[0].result.error;
  EXPECT_EQ(results[0].result.encoder, u"h264_all_intra_gpu");
  EXPECT_EQ(fs::last_write_time(fs::path(plan.path)), written);
  EXPECT_EQ(analyses, 2);
  EXPECT_EQ(queue.Status().mediaId, 0u);
}

TEST(OptimizedMediaQueueTest, RefusesBadJobsAndAFullQueue) {
  const crl::platform::testing::TempFolder out;
  Gate release;
  OptimizedMediaQueue queue(2, [&](const project::MediaItem&, const OptimizedMediaPlan& plan,
                                   const std::atomic<bool>*, std::atomic<float>*,
                                   const MediaWorkGovernor*) {
    release.Wait();
    OptimizedMediaResult result;
    result.path = plan.path;
    result.error = "Optimized media generation failed.";
    return result;
  });
  project::MediaItem item;
  EXPECT_FALSE(queue.Enqueue(0, 0, item, QueuePlan(out.path(), "a.mkv")));
  EXPECT_FALSE(queue.Enqueue(1, 0, item, OptimizedMediaPlan{}));
  ASSERT_TRUE(queue.Enqueue(1, 0, item, QueuePlan(out.path(), "a.mkv")));
  // Wait until the worker holds the first job, then fill the queue.
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (queue.Status().mediaId != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(queue.Status().path, QueuePlan(out.path(), "a.mkv").path);
  ASSERT_TRUE(queue.Enqueue(2, 0, item, QueuePlan(out.path(), "b.mkv")));
  ASSERT_TRUE(queue.Enqueue(3, 0, item, QueuePlan(out.path(), "c.mkv")));
  EXPECT_FALSE(queue.Enqueue(4, 0, item, QueuePlan(out.path(), "d.mkv")));
  release.Open();
  const std::vector<OptimizedMediaJobResult> results = WaitJobResults(queue, 3);
  ASSERT_EQ(results.size(), 3u);
  for (const auto& r : results) EXPECT_EQ(r.result.error, "Optimized media generation failed.");
}

TEST(OptimizedMediaQueueTest, CancelDropsTheQueueAndStopsTheRunningJob) {
  const crl::platform::testing::TempFolder out;
  Gate started;
  OptimizedMediaQueue queue(8, [&](const project::MediaItem&, const OptimizedMediaPlan& plan,
                                   const std::atomic<bool>* cancel, std::atomic<float>* progress,
                                   const MediaWorkGovernor*) {
    progress->store(0.4f);
    started.Open();
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!cancel->load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    OptimizedMediaResult result;
    result.path = plan.path;
    result.canceled = true;
    result.error = "Optimized media generation was canceled.";
    return result;
  });
  project::MediaItem item;
  for (std::uint64_t id = 1; id <= 4; ++id) {
    ASSERT_TRUE(queue.Enqueue(id, 0, item, QueuePlan(out.path(), "x.mkv")));
  }
  ASSERT_TRUE(started.Wait());
  EXPECT_FLOAT_EQ(queue.Status().progress, 0.4f);
  const OptimizedMediaCancelOutcome outcome = queue.Cancel();
  EXPECT_EQ(outcome.dropped, 3u);
  EXPECT_TRUE(outcome.runningStopped);
  const std::vector<OptimizedMediaJobResult> results = WaitJobResults(queue, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].mediaId, 1u);
  EXPECT_TRUE(results[0].result.canceled);
  EXPECT_FALSE(results[0].result.ok);
  // A cancel between jobs does not reach the next job.
  const OptimizedMediaCancelOutcome idle = queue.Cancel();
  EXPECT_EQ(idle.dropped, 0u);
  EXPECT_FALSE(idle.runningStopped);
}

TEST(OptimizedMediaQueueTest, ThrowsAndInvalidFilesBecomeFailedResults) {
  const crl::platform::testing::TempFolder out;
  const fs::path garbage = out.path() / "garbage.mkv";
  OptimizedMediaQueue queue(8, [&](const project::MediaItem& item, const OptimizedMediaPlan& plan,
                                   const std::atomic<bool>*, std::atomic<float>*,
                                   const MediaWorkGovernor*) -> OptimizedMediaResult {
    if (item.id == 1) throw std::runtime_error("The encoder went away.");
    std::ofstream(garbage) << "not a video at all";
    OptimizedMediaResult result;
    result.ok = true;
    result.written = true;
    result.path = plan.path;
    return result;
  });
  project::MediaItem thrower;
  thrower.id = 1;
  project::MediaItem liar;
  liar.id = 2;
  ASSERT_TRUE(queue.Enqueue(1, 0, thrower, QueuePlan(out.path(), "t.mkv")));
  ASSERT_TRUE(queue.Enqueue(2, 0, liar, QueuePlan(out.path(), "garbage.mkv")));
  const std::vector<OptimizedMediaJobResult> results = WaitJobResults(queue, 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].result.ok);
  EXPECT_EQ(results[0].result.error, "The encoder went away.");
  EXPECT_FALSE(results[1].result.ok);
  EXPECT_EQ(results[1].result.error.rfind("Optimized media validation failed: ", 0), 0u)
      << results[1].result.error;
}

// A valid file that fits the cache's budget is checked from memory and stays resident; one that
// does not fit is checked from disk; an invalid one leaves nothing behind in the cache.
TEST(OptimizedMediaQueueTest, NewFilesAreMadeResidentWhenTheyFit) {
  struct Case {
    const char* name;
    bool valid;
    std::uint64_t budget;
    bool ok;
    bool resident;
    std::uint64_t entries;
  };
  const Case cases[] = {
      {"fits", true, 64 << 20, true, true, 1},
      {"too large for the budget", true, 16, true, false, 0},
      {"invalid", false, 64 << 20, false, false, 0},
  };
  const crl::platform::testing::TempFolder out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceByteCache cache(c.budget);
    OptimizedMediaQueue queue(
        2,
        [&](const project::MediaItem&, const OptimizedMediaPlan& plan, const std::atomic<bool>*,
            std::atomic<float>*, const MediaWorkGovernor*) {
          if (c.valid) {
            fs::copy_file(testing::Fixture("intra.mp4"), fs::path(plan.path),
                          fs::copy_options::overwrite_existing);
          } else {
            std::ofstream(fs::path(plan.path)) << "not a video at all";
          }
          OptimizedMediaResult result;
          result.ok = result.written = true;
          result.path = plan.path;
          return result;
        },
        [](const project::MediaItem&, const std::atomic<bool>*) {
          return std::optional<project::MediaSceneColors>();
        });
    queue.SetSourceCache(&cache);
    project::MediaItem item;
    item.id = 3;
    ASSERT_TRUE(queue.Enqueue(3, 0, item, QueuePlan(out.path(), "resident.mp4")));
    const std::vector<OptimizedMediaJobResult> results = WaitJobResults(queue, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result.ok, c.ok) << results[0].result.error;
    EXPECT_EQ(results[0].result.resident, c.resident);
    EXPECT_EQ(cache.Stats().entries, c.entries);
  }
}

TEST(OptimizedMediaQueueTest, TheGovernorSeesTheWorkWhileItRuns) {
  const crl::platform::testing::TempFolder out;
  MediaWorkGovernor governor;
  Gate started;
  Gate release;
  OptimizedMediaQueue queue(8, [&](const project::MediaItem&, const OptimizedMediaPlan& plan,
                                   const std::atomic<bool>*, std::atomic<float>*,
                                   const MediaWorkGovernor* given) {
    EXPECT_EQ(given, &governor);
    started.Open();
    release.Wait();
    OptimizedMediaResult result;
    result.path = plan.path;
    result.error = "x";
    return result;
  });
  queue.SetGovernor(&governor);
  project::MediaItem item;
  ASSERT_TRUE(queue.Enqueue(1, 0, item, QueuePlan(out.path(), "g.mkv")));
  ASSERT_TRUE(started.Wait());
  EXPECT_EQ(governor.TopKind(), MediaWorkKind::OptimizeMedia);
  release.Open();
  ASSERT_EQ(WaitJobResults(queue, 1).size(), 1u);
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (governor.TopKind().has_value() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(governor.TopKind().has_value());
}

}  // namespace
}  // namespace rhv::media
