#include "media/analyses/cutout/cutout_queue.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/files/file_checks.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {

namespace fs = std::filesystem;

CutoutQueue::CutoutQueue(std::u16string cacheFolder, Builder builder)
    : folder_(std::move(cacheFolder)),
      builder_(builder ? std::move(builder) : Builder(BuildCutoutStill)) {
  std::error_code ec;
  if (!folder_.empty()) fs::create_directories(fs::path(folder_), ec);
  worker_ = crl::platform::StartThread({"cutout", crl::platform::ThreadPriority::BelowNormal},
                                       [this] { WorkerMain(); });
}

CutoutQueue::~CutoutQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  interrupt_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool CutoutQueue::Request(std::uint64_t mediaId, const rhv::project::MediaItem& item) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    const MediaSourceIdentity identity = MediaSourceIdentityOf(item);
    if (ready_.count(identity) != 0 || failed_.count(identity) != 0) return false;
    if (!queued_.insert(mediaId).second) return false;
    jobs_.push_back(Job{generations_[mediaId], mediaId, item});
  }
  wake_.notify_one();
  return true;
}

void CutoutQueue::Cancel(std::uint64_t mediaId) {
  {
    std::lock_guard lock(mutex_);
    ++generations_[mediaId];
    queued_.erase(mediaId);
    std::erase_if(jobs_, [mediaId](const Job& job) { return job.mediaId == mediaId; });
    std::erase_if(finished_,
                  [mediaId](const CutoutFinished& record) { return record.mediaId == mediaId; });
    for (auto it = failed_.begin(); it != failed_.end();) {
      it->second.erase(mediaId);
      it = it->second.empty() ? failed_.erase(it) : std::next(it);
    }
    if (running_.count(mediaId) != 0) interrupt_ = true;
  }
  // A worker waiting out a hold looks at its job again at once.
  wake_.notify_all();
}

void CutoutQueue::Clear() {
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, generation] : generations_) ++generation;
    queued_.clear();
    jobs_.clear();
    finished_.clear();
    ready_.clear();
    failed_.clear();
    if (!running_.empty()) interrupt_ = true;
    std::erase_if(generations_, [this](const auto& entry) { return running_.count(entry.first) == 0; });
  }
  wake_.notify_all();
}

bool CutoutQueue::IsPending(std::uint64_t mediaId) const {
  std::lock_guard lock(mutex_);
  return queued_.count(mediaId) != 0 || running_.count(mediaId) != 0;
}

std::shared_ptr<const CutoutStill> CutoutQueue::Find(const MediaSourceIdentity& identity) const {
  std::lock_guard lock(mutex_);
  const auto it = ready_.find(identity);
  return it == ready_.end() ? nullptr : it->second;
}

std::vector<CutoutFinished> CutoutQueue::TakeFinished() {
  std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

void CutoutQueue::SetHold(bool hold) {
  hold_ = hold;
}

bool CutoutQueue::IsCurrent(const Job& job) const {
  const auto it = generations_.find(job.mediaId);
  return it != generations_.end() && it->second == job.generation;
}

void CutoutQueue::WorkerMain() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      queued_.erase(job.mediaId);
      running_.insert(job.mediaId);
      interrupt_ = false;
      // Playback keeps the decoder free: wait in 16 ms steps, but a cancel or a stop ends the
      // wait at once.
      while (hold_ && !interrupt_ && !stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(16));
      }
    }
    RunJob(job);
  }
}

void CutoutQueue::RunJob(const Job& job) {
  std::optional<CutoutStill> still;
  std::string message;
  fs::path written;
  if (!interrupt_) {
    const std::int32_t recordedWidth = std::max(job.item.width, 1);
    const std::int32_t recordedHeight = std::max(job.item.height, 1);
    still = ReadCutoutFile(fs::path(CutoutCachePath(folder_, job.item, recordedWidth, recordedHeight)));
    if (!still) {
      // A builder that throws fails the job instead of ending the worker.
      try {
        still = builder_(job.item, &interrupt_, &message);
      } catch (...) {
        still.reset();
        message.clear();
      }
      if (still) {
        const fs::path path(CutoutCachePath(folder_, job.item, still->width, still->height));
        if (WriteCutoutFile(path, *still)) written = path;
      }
    }
  }
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  if (!IsCurrent(job)) {
    lock.unlock();
    if (!written.empty()) crl::platform::RemoveFile(written);
    lock.lock();
    running_.erase(job.mediaId);
    if (queued_.count(job.mediaId) == 0) generations_.erase(job.mediaId);
    return;
  }
  running_.erase(job.mediaId);
  const MediaSourceIdentity identity = MediaSourceIdentityOf(job.item);
  if (still && still->pixels) {
    ready_[identity] = std::make_shared<const CutoutStill>(std::move(*still));
    failed_.erase(identity);
  } else {
    if (message.empty()) message = "Cutout could not build a matte.";
    failed_[identity].insert(job.mediaId);
  }
  finished_.push_back(CutoutFinished{job.mediaId, identity, std::move(message)});
}

}  // namespace rhv::media
