#pragma once

#include <cstdint>
#include <string_view>

namespace rhv::project {

// The motion models of a stabilization analysis, as stored in MediaStabilization::model.
inline constexpr std::int32_t kStabilizationTranslation = 0;
inline constexpr std::int32_t kStabilizationSimilarity = 1;
inline constexpr std::int32_t kStabilizationHomography = 2;

// "translation", "similarity" or "homography", compared exactly. An unknown name, or no
// output, gives false and leaves the output as it was.
bool ParseStabilizationModel(std::string_view name, std::int32_t* model);

// "translation" for 0, "homography" for 2, "similarity" for every other number.
std::string_view StabilizationModelName(std::int32_t model);

}  // namespace rhv::project
