#include "engine/plans/plan_previews.h"

#include <memory>

#include <gtest/gtest.h>

namespace rhv::engine {
namespace {

ProgramFramePlan CanvasPlan(std::int32_t width, std::int32_t height) {
  ProgramFramePlan plan;
  plan.canvasWidth = plan.outputWidth = width;
  plan.canvasHeight = plan.outputHeight = height;
  return plan;
}

TEST(PlanPreviewsTest, PreviewReductionDividesTheCanvasDownEveryNestedPlan) {
  struct Case {
    std::int32_t divisor;
    std::int32_t width;
    std::int32_t height;
  };
  for (const Case c : {Case{0, 1920, 1080}, Case{1, 1920, 1080}, Case{4, 480, 270},
                       Case{2000, 1, 1}}) {
    SCOPED_TRACE(c.divisor);
    auto nested = std::make_shared<ProgramFramePlan>(CanvasPlan(1280, 720));
    ProgramFramePlan plan = CanvasPlan(1920, 1080);
    plan.layers.emplace_back().nestedPlan = nested;
    ScaleProgramFramePlan(plan, c.divisor);
    EXPECT_EQ(plan.outputWidth, c.width);
    EXPECT_EQ(plan.outputHeight, c.height);
    EXPECT_NE(plan.layers[0].nestedPlan, nested);
    EXPECT_EQ(nested->outputWidth, 1280);  // the shared plan stays as it was
  }
  ProgramFramePlan noCanvas;
  noCanvas.outputWidth = 800;
  noCanvas.outputHeight = 600;
  ScaleProgramFramePlan(noCanvas, 2);
  EXPECT_EQ(noCanvas.outputWidth, 400);
  EXPECT_EQ(noCanvas.outputHeight, 300);
}

TEST(PlanPreviewsTest, PreviewsOnTrialNeverReplaceThePlansOwn) {
  ProgramFramePlan plan;
  ProgramLayer& title = plan.layers.emplace_back();
  title.isTitle = 1;
  title.clip.id = 4;
  rhv::project::Effect own;
  own.id = 1;
  plan.effectPreview = own;
  rhv::project::Effect trial;
  trial.id = 2;
  rhv::project::TitleAnimation animation;
  animation.enabled = true;
  EXPECT_TRUE(ApplyPlanPreviews(plan, trial, {4}, animation, 4));
  EXPECT_EQ(plan.effectPreview->id, 1u);
  EXPECT_TRUE(plan.effectPreviewClipIds.empty());
  EXPECT_FALSE(ApplyPlanPreviews(plan, trial, {4}, animation, 4));
  EXPECT_TRUE(ApplyTitlePreview(plan));
  EXPECT_TRUE(plan.layers[0].clip.title.animation.enabled);
  plan.titleAnimationPreviewClipId = 5;
  EXPECT_FALSE(ApplyTitlePreview(plan));
}

}  // namespace
}  // namespace rhv::engine
