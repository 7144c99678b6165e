#include "project/clips/stabilization_model.h"

namespace rhv::project {

bool ParseStabilizationModel(std::string_view name, std::int32_t* model) {
  if (model == nullptr) return false;
  if (name == "translation") {
    *model = kStabilizationTranslation;
  } else if (name == "similarity") {
    *model = kStabilizationSimilarity;
  } else if (name == "homography") {
    *model = kStabilizationHomography;
  } else {
    return false;
  }
  return true;
}

std::string_view StabilizationModelName(std::int32_t model) {
  if (model == kStabilizationTranslation) return "translation";
  if (model == kStabilizationHomography) return "homography";
  return "similarity";
}

}  // namespace rhv::project
