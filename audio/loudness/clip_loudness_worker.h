#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/loudness/loudness_meter.h"

namespace rhv::media {

// Measures a list of clips one after another on its own thread; the UI thread polls the progress
// and takes the results.
class ClipLoudnessWorker {
 public:
  struct Job {
    uint64_t clipId = 0;
    project::Clip clip;
    project::MediaItem mediaItem;
  };
  struct Result {
    uint64_t clipId = 0;
    ClipLoudnessMeasurement measurement;
  };

  explicit ClipLoudnessWorker(OpenClipDecoder open);
  ~ClipLoudnessWorker();
  ClipLoudnessWorker(const ClipLoudnessWorker&) = delete;
  ClipLoudnessWorker& operator=(const ClipLoudnessWorker&) = delete;

  // Stops a running batch (dropping its untaken results) and measures these clips.
  void Start(std::vector<Job> jobs);
  void Stop();
  // The batch ends on its own: every remaining job comes back canceled.
  void RequestCancel();
  std::vector<Result> TakeResults();

  // Progress, written by the batch thread and polled by the UI thread.
  std::atomic<bool> running{false};
  std::atomic<uint64_t> jobCount{0};
  std::atomic<uint64_t> jobsDone{0};
  std::atomic<uint64_t> currentClipId{0};
  std::atomic<double> currentSeconds{0.0};

 private:
  void Body(std::vector<Job> jobs);

  OpenClipDecoder open_;
  std::atomic<bool> cancel_{false};
  std::mutex lock_;
  std::vector<Result> results_;
  std::thread thread_;
};

}  // namespace rhv::media
