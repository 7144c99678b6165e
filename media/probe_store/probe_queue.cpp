#include "media/probe_store/probe_queue.h"

#include <utility>

namespace rhv::media {

MediaProbeQueue::MediaProbeQueue(std::uint64_t workers, std::uint64_t capacity) {
  crl::platform::WorkerPool<Job, Completed>::Options options;
  options.workerCount = workers;
  options.queueCapacity = capacity;
  options.replacePending = false;
  options.threadName = "media-probe";
  pool_ = std::make_unique<crl::platform::WorkerPool<Job, Completed>>(
      options, [this](Job job, std::uint64_t) { return RunJob(std::move(job)); });
}

MediaProbeQueue::~MediaProbeQueue() {
  pool_.reset();
}

void MediaProbeQueue::SetCache(std::shared_ptr<MediaProbeCache> cache) {
  std::lock_guard lock(mutex_);
  cache_ = std::move(cache);
}

bool MediaProbeQueue::Enqueue(std::uint64_t generation, std::u16string path, std::uint64_t tag) {
  if (path.empty()) return false;
  return pool_->Submit(Job{generation, std::move(path), tag}, generation);
}

std::vector<MediaProbeQueue::Completed> MediaProbeQueue::TakeCompleted() {
  return pool_->Drain();
}

void MediaProbeQueue::DiscardBefore(std::uint64_t generation) {
  pool_->DiscardBefore(generation);
}

std::optional<MediaProbeQueue::Completed> MediaProbeQueue::RunJob(Job job) {
  std::shared_ptr<MediaProbeCache> cache;
  {
    std::lock_guard lock(mutex_);
    cache = cache_;
  }
  Completed completed{job.generation, job.tag, {}, false};
  if (cache && cache->Lookup(job.path, &completed.result)) {
    completed.fromCache = true;
    return completed;
  }
  completed.result = ProbeMedia(job.path);
  if (cache && completed.result.error.empty()) cache->Store(job.path, completed.result);
  return completed;
}

}  // namespace rhv::media
