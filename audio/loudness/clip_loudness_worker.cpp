#include "audio/loudness/clip_loudness_worker.h"

#include <utility>

#include "platform/threads/thread_start.h"

namespace rhv::media {

ClipLoudnessWorker::ClipLoudnessWorker(OpenClipDecoder open) : open_(std::move(open)) {}

ClipLoudnessWorker::~ClipLoudnessWorker() {
  Stop();
}

void ClipLoudnessWorker::Start(std::vector<Job> jobs) {
  Stop();
  {
    std::lock_guard guard(lock_);
    results_.clear();
  }
  cancel_.store(false);
  jobsDone.store(0);
  currentClipId.store(0);
  currentSeconds.store(0.0);
  jobCount.store(jobs.size());
  if (jobs.empty()) return;
  running.store(true);
  thread_ = crl::platform::StartThread(
      {"clip-loudness", crl::platform::ThreadPriority::BelowNormal},
      [this, jobs = std::move(jobs)]() mutable { Body(std::move(jobs)); });
}

void ClipLoudnessWorker::Stop() {
  if (!thread_.joinable()) return;
  cancel_.store(true);
  thread_.join();
  running.store(false);
}

void ClipLoudnessWorker::RequestCancel() {
  cancel_.store(true);
}

std::vector<ClipLoudnessWorker::Result> ClipLoudnessWorker::TakeResults() {
  std::lock_guard guard(lock_);
  return std::move(results_);
}

void ClipLoudnessWorker::Body(std::vector<Job> jobs) {
  for (const Job& job : jobs) {
    Result result;
    result.clipId = job.clipId;
    if (cancel_.load()) {
      result.measurement.canceled = true;
    } else {
      currentClipId.store(job.clipId);
      currentSeconds.store(0.0);
      result.measurement = MeasureClipLoudness(
          job.clip, job.mediaItem, &cancel_,
          [this](double seconds) { currentSeconds.store(seconds); }, open_);
    }
    {
      std::lock_guard guard(lock_);
      results_.push_back(std::move(result));
    }
    jobsDone.fetch_add(1);
  }
  currentClipId.store(0);
  running.store(false);
}

}  // namespace rhv::media
