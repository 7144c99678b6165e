#include "engine/plans/plan_previews.h"

#include <algorithm>
#include <memory>

namespace rhv::engine {

void ScaleProgramFramePlan(ProgramFramePlan& plan, std::int32_t divisor) {
  divisor = std::max(divisor, 1);
  const std::int32_t width = plan.canvasWidth > 0 ? plan.canvasWidth : plan.outputWidth;
  const std::int32_t height = plan.canvasHeight > 0 ? plan.canvasHeight : plan.outputHeight;
  plan.outputWidth = std::max(1, width / divisor);
  plan.outputHeight = std::max(1, height / divisor);
  for (ProgramLayer& layer : plan.layers) {
    if (!layer.nestedPlan) continue;
    layer.nestedPlan = std::make_shared<ProgramFramePlan>(*layer.nestedPlan);
    ScaleProgramFramePlan(*layer.nestedPlan, divisor);
  }
}

bool ApplyPlanPreviews(ProgramFramePlan& plan,
                       const std::optional<rhv::project::Effect>& effect,
                       const std::vector<std::uint64_t>& effectClipIds,
                       const std::optional<rhv::project::TitleAnimation>& titleAnimation,
                       std::uint64_t titleClipId) {
  bool stored = false;
  if (effect && !plan.effectPreview) {
    plan.effectPreview = effect;
    plan.effectPreviewClipIds = effectClipIds;
    stored = true;
  }
  if (titleAnimation && !plan.titleAnimationPreview) {
    plan.titleAnimationPreview = titleAnimation;
    plan.titleAnimationPreviewClipId = titleClipId;
    stored = true;
  }
  return stored;
}

bool ApplyTitlePreview(ProgramFramePlan& plan) {
  if (!plan.titleAnimationPreview) return false;
  for (ProgramLayer& layer : plan.layers) {
    if (layer.isTitle != 0 && !layer.slate && layer.clip.id == plan.titleAnimationPreviewClipId) {
      layer.clip.title.animation = *plan.titleAnimationPreview;
      return true;
    }
  }
  return false;
}

}  // namespace rhv::engine
