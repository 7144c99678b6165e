#include "engine/plans/plan_queries.h"

#include <algorithm>
#include <cmath>
#include <utility>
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

// Effects that move or frame the picture themselves.
bool HasPlacingEffect(const rhv::project::Clip& clip) {
  for (const rhv::project::Effect& effect : clip.effects) {
    const auto type = static_cast<std::int32_t>(effect.type);
    if (effect.enabled && (type == 0 || type == 8 || type == 41 || type == 78)) return true;
  }
  return false;
}

// The picture's size as it is shown: pixel aspect applied, turned by the orientation.
std::pair<std::int32_t, std::int32_t> DisplaySize(const rhv::project::MediaItem& media) {
  const crl::Rational interpreted = media.interpretation.pixelAspect;
  const crl::Rational aspectRatio =
      interpreted.num > 0 && interpreted.den > 0 ? interpreted : media.pixelAspect;
  double aspect = aspectRatio.num > 0 && aspectRatio.den > 0
                      ? static_cast<double>(aspectRatio.num) / static_cast<double>(aspectRatio.den)
                      : 1.0;
  aspect = std::clamp(aspect, 0.1, 10.0);
  const auto width = static_cast<std::int32_t>(std::max<double>(
      1.0, std::round(static_cast<double>(std::max(media.width, 1)) * aspect)));
  const std::int32_t height = std::max(media.height, 1);
  using Rotation = rhv::project::InterpretRotation;
  const Rotation rotation = media.interpretation.rotation;
  const bool turned = rotation == Rotation::Clockwise90 || rotation == Rotation::Clockwise270 ||
                      (rotation == Rotation::Source &&
                       (media.rotationDegrees % 360 == 90 || media.rotationDegrees % 360 == 270));
  return turned ? std::pair{height, width} : std::pair{width, height};
}

// The file a media layer decodes: its ready optimized copy, else the file itself.
const std::u16string& DecodePath(const rhv::project::MediaItem& media) {
  if (media.optimizedState == rhv::project::OptimizedMediaState::Ready &&
      !media.optimizedPath.empty()) {
    return media.optimizedPath;
  }
  return media.path;
}

// Every layer of the plan, nested plans and both sides of smart transitions included.
template <typename Visit>
void VisitLayers(const ProgramFramePlan& plan, const Visit& visit) {
  for (const ProgramLayer& layer : plan.layers) {
    if (layer.smartTransition) {
      for (const auto& side : {layer.smartTransition->outgoingPlan,
                               layer.smartTransition->incomingPlan}) {
        if (side) VisitLayers(*side, visit);
      }
    } else if (layer.nestedPlan) {
      VisitLayers(*layer.nestedPlan, visit);
    }
    visit(layer);
  }
}

}  // namespace

bool CanDrawLayerDirectly(const ProgramLayer& layer, std::int32_t width, std::int32_t height) {
  const rhv::project::Motion& motion = layer.clip.motion;
  if (layer.isFill != 0 || layer.smartTransition) return false;
  if (layer.nestedOwnerClipId != 0 &&
      (layer.nestedMotionIsIdentity == 0 || layer.nestedCanvasWidth != width ||
       layer.nestedCanvasHeight != height)) {
    return false;
  }
  if (motion.uv.enabled || motion.background.a > 0.0f || !motion.IsIdentity(width, height) ||
      HasPlacingEffect(layer.clip)) {
    return false;
  }
  if (layer.isTitle != 0) return !layer.clip.title.animation.enabled;
  if (layer.isGraphic != 0 || layer.isColorMatte != 0 || layer.isBackdrop != 0 ||
      layer.isParticle != 0 || layer.isVisualization != 0 || layer.slate) {
    return true;
  }
  const auto [c, d] = layer.nestedPlan ? std::pair{layer.nestedPlan->canvasWidth,
                                                   layer.nestedPlan->canvasHeight}
                                       : DisplaySize(layer.media);
  if (c < 1 || d < 1) return false;
  switch (motion.EffectiveScaleMode()) {
    case rhv::project::ScaleMode::None:
      return width >= c && height >= d;
    case rhv::project::ScaleMode::Stretch:
    case rhv::project::ScaleMode::AspectFit:
      return true;
    case rhv::project::ScaleMode::AspectFill:
      return std::int64_t{width} * d == std::int64_t{height} * c;
    default:
      return false;
  }
}

void OverlayGeneratedLayers(ProgramFramePlan& base, const ProgramFramePlan& live) {
  if (base.layers.empty()) {
    base = live;
    return;
  }
  ProgramLayer preview = base.layers.front();
  preview.compositeKind = LayerCompositeKind::Media;
  const std::int32_t width = live.canvasWidth > 0 ? live.canvasWidth : live.outputWidth;
  const std::int32_t height = live.canvasHeight > 0 ? live.canvasHeight : live.outputHeight;
  if (width > 0 && height > 0) preview.clip.motion.Reset(width, height);
  preview.clip.motion.scaleMode = rhv::project::ScaleMode::Stretch;
  ProgramFramePlan result = live;
  result.layers.clear();
  result.layers.push_back(std::move(preview));
  for (const ProgramLayer& layer : live.layers) {
    if (IsGeneratedLayer(layer)) result.layers.push_back(layer);
  }
  result.compositionClass = ClassifyPlan(result);
  base = std::move(result);
}

void CollectDecodeSources(const ProgramFramePlan& plan, std::int64_t time,
                          const std::vector<std::uint64_t>& clipIds,
                          std::vector<DecodeSource>& sources) {
  VisitLayers(plan, [&](const ProgramLayer& layer) {
    if (!IsDecodableMediaLayer(layer) || DecodePath(layer.media).empty()) return;
    const std::uint64_t clipId = layer.clip.id;
    if (std::any_of(sources.begin(), sources.end(),
                    [&](const DecodeSource& s) { return s.clipId == clipId; })) {
      return;
    }
    DecodeSource& source = sources.emplace_back();
    source.media = layer.media;
    source.clipId = clipId;
    source.planTime = time;
    source.sourceTime = layer.sourceTime;
    source.clipEnd = rhv::project::ClipEnd(layer.clip);
    source.motion = layer.clip.motion;
    source.clipTime = std::clamp<std::int64_t>(time - layer.clip.timelineStart, 0,
                                               std::max<std::int64_t>(layer.clip.timelineDuration,
                                                                      0));
    source.width = plan.canvasWidth > 0 ? plan.canvasWidth : plan.outputWidth;
    source.height = plan.canvasHeight > 0 ? plan.canvasHeight : plan.outputHeight;
    source.planClipIds = clipIds;
  });
}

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
  VisitLayers(plan, [&](const ProgramLayer& layer) {
    if (IsDecodableMediaLayer(layer) &&
        std::find(clipIds.begin(), clipIds.end(), layer.clip.id) == clipIds.end()) {
      clipIds.push_back(layer.clip.id);
    }
  });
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
