#include "media/analyses/optimized/transcode_estimate.h"

#include <algorithm>
#include <cmath>

#include "platform/time/rational.h"

namespace rhv::media {

double EstimateTranscodeWork(const rhv::project::MediaItem& item, std::int32_t outputWidth,
                             std::int32_t outputHeight) {
  const crl::Rational& interpreted = item.interpretation.frameRate;
  const crl::Rational rate =
      interpreted.num != 0 && interpreted.den != 0 ? interpreted : item.frameRate;
  double fps = rate.den != 0 ? static_cast<double>(rate.num) / static_cast<double>(rate.den) : 0.0;
  if (!std::isfinite(fps) || fps <= 0.0) fps = 30.0;
  const double seconds = item.duration > 0 ? static_cast<double>(item.duration) /
                                                 static_cast<double>(crl::kTicksPerSecond)
                                           : 1.0;
  const double weight = static_cast<double>(std::max(1, outputWidth)) *
                        static_cast<double>(std::max(1, outputHeight)) / 2073600.0 * fps * seconds;
  return std::max(weight, 1.0);
}

float BlendQueueProgress(double finishedWeight, double remainingWeight, double runningWeight,
                         double runningFraction) {
  const double total = finishedWeight + remainingWeight;
  if (!(total > 0.0)) return 0.0f;
  const double fraction = std::isnan(runningFraction) ? 0.0 : std::clamp(runningFraction, 0.0, 1.0);
  const double progress = (fraction * runningWeight + finishedWeight) / total;
  // A NaN fraction or weight must not reach the progress bar.
  if (std::isnan(progress)) return 0.0f;
  return static_cast<float>(std::clamp(progress, 0.0, 1.0));
}

}  // namespace rhv::media
