#include "graphics/model/graphic_instance_values.h"

#include <algorithm>
#include <utility>

namespace rhv::project {
namespace {

// The share of the spare room a fitted canvas leaves on its left and top.
std::pair<double, double> AnchorFactors(GraphicFitAnchor anchor) {
  switch (anchor) {
    case GraphicFitAnchor::TopLeft:
      return {0.0, 0.0};
    case GraphicFitAnchor::Top:
      return {0.5, 0.0};
    case GraphicFitAnchor::TopRight:
      return {1.0, 0.0};
    case GraphicFitAnchor::Left:
      return {0.0, 0.5};
    case GraphicFitAnchor::Right:
      return {1.0, 0.5};
    case GraphicFitAnchor::BottomLeft:
      return {0.0, 1.0};
    case GraphicFitAnchor::Bottom:
      return {0.5, 1.0};
    case GraphicFitAnchor::BottomRight:
      return {1.0, 1.0};
    default:
      return {0.5, 0.5};
  }
}

float Channel(const Curve& curve, std::int64_t time) {
  double value = curve.ValueAt(time);
  if (value > 1.0) value = 1.0;
  if (value < 0.0) value = 0.0;
  return static_cast<float>(value);
}

}  // namespace

std::vector<GraphicMediaSlot> CollectGraphicMediaSlots(const GraphicDefinition& definition,
                                                       const GraphicInstance& instance) {
  std::vector<GraphicMediaSlot> slots;
  for (const GraphicParameter& parameter : definition.parameters) {
    if (parameter.type != GraphicParameterKind::Media) continue;
    GraphicMediaSlot slot;
    slot.parameterId = parameter.id;
    slot.label = parameter.label;
    slot.group = parameter.group;
    for (const GraphicNode& node : definition.nodes) {
      if (node.kind == GraphicNodeKind::Video && node.parameterId == parameter.id) {
        slot.nodeId = node.id;
        slot.videoFit = static_cast<std::int32_t>(node.fit);
        break;
      }
    }
    const GraphicParameterOverride* entry = instance.FindOverride(parameter.id);
    const GraphicParameterValue& value =
        entry != nullptr && entry->value.type == GraphicParameterKind::Media ? entry->value
                                                                             : parameter.defaultValue;
    slot.mediaId = value.mediaId;
    slot.sourceIn = value.sourceIn;
    slot.sourceOut = value.sourceOut;
    slots.push_back(std::move(slot));
  }
  return slots;
}

GraphicCanvasFit ComputeGraphicCanvasFit(const GraphicDefinition& definition,
                                         std::int32_t outputWidth, std::int32_t outputHeight) {
  GraphicCanvasFit fit;
  const std::int32_t canvasWidth = definition.canvasWidth;
  const std::int32_t canvasHeight = definition.canvasHeight;
  if (canvasWidth <= 0 || canvasHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return fit;
  fit.scaleX = static_cast<double>(outputWidth) / canvasWidth;
  fit.scaleY = static_cast<double>(outputHeight) / canvasHeight;
  if (definition.fit == GraphicFit::Stretch) return fit;
  const double scale = std::min(fit.scaleX, fit.scaleY);
  fit.scaleX = fit.scaleY = scale;
  // Equal aspect ratios leave no spare room at all, not a rounding error's worth.
  if (static_cast<std::int64_t>(canvasWidth) * outputHeight ==
      static_cast<std::int64_t>(canvasHeight) * outputWidth) {
    return fit;
  }
  const auto [fx, fy] = AnchorFactors(definition.fitAnchor);
  fit.offsetX = fx * (outputWidth - canvasWidth * scale);
  fit.offsetY = fy * (outputHeight - canvasHeight * scale);
  return fit;
}

std::array<float, 4>& EvaluateColorCurves(const GraphicColor& color, std::array<float, 4>& out,
                                          std::int64_t time) {
  out = {Channel(color.red, time), Channel(color.green, time), Channel(color.blue, time),
         Channel(color.alpha, time)};
  return out;
}

std::string ResolveGraphicSoundId(const GraphicDefinition& definition,
                                  const GraphicInstance& instance, const GraphicSoundCue& cue) {
  if (cue.parameterId.empty()) return cue.soundId;
  const GraphicParameterOverride* entry = instance.FindOverride(cue.parameterId);
  if (entry != nullptr && entry->value.type == GraphicParameterKind::Sound) return entry->value.sound;
  const GraphicParameter* parameter = definition.FindParameter(cue.parameterId);
  if (parameter != nullptr && parameter->type == GraphicParameterKind::Sound) {
    return parameter->defaultValue.sound;
  }
  return cue.soundId;
}

}  // namespace rhv::project
