#include "engine/effects/analysis_paths.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/time/tick_math.h"

namespace rhv::engine {
namespace {

// A follower of the held series that moves only when the value leaves its dead zone.
std::vector<double> FollowWithin(const std::vector<double>& held, double deadzone) {
  std::vector<double> out(held.size());
  double follower = held.empty() ? 0.0 : held.front();
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (held[i] - follower > deadzone) {
      follower = held[i] - deadzone;
    } else if (held[i] - follower < -deadzone) {
      follower = held[i] + deadzone;
    }
    out[i] = follower;
  }
  return out;
}

// The moving average of a centred window of radius h, by prefix sums.
std::vector<float> CorrectionAgainstMean(const std::vector<double>& series, std::int64_t h) {
  const std::size_t n = series.size();
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + series[i];
  std::vector<float> out(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t lo = j >= static_cast<std::size_t>(h) ? j - static_cast<std::size_t>(h) : 0;
    const std::size_t hi = std::min(j + static_cast<std::size_t>(h) + 1, n);
    const double mean = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
    out[j] = static_cast<float>(series[j] - mean);
  }
  return out;
}

}  // namespace

std::vector<double> GaussianSmoothSeries(const std::vector<double>& series, double smoothness) {
  const double s = std::clamp(smoothness, 0.0, 1.0);
  const auto n = static_cast<std::int64_t>(std::lround(s * s * 45.0));
  if (n <= 0 || series.empty()) return series;
  const double sigma = std::max(static_cast<double>(n) / 2.5, 0.5);
  std::vector<double> weights(static_cast<std::size_t>(n) + 1);
  for (std::int64_t j = 0; j <= n; ++j) {
    weights[static_cast<std::size_t>(j)] =
        std::exp(-static_cast<double>(j * j) / (2.0 * sigma * sigma));
  }
  const auto last = static_cast<std::int64_t>(series.size()) - 1;
  std::vector<double> out(series.size());
  for (std::int64_t k = 0; k <= last; ++k) {
    double sum = 0.0;
    double weight = 0.0;
    for (std::int64_t o = -n; o <= n; ++o) {
      const double w = weights[static_cast<std::size_t>(std::llabs(o))];
      sum += w * series[static_cast<std::size_t>(std::clamp<std::int64_t>(k + o, 0, last))];
      weight += w;
    }
    out[static_cast<std::size_t>(k)] =
        weight > 0.0 ? sum / weight : series[static_cast<std::size_t>(k)];
  }
  return out;
}

FollowAimPath SmoothFollowAimPath(const std::vector<rhv::project::TrackedTargetSample>& points,
                                  double deadzone, double smoothness) {
  const std::size_t n = points.size();
  std::vector<double> xs(n);
  std::vector<double> ys(n);
  double heldX = 0.5;
  double heldY = 0.5;
  std::optional<std::size_t> firstValid;
  for (std::size_t i = 0; i < n; ++i) {
    const bool valid = points[i].present != 0 && (points[i].flags & 1) == 0;
    if (valid) {
      heldX = points[i].x;
      heldY = points[i].y;
      if (!firstValid) firstValid = i;
    }
    xs[i] = heldX;
    ys[i] = heldY;
  }
  if (!firstValid) return FollowAimPath(n);
  for (std::size_t i = 0; i < *firstValid; ++i) {
    xs[i] = xs[*firstValid];
    ys[i] = ys[*firstValid];
  }
  const double d = std::max(deadzone, 0.0);
  xs = GaussianSmoothSeries(FollowWithin(xs, d), smoothness);
  ys = GaussianSmoothSeries(FollowWithin(ys, d), smoothness);
  FollowAimPath path(n);
  for (std::size_t i = 0; i < n; ++i) path[i] = {xs[i], ys[i]};
  return path;
}

StabilizationCorrectionPath ComputeStabilizationCorrection(const std::vector<double>& x,
                                                           const std::vector<double>& y,
                                                           double smoothnessPercent) {
  StabilizationCorrectionPath path;
  path.x.assign(x.size(), 0.0f);
  path.y.assign(y.size(), 0.0f);
  const double s = std::clamp(smoothnessPercent / 100.0, 0.0, 1.0);
  if (x.size() < 2 || x.size() != y.size() || s <= 0.0) return path;
  const std::int64_t h = std::max<std::int64_t>(1, std::lround(s * 30.0 + 1.0));
  path.x = CorrectionAgainstMean(x, h);
  path.y = CorrectionAgainstMean(y, h);
  return path;
}

FollowAimPathCache& FollowAimPathCache::Instance() {
  static FollowAimPathCache* cache = new FollowAimPathCache();  // lives until exit
  return *cache;
}

std::shared_ptr<const FollowAimPath> FollowAimPathCache::Get(
    std::uint64_t mediaKey, const rhv::project::MediaTrackedTarget& target, double deadzone,
    double smoothness) {
  if (!target.samples || target.samples->empty()) return nullptr;
  const Key key{mediaKey, target.id, target.samples, std::llround(deadzone * 1000.0),
                std::llround(smoothness * 100.0)};
  return cache_.Get(key, [&] {
    auto path = std::make_shared<const FollowAimPath>(
        SmoothFollowAimPath(*target.samples, deadzone, smoothness));
    const std::uint64_t cost = 16 * path->size() + 12 * target.samples->size();
    return std::pair{std::shared_ptr<const FollowAimPath>(path), cost};
  });
}

StabilizationPathCache& StabilizationPathCache::Instance() {
  static StabilizationPathCache* cache = new StabilizationPathCache();  // lives until exit
  return *cache;
}

std::shared_ptr<const StabilizationCorrectionPath> StabilizationPathCache::Get(
    std::uint64_t mediaKey, const rhv::project::MediaStabilization& analysis, double smoothness) {
  if (!analysis.samples || analysis.samples->empty()) return nullptr;
  const auto percent =
      static_cast<std::int32_t>(std::lround(std::clamp(smoothness, 0.0, 1.0) * 100.0));
  const Key key{mediaKey, analysis.samples, percent};
  return cache_.Get(key, [&] {
    // The camera's path: the motion summed frame by frame, as fractions of the frame.
    const auto& samples = *analysis.samples;
    std::vector<double> x(samples.size(), 0.0);
    std::vector<double> y(samples.size(), 0.0);
    if (analysis.analyzedWidth > 0 && analysis.analyzedHeight > 0) {
      double sumX = 0.0;
      double sumY = 0.0;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].valid != 0) {
          sumX += samples[i].dx / static_cast<double>(analysis.analyzedWidth);
          sumY += samples[i].dy / static_cast<double>(analysis.analyzedHeight);
        }
        x[i] = sumX;
        y[i] = sumY;
      }
    }
    auto path = std::make_shared<const StabilizationCorrectionPath>(
        ComputeStabilizationCorrection(x, y, percent));
    const std::uint64_t cost = 4 * path->x.size() + 4 * path->y.size() + 20 * samples.size();
    return std::pair{std::shared_ptr<const StabilizationCorrectionPath>(path), cost};
  });
}

std::pair<float, float> SampleStabilizationOffset(const rhv::project::MediaItem& media,
                                                  std::int64_t sourceTick,
                                                  std::int32_t surfaceWidth,
                                                  std::int32_t surfaceHeight, double strength,
                                                  double smoothness) {
  if (!media.stabilization) return {0.0f, 0.0f};
  const rhv::project::MediaStabilization& analysis = *media.stabilization;
  const std::int64_t frame = crl::FrameDuration(analysis.frameRate);
  if (frame <= 0) return {0.0f, 0.0f};
  const auto path = StabilizationPathCache::Instance().Get(
      media.id, analysis, static_cast<double>(static_cast<float>(smoothness / 100.0)));
  const float amount = std::clamp(static_cast<float>(strength / 100.0), 0.0f, 1.0f);
  if (!path || path->x.size() < 2 || path->x.size() != path->y.size() || amount <= 0.0f) {
    return {0.0f, 0.0f};
  }
  const double last = static_cast<double>(path->x.size() - 1);
  const double u = std::clamp(static_cast<double>(sourceTick) / static_cast<double>(frame), 0.0,
                              last);
  const auto i = static_cast<std::size_t>(std::floor(u));
  const double f = u - static_cast<double>(i);
  const std::size_t j = std::min(path->x.size() - 1, i + 1);
  const double cx = (path->x[i] + (path->x[j] - path->x[i]) * f) * amount;
  const double cy = (path->y[i] + (path->y[j] - path->y[i]) * f) * amount;
  return {static_cast<float>(surfaceWidth * cx), static_cast<float>(surfaceHeight * cy)};
}

}  // namespace rhv::engine
