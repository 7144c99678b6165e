#include "media/analyses/features/feature_queue.h"

#include <filesystem>
#include <system_error>

#include "platform/files/file_checks.h"
#include "platform/storage/folder_trim.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {

namespace fs = std::filesystem;

namespace {

FeatureQueue::JobIdentity FeatureJobIdentity(const rhv::project::MediaItem& item,
                                             std::uint64_t ownerGeneration) {
  const bool optimized = item.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                         !item.optimizedPath.empty();
  return FeatureQueue::JobIdentity{ownerGeneration, MediaSourceIdentityOf(item),
                                   optimized ? item.optimizedPath : item.path,
                                   item.channelCount < 2 ? 1 : 2};
}

}  // namespace

FeatureQueue::FeatureQueue(std::u16string folder, std::uint64_t budget, BuildCallback build)
    : folder_(std::move(folder)),
      budget_(budget),
      build_(build ? std::move(build) : BuildCallback(AudioFeatureBuilder::BuildForMedia)) {
  worker_ = crl::platform::StartThread({"audio features", crl::platform::ThreadPriority::BelowNormal},
                                       [this] { WorkerMain(); });
}

FeatureQueue::~FeatureQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool FeatureQueue::KeyIsQueuedOrRunning(const Key& key) const {
  if (currentMedia_ == key.first && currentStream_ == key.second) return true;
  for (const Job& job : jobs_) {
    if (job.mediaId == key.first && job.streamIndex == key.second) return true;
  }
  return false;
}

void FeatureQueue::ReleaseIfIdle(const Key& key) {
  if (known_.count(key) != 0 || KeyIsQueuedOrRunning(key)) return;
  generations_.erase(key);
}

bool FeatureQueue::Request(std::uint64_t mediaId, const rhv::project::MediaItem& item,
                           std::int32_t streamIndex, std::uint64_t ownerGeneration) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    const Key key{mediaId, streamIndex};
    JobIdentity identity = FeatureJobIdentity(item, ownerGeneration);
    const auto known = known_.find(key);
    if (known != known_.end()) {
      if (known->second == identity) return false;
      ++generations_[key];
      std::erase_if(jobs_, [&key](const Job& job) {
        return job.mediaId == key.first && job.streamIndex == key.second;
      });
      std::erase_if(results_, [&key](const Result& result) {
        return result.mediaId == key.first && result.streamIndex == key.second;
      });
      known->second = std::move(identity);
    } else {
      known_.emplace(key, std::move(identity));
    }
    if (currentMedia_ == mediaId && currentStream_ == streamIndex) cancel_ = true;
    jobs_.push_back(Job{ownerGeneration, generations_[key], mediaId, item, streamIndex});
  }
  wake_.notify_one();
  return true;
}

void FeatureQueue::Cancel(std::uint64_t mediaId) {
  std::lock_guard lock(mutex_);
  std::vector<Key> keys;
  for (auto& [key, generation] : generations_) {
    if (key.first != mediaId) continue;
    ++generation;
    keys.push_back(key);
  }
  std::erase_if(known_, [mediaId](const auto& entry) { return entry.first.first == mediaId; });
  std::erase_if(jobs_, [mediaId](const Job& job) { return job.mediaId == mediaId; });
  std::erase_if(results_, [mediaId](const Result& result) { return result.mediaId == mediaId; });
  if (currentMedia_ == mediaId) cancel_ = true;
  for (const Key& key : keys) ReleaseIfIdle(key);
}

void FeatureQueue::CancelAll() {
  std::lock_guard lock(mutex_);
  for (auto& [key, generation] : generations_) ++generation;
  known_.clear();
  jobs_.clear();
  results_.clear();
  if (currentMedia_ != 0) cancel_ = true;
  std::erase_if(generations_, [this](const auto& entry) {
    return !(currentMedia_ == entry.first.first && currentStream_ == entry.first.second);
  });
}

FeatureQueueStatus FeatureQueue::Status() const {
  std::lock_guard lock(mutex_);
  return FeatureQueueStatus{currentMedia_, currentStream_, currentMedia_ != 0,
                            progressSeconds_.load()};
}

bool FeatureQueue::IsIdle(std::uint64_t mediaId) const {
  std::lock_guard lock(mutex_);
  if (currentMedia_ == mediaId || running_.count(mediaId) != 0) return false;
  for (const Job& job : jobs_) {
    if (job.mediaId == mediaId) return false;
  }
  return true;
}

std::vector<FeatureQueue::Result> FeatureQueue::TakeResults() {
  std::lock_guard lock(mutex_);
  std::vector<Result> taken = std::exchange(results_, {});
  for (const Result& result : taken) {
    const Key key{result.mediaId, result.streamIndex};
    const auto generation = generations_.find(key);
    if (generation == generations_.end() || generation->second != result.jobGeneration) continue;
    known_.erase(key);
    ReleaseIfIdle(key);
  }
  return taken;
}

void FeatureQueue::SetPause(bool pause) {
  pause_ = pause;
}

void FeatureQueue::WorkerMain() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      running_.insert(job.mediaId);
      currentMedia_ = job.mediaId;
      currentStream_ = job.streamIndex;
      cancel_ = false;
      progressSeconds_ = 0.0;
    }
    // A build that throws must not take the worker with it: the job fails like any other.
    try {
      RunJob(job);
    } catch (...) {
      Post(job, nullptr, nullptr, "That audio could not be analyzed.");
    }
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    FinishJob(job);
  }
}

void FeatureQueue::RunJob(const Job& job) {
  const fs::path featurePath(FeatureCachePath(folder_, job.item, job.streamIndex));
  const fs::path voicePath(VadCachePath(folder_, job.item, job.streamIndex));
  if (std::optional<crl::audio::FeatureTrack> stored = crl::audio::ReadFeatureFile(featurePath)) {
    if (std::optional<crl::audio::VadTrack> voice = ReadVadFile(voicePath)) {
      Post(job, std::make_shared<const crl::audio::FeatureTrack>(std::move(*stored)),
           std::make_shared<const crl::audio::VadTrack>(std::move(*voice)), {});
      return;
    }
  }
  crl::audio::VadTrack voice;
  std::string error;
  std::optional<crl::audio::FeatureTrack> built = build_(
      job.item, job.streamIndex, [this](double seconds) { progressSeconds_ = seconds; }, &cancel_,
      &error, &pause_, &voice);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
  }
  if (!built) {
    Post(job, nullptr, nullptr, error.empty() ? "That audio could not be analyzed." : error);
    return;
  }
  std::error_code ec;
  if (!folder_.empty()) fs::create_directories(fs::path(folder_), ec);
  crl::audio::WriteFeatureFile(featurePath, *built);
  AudioFeatureBuilder::WriteVadToDisk(voicePath, voice);
  if (!folder_.empty()) crl::platform::TrimFolder(fs::path(folder_), budget_, u"");
  if (!Post(job, std::make_shared<const crl::audio::FeatureTrack>(std::move(*built)),
            std::make_shared<const crl::audio::VadTrack>(std::move(voice)), {})) {
    crl::platform::RemoveFile(featurePath);
    crl::platform::RemoveFile(voicePath);
  }
}

bool FeatureQueue::Post(const Job& job, std::shared_ptr<const crl::audio::FeatureTrack> features,
                        std::shared_ptr<const crl::audio::VadTrack> voice, std::string error) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  const auto generation = generations_.find(Key{job.mediaId, job.streamIndex});
  if (generation == generations_.end() || generation->second != job.generation) return false;
  results_.push_back(Result{job.ownerGeneration, job.generation, job.mediaId, job.streamIndex,
                            MediaSourceIdentityOf(job.item), std::move(features), std::move(voice),
                            std::move(error)});
  return true;
}

void FeatureQueue::FinishJob(const Job& job) {
  std::lock_guard lock(mutex_);
  running_.erase(job.mediaId);
  if (currentMedia_ == job.mediaId) {
    currentMedia_ = 0;
    currentStream_ = 0;
  }
  progressSeconds_ = 0.0;
  ReleaseIfIdle(Key{job.mediaId, job.streamIndex});
}

}  // namespace rhv::media
