#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "audio/peaks/peak_pyramid.h"
#include "media/analyses/identity/media_source_identity.h"
#include "media/analyses/peaks/waveform_peaks.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// Builds the waveform peaks (and on request the three-band peaks) of (media id, stream) pairs on
// one below-normal worker, serving them from the peaks folder's ".fpk" and ".fbp" files when they
// read and writing them there after a build. While a build runs, snapshots of the pyramid go out
// as incomplete results, so a long file's waveform grows on screen. Results of work that was
// cancelled or discarded are refused and the files written for them deleted. After each build,
// and on a maintenance request once the queue has drained, the folder is trimmed to the byte
// budget, oldest files first, whatever their kind. Must not be destroyed from its own build.
class PeakQueue {
 public:
  struct BuildOutput {
    crl::audio::PeakPyramid peaks;
    crl::audio::PeakPyramid bands;  // empty unless bands were asked for
  };
  using BuildCallback = std::function<std::optional<BuildOutput>(
      const rhv::project::MediaItem& item, std::int32_t streamIndex, bool bands,
      const PeakProgress& peaksProgress, const PeakProgress& bandsProgress,
      const std::atomic<bool>* cancel, std::string* error)>;

  static constexpr std::int32_t kPlainPeaks = 0;
  static constexpr std::int32_t kBandPeaks = 1;

  struct Result {
    std::uint64_t ownerGeneration = 0;
    std::uint64_t mediaId = 0;
    std::int32_t streamIndex = 0;
    MediaSourceIdentity source;
    std::int32_t kind = kPlainPeaks;
    // Complete for a final result, incomplete for a snapshot; a failure is complete and empty.
    crl::audio::PeakPyramid pyramid;
    std::string error;
  };

  // An empty callback builds with BuildWaveformPeaks or BuildWaveformPeaksAndBands. A budget of
  // 0 trims nothing. Throws std::system_error when the worker cannot start.
  PeakQueue(std::u16string folder, std::uint64_t budget, BuildCallback build = {});
  ~PeakQueue();
  PeakQueue(const PeakQueue&) = delete;
  PeakQueue& operator=(const PeakQueue&) = delete;

  // False while stopping or when (bands, stream, media id, owner generation) is already pending.
  bool Request(std::uint64_t mediaId, const rhv::project::MediaItem& item,
               std::int32_t streamIndex, std::uint64_t ownerGeneration, bool bands);
  // Drops the media's work and unread results and stops its running build.
  void Cancel(std::uint64_t mediaId);
  // As Cancel, but a running build of the media finishes; its results are refused.
  void Discard(std::uint64_t mediaId);
  void CancelAll();
  bool IsIdle(std::uint64_t mediaId) const;
  // Trims the folder once the queued work is done.
  void RequestMaintenance();
  // Whether a maintenance trim finished since the last call.
  bool TakeMaintenanceDone();
  std::vector<Result> TakeResults();

 private:
  using PendingKey = std::tuple<bool, std::int32_t, std::uint64_t, std::uint64_t>;
  struct Job {
    std::uint64_t ownerGeneration = 0;
    std::uint64_t generation = 0;
    std::uint64_t mediaId = 0;
    rhv::project::MediaItem item;
    std::int32_t streamIndex = 0;
    bool bands = false;
  };

  void WorkerMain();
  void RunJob(const Job& job);
  // False when the job became stale: the caller deletes what it wrote.
  bool PostResult(const Job& job, std::int32_t kind, crl::audio::PeakPyramid pyramid,
                  std::string error);
  void PostFailure(const Job& job, std::string error);
  void FinishJob(const Job& job);
  void TrimCache();
  void DropMedia(std::uint64_t mediaId);
  // Drops the media's generation counter once nothing names it (mutex held).
  void ReleaseGeneration(std::uint64_t mediaId);

  const std::u16string folder_;
  const std::uint64_t budget_;
  const BuildCallback build_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::set<PendingKey> pending_;
  std::map<std::uint64_t, std::uint64_t> generations_;
  std::set<std::uint64_t> running_;
  std::uint64_t currentMedia_ = 0;
  std::vector<Result> results_;
  bool stopping_ = false;
  bool maintenanceRequested_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> maintenanceDone_{false};
  std::thread worker_;
};

}  // namespace rhv::media
