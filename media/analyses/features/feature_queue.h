#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/analysis/voice_activity.h"
#include "audio/features/feature_track.h"
#include "media/analyses/features/audio_feature_builder.h"
#include "media/analyses/identity/media_source_identity.h"
#include "project/clips/media_item.h"

namespace rhv::media {

struct FeatureQueueStatus {
  std::uint64_t mediaId = 0;  // 0 when idle
  std::int32_t stream = 0;
  bool busy = false;
  double seconds = 0.0;  // decoded so far by the running build
};

// Builds the audio features and speech activity of (media id, stream) pairs on one below-normal
// worker, serves them from the peaks folder's ".faf" and ".vad" files when both read, writes
// them there after a build and trims the folder to its byte budget (oldest files first, every
// kind of file). Results carry what they were made for; a request, cancel or change that makes a
// job stale keeps its result from ever being returned, and a stale build's files are deleted.
// Everything but the worker belongs to the UI thread. Must not be destroyed from its own build.
class FeatureQueue {
 public:
  using BuildCallback = std::function<std::optional<crl::audio::FeatureTrack>(
      const rhv::project::MediaItem& item, std::int32_t streamIndex,
      const AudioFeatureBuilder::Progress& progress, const std::atomic<bool>* cancel,
      std::string* error, const std::atomic<bool>* pause, crl::audio::VadTrack* vad)>;

  // What a request was made from; a key asked again with an equal identity is not rebuilt.
  struct JobIdentity {
    std::uint64_t ownerGeneration = 0;
    MediaSourceIdentity source;
    std::u16string decodePath;  // the optimized media once ready, else the source
    std::int32_t channels = 1;  // 1 for a mono item, else 2
    friend bool operator==(const JobIdentity&, const JobIdentity&) = default;
  };

  struct Result {
    std::uint64_t ownerGeneration = 0;
    std::uint64_t jobGeneration = 0;
    std::uint64_t mediaId = 0;
    std::int32_t streamIndex = 0;
    MediaSourceIdentity source;
    std::shared_ptr<const crl::audio::FeatureTrack> features;  // both empty on failure
    std::shared_ptr<const crl::audio::VadTrack> voice;
    std::string error;
  };

  // An empty callback means AudioFeatureBuilder::BuildForMedia. A budget of 0 trims nothing.
  // Throws std::system_error when the worker cannot start.
  FeatureQueue(std::u16string folder, std::uint64_t budget, BuildCallback build = {});
  ~FeatureQueue();
  FeatureQueue(const FeatureQueue&) = delete;
  FeatureQueue& operator=(const FeatureQueue&) = delete;

  // False while stopping or when the key is already known with an equal identity. A changed
  // identity drops the key's queued and unread work and interrupts its running build.
  bool Request(std::uint64_t mediaId, const rhv::project::MediaItem& item,
               std::int32_t streamIndex, std::uint64_t ownerGeneration);
  void Cancel(std::uint64_t mediaId);
  void CancelAll();
  FeatureQueueStatus Status() const;
  bool IsIdle(std::uint64_t mediaId) const;
  std::vector<Result> TakeResults();
  // Set while playback runs: builds then wait 2 ms per block.
  void SetPause(bool pause);

 private:
  using Key = std::pair<std::uint64_t, std::int32_t>;
  struct Job {
    std::uint64_t ownerGeneration = 0;
    std::uint64_t generation = 0;
    std::uint64_t mediaId = 0;
    rhv::project::MediaItem item;
    std::int32_t streamIndex = 0;
  };

  void WorkerMain();
  void RunJob(const Job& job);
  // False when the job became stale (or the queue is stopping): nothing was posted.
  bool Post(const Job& job, std::shared_ptr<const crl::audio::FeatureTrack> features,
            std::shared_ptr<const crl::audio::VadTrack> voice, std::string error);
  void FinishJob(const Job& job);
  // Drops the key's generation counter once nothing refers to it (mutex held).
  void ReleaseIfIdle(const Key& key);
  bool KeyIsQueuedOrRunning(const Key& key) const;

  const std::u16string folder_;
  const std::uint64_t budget_;
  const BuildCallback build_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::map<Key, JobIdentity> known_;
  std::map<Key, std::uint64_t> generations_;
  std::set<std::uint64_t> running_;
  std::uint64_t currentMedia_ = 0;
  std::int32_t currentStream_ = 0;
  std::vector<Result> results_;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> pause_{false};
  // Written by the worker and read by Status from the UI thread, without the lock.
  std::atomic<double> progressSeconds_{0.0};
  std::thread worker_;
};

}  // namespace rhv::media
