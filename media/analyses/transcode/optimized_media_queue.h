#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gpu/governor/media_work_governor.h"
#include "media/bytes/source_byte_cache.h"
#include "media/analyses/optimized/optimized_media_plan.h"
#include "media/analyses/transcode/optimized_transcoder.h"
#include "project/clips/media_item.h"

namespace rhv::media {

struct OptimizedMediaJobResult {
  std::uint64_t mediaId = 0;
  std::uintptr_t ownerToken = 0;
  OptimizedMediaResult result;
  // The scene colours of the new file; nothing when the analysis failed or did not run.
  std::optional<rhv::project::MediaSceneColors> sceneColors;
};

struct OptimizedMediaStatus {
  std::uint64_t mediaId = 0;  // 0 when idle
  std::uintptr_t ownerToken = 0;
  std::u16string path;
  float progress = 0.0f;  // 0 to 0.99 while a job runs
};

struct OptimizedMediaCancelOutcome {
  std::uint64_t dropped = 0;
  bool runningStopped = false;
};

// Turns queued plans into optimized media files on one below-normal worker: a file already at the
// plan's path and not older than its source is adopted as it is, anything else is transcoded;
// every file is then checked to hold timed video. Every job taken yields exactly one result.
// Results carry the caller's owner token so a later project can tell them apart.
class OptimizedMediaQueue {
 public:
  using Transcoder = std::function<OptimizedMediaResult(
      const rhv::project::MediaItem& item, const OptimizedMediaPlan& plan,
      const std::atomic<bool>* cancel, std::atomic<float>* progress,
      const MediaWorkGovernor* governor)>;
  // Scene colours of a media item (pointing at the new file); nothing on failure.
  using SceneAnalysis = std::function<std::optional<rhv::project::MediaSceneColors>(
      const rhv::project::MediaItem& item, const std::atomic<bool>* cancel)>;

  // Capacity at least 1. An empty transcoder means TranscodeOptimizedMedia, an empty scene
  // analysis AnalyzeSceneColors. Throws std::system_error when the worker cannot start.
  explicit OptimizedMediaQueue(std::size_t capacity, Transcoder transcoder = {},
                               SceneAnalysis sceneAnalysis = {});
  ~OptimizedMediaQueue();
  OptimizedMediaQueue(const OptimizedMediaQueue&) = delete;
  OptimizedMediaQueue& operator=(const OptimizedMediaQueue&) = delete;

  // False for a media id of 0, a plan that is not required, a stopping or full queue.
  bool Enqueue(std::uint64_t mediaId, std::uintptr_t ownerToken,
               const rhv::project::MediaItem& item, const OptimizedMediaPlan& plan);
  // Drops every queued job and stops the running one (its result still arrives, canceled).
  OptimizedMediaCancelOutcome Cancel();
  OptimizedMediaStatus Status() const;
  std::vector<OptimizedMediaJobResult> TakeResults();
  // Set before the first job; the worker waits its turn there before every packet.
  void SetGovernor(MediaWorkGovernor* governor);
  // Set before the first job: each new file is made resident there (its result says whether it
  // fit) and checked from those bytes, so the first playback of the item reads from memory.
  void SetSourceCache(SourceByteCache* cache);

 private:
  struct Job {
    std::uint64_t mediaId = 0;
    std::uintptr_t ownerToken = 0;
    rhv::project::MediaItem item;
    OptimizedMediaPlan plan;
  };

  void WorkerMain();
  OptimizedMediaJobResult RunJob(const Job& job, const std::shared_ptr<std::atomic<bool>>& cancel,
                                 MediaWorkGovernor* governor, SourceByteCache* sourceCache);

  const std::size_t capacity_;
  const Transcoder transcoder_;
  const SceneAnalysis sceneAnalysis_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<OptimizedMediaJobResult> results_;
  bool stopping_ = false;
  std::uint64_t runningId_ = 0;
  std::uintptr_t runningToken_ = 0;
  std::u16string runningPath_;
  std::shared_ptr<std::atomic<bool>> runningCancel_;
  MediaWorkGovernor* governor_ = nullptr;
  SourceByteCache* sourceCache_ = nullptr;
  std::atomic<float> progress_{0.0f};
  std::thread worker_;
};

}  // namespace rhv::media
