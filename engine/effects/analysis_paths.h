#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/effects/path_cache.h"
#include "project/clips/analysis_samples.h"
#include "project/clips/media_item.h"

// Smoothed paths over a clip's media analyses: where a tracked subject is followed to, and how
// far each frame is shifted to cancel camera shake.
namespace rhv::engine {

struct FollowAimSample {
  double x = 0.5;  // fractions of the frame; the centre is (0.5, 0.5)
  double y = 0.5;
};
using FollowAimPath = std::vector<FollowAimSample>;

// Per analysed frame, the shift that cancels the shake, as fractions of the frame size.
struct StabilizationCorrectionPath {
  std::vector<float> x;
  std::vector<float> y;
};

// A centred moving average of the series, its width growing with the square of the
// smoothness (0..1); the ends repeat their values.
std::vector<double> GaussianSmoothSeries(const std::vector<double>& series, double smoothness);

// The subject's path held across frames it was lost in, followed only as far as needed to keep
// it within `deadzone` of the view, then smoothed.
FollowAimPath SmoothFollowAimPath(const std::vector<rhv::project::TrackedTargetSample>& points,
                                  double deadzone, double smoothness);

// The difference between the camera's cumulative path and its moving average over a radius
// that grows with the smoothness percent.
StabilizationCorrectionPath ComputeStabilizationCorrection(const std::vector<double>& x,
                                                           const std::vector<double>& y,
                                                           double smoothnessPercent);

// The process-wide caches of computed paths, shared by every render thread: at most 24 paths
// and 64 MiB each, the least recently used going first. A path handed out stays valid after
// its entry goes.
class FollowAimPathCache {
 public:
  static FollowAimPathCache& Instance();
  // Nothing when the target has no samples.
  std::shared_ptr<const FollowAimPath> Get(std::uint64_t mediaKey,
                                           const rhv::project::MediaTrackedTarget& target,
                                           double deadzone, double smoothness);
  void Clear() { cache_.Clear(); }
  std::size_t size() const { return cache_.size(); }

 private:
  struct Key {
    std::uint64_t media = 0;
    std::uint64_t target = 0;
    rhv::project::TrackedTargetSampleList samples;  // by identity
    std::int64_t deadzone = 0;                       // thousandths
    std::int64_t smoothness = 0;                     // hundredths
    friend bool operator==(const Key&, const Key&) = default;
  };
  PathCache<Key, FollowAimPath> cache_;
};

class StabilizationPathCache {
 public:
  static StabilizationPathCache& Instance();
  // Nothing when the analysis has no samples.
  std::shared_ptr<const StabilizationCorrectionPath> Get(
      std::uint64_t mediaKey, const rhv::project::MediaStabilization& analysis,
      double smoothness);
  void Clear() { cache_.Clear(); }
  std::size_t size() const { return cache_.size(); }

 private:
  struct Key {
    std::uint64_t media = 0;
    rhv::project::StabilizationSampleList samples;  // by identity
    std::int32_t smoothnessPercent = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  PathCache<Key, StabilizationCorrectionPath> cache_;
};

// The "Stabilize" shift of the frame at the source tick, in surface pixels; (0, 0) without a
// usable analysis.
std::pair<float, float> SampleStabilizationOffset(const rhv::project::MediaItem& media,
                                                  std::int64_t sourceTick,
                                                  std::int32_t surfaceWidth,
                                                  std::int32_t surfaceHeight, double strength,
                                                  double smoothness);

}  // namespace rhv::engine
