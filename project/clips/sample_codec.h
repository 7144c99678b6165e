#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/clips/analysis_samples.h"

namespace rhv::project {

// Analysis series are stored in the project file as one Base64 text each: every sample packed
// into little-endian signed 16-bit fixed-point numbers (values beyond the range come back
// clamped, NaN as 0) and its bytes copied as they are. Tracked samples take 6 bytes, x and y
// at 1/16384; stabilization samples take 9 bytes, dx and dy at 1/64, the third parameter at
// 1/1000 and the fourth at 1/10000.
std::string EncodeTrackedSamples(std::span<const TrackedTargetSample> samples);
std::string EncodeStabilizationSamples(std::span<const StabilizationSample> samples);

// The decoders refuse text that is not strict Base64 or not a whole number of samples, and
// then leave the list empty. What they allocate is bounded by the length of the text.
bool DecodeTrackedSamples(std::string_view text, std::vector<TrackedTargetSample>& samples);
bool DecodeStabilizationSamples(std::string_view text, std::vector<StabilizationSample>& samples);

}  // namespace rhv::project
