#include "media/analyses/transcode/optimized_media_queue.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include "media/analyses/scenes/scene_color_analysis.h"
#include "media/probe/stream_probe.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {

namespace fs = std::filesystem;

namespace {

// Last write time in nanoseconds; 0 when unreadable. `regular` tells whether a regular file is
// there.
std::int64_t OptimizedWriteTime(const std::u16string& path, bool* regular = nullptr) {
  struct stat facts {};
  const bool ok = ::stat(fs::path(path).c_str(), &facts) == 0;
  if (regular != nullptr) *regular = ok && S_ISREG(facts.st_mode);
  if (!ok) return 0;
  return static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1000000000 + facts.st_mtim.tv_nsec;
}

}  // namespace

OptimizedMediaQueue::OptimizedMediaQueue(std::size_t capacity, Transcoder transcoder,
                                         SceneAnalysis sceneAnalysis)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      transcoder_(transcoder ? std::move(transcoder) : Transcoder(TranscodeOptimizedMedia)),
      sceneAnalysis_(sceneAnalysis ? std::move(sceneAnalysis)
                                   : SceneAnalysis([](const rhv::project::MediaItem& item,
                                                      const std::atomic<bool>* cancel) {
                                       std::string discarded;
                                       return AnalyzeSceneColors(item, cancel, &discarded);
                                     })) {
  worker_ = crl::platform::StartThread(
      {"optimized media", crl::platform::ThreadPriority::BelowNormal}, [this] { WorkerMain(); });
}

OptimizedMediaQueue::~OptimizedMediaQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
    if (runningCancel_) *runningCancel_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool OptimizedMediaQueue::Enqueue(std::uint64_t mediaId, std::uintptr_t ownerToken,
                                  const rhv::project::MediaItem& item,
                                  const OptimizedMediaPlan& plan) {
  {
    std::lock_guard lock(mutex_);
    if (mediaId == 0 || !plan.required || stopping_ || jobs_.size() >= capacity_) return false;
    jobs_.push_back(Job{mediaId, ownerToken, item, plan});
  }
  wake_.notify_one();
  return true;
}

OptimizedMediaCancelOutcome OptimizedMediaQueue::Cancel() {
  std::lock_guard lock(mutex_);
  OptimizedMediaCancelOutcome outcome;
  if (stopping_) return outcome;
  outcome.dropped = jobs_.size();
  jobs_.clear();
  if (runningCancel_) {
    *runningCancel_ = true;
    outcome.runningStopped = true;
  }
  return outcome;
}

OptimizedMediaStatus OptimizedMediaQueue::Status() const {
  std::lock_guard lock(mutex_);
  return OptimizedMediaStatus{runningId_, runningToken_, runningPath_,
                              runningId_ != 0 ? progress_.load() : 0.0f};
}

std::vector<OptimizedMediaJobResult> OptimizedMediaQueue::TakeResults() {
  std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

void OptimizedMediaQueue::SetGovernor(MediaWorkGovernor* governor) {
  std::lock_guard lock(mutex_);
  governor_ = governor;
}

void OptimizedMediaQueue::SetSourceCache(SourceByteCache* cache) {
  std::lock_guard lock(mutex_);
  sourceCache_ = cache;
}

void OptimizedMediaQueue::WorkerMain() {
  for (;;) {
    Job job;
    std::shared_ptr<std::atomic<bool>> cancel;
    MediaWorkGovernor* governor = nullptr;
    SourceByteCache* sourceCache = nullptr;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      runningId_ = job.mediaId;
      runningToken_ = job.ownerToken;
      runningPath_ = job.plan.path;
      progress_ = 0.0f;
      cancel = std::make_shared<std::atomic<bool>>(false);
      runningCancel_ = cancel;
      governor = governor_;
      sourceCache = sourceCache_;
    }
    if (governor != nullptr) governor->SetActive(MediaWorkKind::OptimizeMedia, true);
    OptimizedMediaJobResult result = RunJob(job, cancel, governor, sourceCache);
    bool idle = false;
    {
      std::lock_guard lock(mutex_);
      results_.push_back(std::move(result));
      runningId_ = 0;
      runningToken_ = 0;
      runningPath_.clear();
      runningCancel_.reset();
      idle = jobs_.empty();
    }
    // The kind stays active across consecutive jobs.
    if (idle && governor != nullptr) governor->SetActive(MediaWorkKind::OptimizeMedia, false);
  }
}

OptimizedMediaJobResult OptimizedMediaQueue::RunJob(
    const Job& job, const std::shared_ptr<std::atomic<bool>>& cancel,
    MediaWorkGovernor* governor, SourceByteCache* sourceCache) {
  OptimizedMediaJobResult out{job.mediaId, job.ownerToken, {}, std::nullopt};
  OptimizedMediaResult& result = out.result;
  bool regular = false;
  const std::int64_t sourceTime = OptimizedWriteTime(job.item.path);
  const std::int64_t outputTime = OptimizedWriteTime(job.plan.path, &regular);
  if (CanReuseOptimizedFile(job.plan, regular, sourceTime, outputTime)) {
    result.ok = true;
    result.written = false;
    result.path = job.plan.path;
    result.encoder = job.plan.profile;
  } else {
    // Whatever the transcoder throws fails this job only.
    try {
      result = transcoder_(job.item, job.plan, cancel.get(), &progress_, governor);
    } catch (const std::exception& failure) {
      result = OptimizedMediaResult{};
      result.path = job.plan.path;
      result.error = failure.what();
    } catch (...) {
      result = OptimizedMediaResult{};
      result.path = job.plan.path;
      result.error = "Optimized media generation failed.";
    }
  }
  if (!result.ok) return out;
  StreamProbe inspection;
  if (sourceCache != nullptr) {
    result.resident = ReadSourceFileBytes(*sourceCache, result.path, 0);
    SharedMediaBytes bytes = result.resident ? sourceCache->Take(result.path) : SharedMediaBytes{};
    inspection = bytes ? ProbeMediaBytes(result.path, std::move(bytes)) : ProbeMediaFile(result.path);
  } else {
    inspection = ProbeMediaFile(result.path);
  }
  if (!inspection.error.empty() || inspection.videoStreams < 1 || inspection.duration < 1) {
    if (sourceCache != nullptr) sourceCache->Invalidate(result.path);
    result.ok = false;
    result.resident = false;
    result.error = inspection.error.empty()
                       ? "The optimized media did not contain valid timed video."
                       : "Optimized media validation failed: " + inspection.error;
    return out;
  }
  if (sceneAnalysis_ && job.item.videoStreams >= 1 && !job.item.stillImage) {
    rhv::project::MediaItem optimized = job.item;
    if (!result.path.empty()) optimized.path = result.path;
    try {
      out.sceneColors = sceneAnalysis_(optimized, cancel.get());
    } catch (...) {
      out.sceneColors.reset();
    }
  }
  return out;
}

}  // namespace rhv::media
