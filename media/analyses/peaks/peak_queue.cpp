#include "media/analyses/peaks/peak_queue.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "media/audio/media_item_audio.h"
#include "platform/files/file_checks.h"
#include "platform/storage/folder_trim.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {

namespace fs = std::filesystem;

namespace {

std::optional<PeakQueue::BuildOutput> BuildPeaksWithBuiltIns(
    const rhv::project::MediaItem& item, std::int32_t streamIndex, bool bands,
    const PeakProgress& peaksProgress, const PeakProgress& bandsProgress,
    const std::atomic<bool>* cancel, std::string* error) {
  if (!bands) {
    std::optional<crl::audio::PeakPyramid> peaks =
        BuildWaveformPeaks(item, streamIndex, peaksProgress, cancel, error);
    if (!peaks) return std::nullopt;
    return PeakQueue::BuildOutput{std::move(*peaks), {}};
  }
  std::optional<WaveformPeaksAndBands> both =
      BuildWaveformPeaksAndBands(item, streamIndex, peaksProgress, bandsProgress, cancel, error);
  if (!both) return std::nullopt;
  return PeakQueue::BuildOutput{std::move(both->peaks), std::move(both->bands)};
}

}  // namespace

PeakQueue::PeakQueue(std::u16string folder, std::uint64_t budget, BuildCallback build)
    : folder_(std::move(folder)),
      budget_(budget),
      build_(build ? std::move(build) : BuildCallback(BuildPeaksWithBuiltIns)) {
  worker_ = crl::platform::StartThread({"waveform peaks", crl::platform::ThreadPriority::BelowNormal},
                                       [this] { WorkerMain(); });
}

PeakQueue::~PeakQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool PeakQueue::Request(std::uint64_t mediaId, const rhv::project::MediaItem& item,
                        std::int32_t streamIndex, std::uint64_t ownerGeneration, bool bands) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (!pending_.insert(PendingKey{bands, streamIndex, mediaId, ownerGeneration}).second)
      return false;
    jobs_.push_back(
        Job{ownerGeneration, generations_[mediaId], mediaId, item, streamIndex, bands});
  }
  wake_.notify_one();
  return true;
}

void PeakQueue::ReleaseGeneration(std::uint64_t mediaId) {
  if (currentMedia_ == mediaId || running_.count(mediaId) != 0) return;
  for (const PendingKey& key : pending_) {
    if (std::get<2>(key) == mediaId) return;
  }
  for (const Job& job : jobs_) {
    if (job.mediaId == mediaId) return;
  }
  generations_.erase(mediaId);
}

void PeakQueue::DropMedia(std::uint64_t mediaId) {
  ++generations_[mediaId];
  std::erase_if(pending_, [mediaId](const PendingKey& key) { return std::get<2>(key) == mediaId; });
  std::erase_if(jobs_, [mediaId](const Job& job) { return job.mediaId == mediaId; });
  std::erase_if(results_, [mediaId](const Result& result) { return result.mediaId == mediaId; });
  ReleaseGeneration(mediaId);
}

void PeakQueue::Cancel(std::uint64_t mediaId) {
  std::lock_guard lock(mutex_);
  DropMedia(mediaId);
  if (currentMedia_ == mediaId) cancel_ = true;
}

void PeakQueue::Discard(std::uint64_t mediaId) {
  std::lock_guard lock(mutex_);
  DropMedia(mediaId);
}

void PeakQueue::CancelAll() {
  std::lock_guard lock(mutex_);
  for (auto& [id, generation] : generations_) ++generation;
  pending_.clear();
  jobs_.clear();
  results_.clear();
  if (currentMedia_ != 0) cancel_ = true;
  std::erase_if(generations_, [this](const auto& entry) {
    return entry.first != currentMedia_ || currentMedia_ == 0;
  });
}

bool PeakQueue::IsIdle(std::uint64_t mediaId) const {
  std::lock_guard lock(mutex_);
  if (currentMedia_ == mediaId || running_.count(mediaId) != 0) return false;
  for (const Job& job : jobs_) {
    if (job.mediaId == mediaId) return false;
  }
  return true;
}

void PeakQueue::RequestMaintenance() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    maintenanceRequested_ = true;
  }
  wake_.notify_one();
}

bool PeakQueue::TakeMaintenanceDone() {
  return maintenanceDone_.exchange(false);
}

std::vector<PeakQueue::Result> PeakQueue::TakeResults() {
  std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

void PeakQueue::TrimCache() {
  if (folder_.empty()) return;
  crl::platform::TrimFolder(fs::path(folder_), budget_, u"");
}

void PeakQueue::WorkerMain() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || maintenanceRequested_ || !jobs_.empty(); });
      if (stopping_) return;
      if (jobs_.empty()) {
        maintenanceRequested_ = false;
        lock.unlock();
        TrimCache();
        maintenanceDone_ = true;
        continue;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
      running_.insert(job.mediaId);
      currentMedia_ = job.mediaId;
      cancel_ = false;
    }
    RunJob(job);
    FinishJob(job);
  }
}

void PeakQueue::RunJob(const Job& job) {
  const fs::path peaksPath(PeakCachePath(folder_, job.item, job.streamIndex));
  const fs::path bandsPath(BandPeakCachePath(folder_, job.item, job.streamIndex));
  if (job.bands) {
    if (std::optional<crl::audio::PeakPyramid> stored = crl::audio::ReadBandPeakFile(bandsPath)) {
      PostResult(job, kBandPeaks, std::move(*stored), {});
      return;
    }
  } else if (std::optional<crl::audio::PeakPyramid> stored = crl::audio::ReadPeakFile(peaksPath)) {
    PostResult(job, kPlainPeaks, std::move(*stored), {});
    return;
  }
  auto postPeaks = [&](const crl::audio::PeakPyramid& snapshot) {
    PostResult(job, kPlainPeaks, snapshot, {});
  };
  auto postBands = [&](const crl::audio::PeakPyramid& snapshot) {
    PostResult(job, kBandPeaks, snapshot, {});
  };
  std::string error;
  std::optional<BuildOutput> built;
  // Whatever a build throws fails its job; the worker goes on with the next.
  try {
    built = build_(job.item, job.streamIndex, job.bands, postPeaks, postBands, &cancel_, &error);
  } catch (const std::exception& failure) {
    built.reset();
    error = failure.what();
  } catch (...) {
    built.reset();
    error = "The waveform could not be built.";
  }
  if (!built) {
    PostFailure(job, std::move(error));
    return;
  }
  std::error_code ec;
  if (!folder_.empty()) fs::create_directories(fs::path(folder_), ec);
  const bool wrotePeaks = crl::audio::WritePeakFile(peaksPath, built->peaks);
  const bool wroteBands = job.bands && crl::audio::WriteBandPeakFile(bandsPath, built->bands);
  TrimCache();
  bool current = PostResult(job, kPlainPeaks, std::move(built->peaks), {});
  if (job.bands) current = PostResult(job, kBandPeaks, std::move(built->bands), {}) && current;
  if (!current) {
    if (wrotePeaks) crl::platform::RemoveFile(peaksPath);
    if (wroteBands) crl::platform::RemoveFile(bandsPath);
  }
}

void PeakQueue::PostFailure(const Job& job, std::string error) {
  crl::audio::PeakPyramid failed;
  failed.complete = true;
  PostResult(job, job.bands ? kBandPeaks : kPlainPeaks, std::move(failed), std::move(error));
}

bool PeakQueue::PostResult(const Job& job, std::int32_t kind, crl::audio::PeakPyramid pyramid,
                           std::string error) {
  std::lock_guard lock(mutex_);
  const auto generation = generations_.find(job.mediaId);
  if (generation == generations_.end() || generation->second != job.generation) return false;
  if (stopping_) return true;
  results_.push_back(Result{job.ownerGeneration, job.mediaId, job.streamIndex,
                            MediaSourceIdentityOf(job.item), kind, std::move(pyramid),
                            std::move(error)});
  return true;
}

void PeakQueue::FinishJob(const Job& job) {
  std::lock_guard lock(mutex_);
  pending_.erase(PendingKey{job.bands, job.streamIndex, job.mediaId, job.ownerGeneration});
  running_.erase(job.mediaId);
  if (currentMedia_ == job.mediaId) currentMedia_ = 0;
  ReleaseGeneration(job.mediaId);
}

}  // namespace rhv::media
