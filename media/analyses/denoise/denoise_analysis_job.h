#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "project/clips/clip.h"
#include "project/clips/media_item.h"
#include "project/records/denoise_profile.h"

namespace rhv::media {

// One clip whose noise profile is measured, with its media item, both copied when the run starts.
struct DenoiseRequest {
  rhv::project::Clip clip;
  rhv::project::MediaItem item;
};

struct DenoiseResult {
  std::vector<std::shared_ptr<const crl::dsp::DenoiseProfile>> profiles;  // in request order
  std::string error;  // the first failure, which ends the run
  bool canceled = false;
};

// The noise profiles of 1 to 64 clips, measured by one background task per run: each clip's
// source range is decoded at 48 kHz through the spectral de-noiser, which learns the noise. The
// UI thread polls it and takes the result once. Destroying the job cancels the task and waits
// for it.
class DenoiseAnalysisJob {
 public:
  static constexpr std::size_t kMaxRequests = 64;

  DenoiseAnalysisJob() = default;
  ~DenoiseAnalysisJob();
  DenoiseAnalysisJob(const DenoiseAnalysisJob&) = delete;
  DenoiseAnalysisJob& operator=(const DenoiseAnalysisJob&) = delete;

  // False for no requests, more than 64, or while a result has not been taken. Throws
  // std::system_error when the task's thread cannot start.
  bool Start(std::vector<DenoiseRequest> requests);
  bool HasResult() const;
  // Waits for the task when it still runs; a result is taken once (later calls give an empty
  // result).
  DenoiseResult TakeResult();
  void RequestCancel();
  // Read by the UI thread while the task writes them.
  float Progress() const { return progress_.load(); }
  std::uint64_t CurrentClipId() const { return currentClipId_.load(); }

  // The analysis itself, on the calling thread; exposed for its tests.
  static DenoiseResult Run(const std::vector<DenoiseRequest>& requests,
                           const std::atomic<bool>& cancel, std::atomic<float>& progress,
                           std::atomic<std::uint64_t>& currentClipId);

 private:
  void JoinTask();

  std::atomic<bool> cancel_{false};
  std::atomic<float> progress_{0.0f};
  std::atomic<std::uint64_t> currentClipId_{0};
  std::future<DenoiseResult> result_;
  std::thread task_;
};

}  // namespace rhv::media
