#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/analyses/denoise/denoise_analysis_job.h"

namespace rhv::app {

// A De-noise run: the analysis job working on copies of the clips, and what the project was
// when it started, so that a result measured on clips edited since is never written. The job
// may be shared with whoever handed it over; replacing or dropping the record tells it to stop
// without waiting for it.
struct DenoiseRunState {
  static constexpr std::size_t kMaxClips = media::DenoiseAnalysisJob::kMaxRequests;

  std::shared_ptr<media::DenoiseAnalysisJob> job;
  std::vector<std::uint64_t> clipIds;  // each once, in request order
  std::uint64_t sequenceId = 0;
  std::uint64_t generation = 0;
  std::uint64_t revision = 0;
  double progress = 0.0;
  // Kept after the run until the next start.
  std::u16string statusText;
  bool applied = false;

  DenoiseRunState() = default;
  DenoiseRunState(const DenoiseRunState&) = delete;
  DenoiseRunState& operator=(const DenoiseRunState&) = delete;
  DenoiseRunState(DenoiseRunState&&) = default;
  DenoiseRunState& operator=(DenoiseRunState&& other) noexcept {
    if (this == &other) return *this;
    if (job) job->RequestCancel();
    job = std::move(other.job);
    clipIds = std::move(other.clipIds);
    sequenceId = other.sequenceId;
    generation = other.generation;
    revision = other.revision;
    progress = other.progress;
    statusText = std::move(other.statusText);
    applied = other.applied;
    return *this;
  }
  ~DenoiseRunState() {
    if (job) job->RequestCancel();
  }
};

}  // namespace rhv::app
