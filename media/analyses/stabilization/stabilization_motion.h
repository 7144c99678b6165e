#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace rhv::media {

// The cumulative global motion of a picture over time, measured for the Stabilize effect.
struct StabilizationMotion {
  std::vector<std::int64_t> times;  // presentation ticks of the samples, increasing
  std::vector<float> x;  // picture widths moved since the first sample (positive: right)
  std::vector<float> y;  // picture heights moved since the first sample (positive: down)
  std::int32_t streamIndex = 0;
  bool valid = false;  // at least two samples were measured
};

// The luma grid is 96 columns wide and tall enough to keep the picture's aspect, but never
// taller than this: a 1 × 16384 stream would otherwise ask for a grid of about 600 MB.
inline constexpr std::int32_t kStabilizationGridWidth = 96;
inline constexpr std::int32_t kStabilizationMaxGridHeight = 1024;

std::int32_t StabilizationGridHeight(std::int32_t width, std::int32_t height);

// Decodes the file from its start and measures the shift between samples at least two frame
// durations apart by matching the column and row sums of a small luma grid. `pauseUntil` (steady
// clock microseconds, may be null; 0 means no pause) holds the analysis while it lies in the
// future; `progress` (may be null) follows the frames read. Refused, failed or canceled analyses
// give the invalid result with `error` (may be null) saying why; success leaves `error` alone.
StabilizationMotion AnalyzeStabilizationMotion(const std::u16string& path, std::int64_t duration,
                                               std::int64_t rateNum, std::int64_t rateDen,
                                               std::int32_t width, std::int32_t height,
                                               const std::atomic<bool>& cancel, std::string* error,
                                               const std::atomic<std::int64_t>* pauseUntil,
                                               std::atomic<float>* progress);

// Pearson correlation of previous[j] with current[j + shift] over their overlap; -1e300 when the
// overlap is shorter than a quarter of the profile or either side is flat.
double ProfileCorrelation(const std::vector<float>& previous, const std::vector<float>& current,
                          std::int32_t shift);
// The shift within ±range (and half the length) that correlates best; 0 when none does.
std::int32_t EstimateProfileShift(const std::vector<float>& previous,
                                  const std::vector<float>& current, std::int32_t range);
// Mean Rec. 601 luma of each cell of a grid laid over BGRA pixels.
void DownscaleToLuma(const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                     std::int32_t stride, std::int32_t gridWidth, std::int32_t gridHeight,
                     std::vector<float>& grid);

}  // namespace rhv::media
