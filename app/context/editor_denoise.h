#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/analyses/denoise/denoise_analysis_job.h"

namespace rhv::app {

// A De-noise run: the analysis job working on copies of the clips, and what the project was
// when it started, so that a result measured on clips edited since is never written.
struct DenoiseRunState {
  static constexpr std::size_t kMaxClips = media::DenoiseAnalysisJob::kMaxRequests;

  std::unique_ptr<media::DenoiseAnalysisJob> job;
  std::vector<std::uint64_t> clipIds;  // each once, in request order
  std::uint64_t sequenceId = 0;
  std::uint64_t generation = 0;
  std::uint64_t revision = 0;
  double progress = 0.0;
  // Kept after the run until the next start.
  std::u16string statusText;
  bool applied = false;
};

}  // namespace rhv::app
