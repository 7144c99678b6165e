#include "engine/plans/plan_queries.h"

#include <algorithm>
#include <memory>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_types.h"

namespace rhv::engine {
namespace {

// Media-like layers with the clip's own effects and masks decide whether one layer can pass as
// decoded.
bool LayerNeedsGeneralCompositing(const ProgramLayer& layer, std::int64_t planTime) {
  if (layer.nestedPlan || layer.isFill != 0 || layer.isAdjustment != 0 || layer.slate ||
      !layer.clip.masks.empty()) {
    return true;
  }
  const std::int64_t clipTime =
      std::clamp<std::int64_t>(planTime - layer.clip.timelineStart, 0,
                               std::max<std::int64_t>(layer.clip.timelineDuration, 0));
  for (const rhv::project::Effect& effect : layer.clip.effects) {
    if (!effect.enabled) continue;
    if (effect.maskId != 0) return true;
    if (!rhv::project::IsAudioEffect(effect.type) &&
        !rhv::project::IsEffectNeutralAt(effect, clipTime)) {
      return true;
    }
  }
  return layer.transitionOpacity < 1.0f || layer.transitionMode != LayerTransitionMode::Plain;
}

bool ShowsAsDecoded(const ProgramFramePlan& plan, const ProgramLayer& layer) {
  const rhv::project::Clip& clip = layer.clip;
  if (!clip.opacity.opacity.IsUnkeyedAt(100.0) ||
      clip.opacity.blendMode != rhv::project::BlendMode::Normal || layer.inheritedOpacity < 0.999f) {
    return false;
  }
  if (!clip.crop.IsEmpty() || !layer.nestedCrop.IsEmpty()) return false;
  auto pick = [](std::int32_t nested, std::int32_t canvas, std::int32_t output) {
    return nested > 0 ? nested : canvas > 0 ? canvas : output;
  };
  const std::int32_t width = pick(layer.nestedCanvasWidth, plan.canvasWidth, plan.outputWidth);
  const std::int32_t height = pick(layer.nestedCanvasHeight, plan.canvasHeight, plan.outputHeight);
  return width > 0 && height > 0 && !clip.motion.uv.enabled &&
         clip.motion.IsIdentity(width, height) && layer.nestedMotionIsIdentity != 0;
}

// The plan itself when nobody else holds it, else a private copy put in its place.
ProgramFramePlan& PrivateNestedPlan(ProgramLayer& layer) {
  if (layer.nestedPlan.use_count() > 1) {
    layer.nestedPlan = std::make_shared<ProgramFramePlan>(*layer.nestedPlan);
  }
  return *layer.nestedPlan;
}

template <typename Change>
void ChangeWithNestedPlans(ProgramFramePlan& plan, const Change& change) {
  change(plan);
  for (ProgramLayer& layer : plan.layers) {
    if (layer.nestedPlan) ChangeWithNestedPlans(PrivateNestedPlan(layer), change);
  }
}

}  // namespace

bool IsGeneratedLayer(const ProgramLayer& layer) {
  return layer.compositeKind == LayerCompositeKind::Generated || layer.isTitle != 0 ||
         layer.isGraphic != 0 || layer.isBackdrop != 0 || layer.isParticle != 0;
}

bool IsDecodableMediaLayer(const ProgramLayer& layer) {
  return layer.isFill == 0 && layer.isColorMatte == 0 && layer.isAdjustment == 0 &&
         !IsGeneratedLayer(layer) && !layer.slate && !layer.nestedPlan &&
         !layer.smartTransition && layer.clip.id != 0;
}

const char* LayerKindName(const ProgramLayer& layer) {
  if (layer.isAdjustment != 0) return "adjustment";
  if (layer.isTitle != 0) return "title";
  if (layer.isGraphic != 0) return "graphic";
  if (layer.isBackdrop != 0) return "backdrop";
  if (layer.isParticle != 0) return "particle";
  if (layer.isVisualization != 0) return "visualization";
  if (layer.isColorMatte != 0) return "blank";
  if (layer.isFill != 0) return "solid";
  if (layer.nestedPlan) return "nested";
  return "video";
}

CompositionClass ClassifyPlan(const ProgramFramePlan& plan) {
  if (plan.outputRotationDegrees % 360 != 0 || plan.HasOutputTreatment() || plan.effectPreview ||
      plan.frameBlending != 0 || plan.layers.empty()) {
    return CompositionClass::General;
  }
  const ProgramLayer* single = nullptr;
  for (const ProgramLayer& layer : plan.layers) {
    if (IsGeneratedLayer(layer)) continue;
    if (single != nullptr) return CompositionClass::General;
    single = &layer;
  }
  if (single == nullptr || LayerNeedsGeneralCompositing(*single, plan.time)) {
    return CompositionClass::General;
  }
  return ShowsAsDecoded(plan, *single) ? CompositionClass::AsDecoded : CompositionClass::Processed;
}

bool GeneratedLayersOnTop(const ProgramFramePlan& plan) {
  bool generatedSeen = false;
  for (const ProgramLayer& layer : plan.layers) {
    if (IsGeneratedLayer(layer)) {
      generatedSeen = true;
    } else if (generatedSeen) {
      return false;
    }
  }
  return true;
}

bool IsSimplePlan(const ProgramFramePlan& plan) {
  if (plan.layers.empty()) return false;
  if (std::all_of(plan.layers.begin(), plan.layers.end(), IsGeneratedLayer)) return true;
  return ClassifyPlan(plan) != CompositionClass::General;
}

CompositionClass RemoveGeneratedLayers(ProgramFramePlan& plan) {
  std::erase_if(plan.layers, IsGeneratedLayer);
  for (ProgramLayer& layer : plan.layers) {
    if (layer.nestedPlan) RemoveGeneratedLayers(PrivateNestedPlan(layer));
  }
  plan.compositionClass = ClassifyPlan(plan);
  return plan.compositionClass;
}

void CollectMediaClipIds(const ProgramFramePlan& plan, std::vector<std::uint64_t>& clipIds) {
  for (const ProgramLayer& layer : plan.layers) {
    if (layer.smartTransition) {
      for (const auto& side : {layer.smartTransition->outgoingPlan,
                               layer.smartTransition->incomingPlan}) {
        if (side) CollectMediaClipIds(*side, clipIds);
      }
    } else if (layer.nestedPlan) {
      CollectMediaClipIds(*layer.nestedPlan, clipIds);
    }
    if (IsDecodableMediaLayer(layer) &&
        std::find(clipIds.begin(), clipIds.end(), layer.clip.id) == clipIds.end()) {
      clipIds.push_back(layer.clip.id);
    }
  }
}

void SetPlanFrameBlending(ProgramFramePlan& plan, bool frameBlending) {
  ChangeWithNestedPlans(plan, [frameBlending](ProgramFramePlan& each) {
    each.frameBlending = frameBlending ? 1 : 0;
    each.compositionClass = ClassifyPlan(each);
  });
}

void SetPlanCompositorSwitch(ProgramFramePlan& plan, std::uint8_t compositorSwitch) {
  ChangeWithNestedPlans(plan,
                        [compositorSwitch](ProgramFramePlan& each) {
                          each.compositorSwitch = compositorSwitch;
                        });
}

}  // namespace rhv::engine
