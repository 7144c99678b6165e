#include "graphics/model/graphic_motion.h"

#include <algorithm>
#include <cmath>

#include "graphics/model/graphic_bindings.h"

namespace rhv::project {
namespace {

constexpr double kMotionTicksPerSecond = 254016000000.0;

// The value a binding carries in this instance: the override of its parameter, else the
// parameter's default; null when neither exists.
const GraphicParameterValue* BoundValue(const GraphicDefinition& definition,
                                        const GraphicInstance& instance,
                                        const GraphicBinding& binding) {
  if (const GraphicParameterOverride* entry = instance.FindOverride(binding.parameterId)) {
    return &entry->value;
  }
  const GraphicParameter* parameter = definition.FindParameter(binding.parameterId);
  return parameter != nullptr ? &parameter->defaultValue : nullptr;
}

}  // namespace

void GraphicMotionExtent::AddCurve(const Curve& curve) {
  for (const CurveKey& key : curve.keys)
    lastTick = std::max(lastTick, key.time);
}

void GraphicMotionExtent::AddColor(const GraphicColor& color) {
  for (const Curve* channel : {&color.red, &color.green, &color.blue, &color.alpha})
    AddCurve(*channel);
}

void GraphicMotionExtent::AddPaint(const GraphicPaint& paint) {
  AddColor(paint.color);
  for (const Curve* curve : {&paint.startX, &paint.startY, &paint.endX, &paint.endY})
    AddCurve(*curve);
  for (const GraphicPaintStop& stop : paint.stops) {
    AddCurve(stop.offset);
    AddColor(stop.color);
  }
  for (const GraphicPaintStop& stop : paint.opacityStops) {
    AddCurve(stop.offset);
    AddCurve(stop.color.alpha);
  }
  AddCurve(paint.opacity);
}

void GraphicMotionExtent::AddValue(const GraphicParameterValue& value) {
  AddCurve(value.number);
  AddColor(value.color);
  AddCurve(value.x);
  AddCurve(value.y);
}

void GraphicMotionExtent::AddNode(const GraphicDefinition& definition,
                                  const GraphicInstance& instance, const GraphicNode& node) {
  if (node.visibleFrom) lastTick = std::max(lastTick, *node.visibleFrom);
  if (node.visibleUntil) lastTick = std::max(lastTick, *node.visibleUntil);
  const GraphicTransform& t = node.transform;
  for (const Curve* curve :
       {&t.anchorX, &t.anchorY, &t.positionX, &t.positionY, &t.scaleX, &t.scaleY, &t.rotation,
        &t.skewX, &t.skewY, &t.skewAxis, &node.opacity, &node.stroke.width,
        &node.stroke.miterLimit, &node.stroke.dashOffset, &node.typewriterDuration, &node.margin,
        &node.padding, &node.size, &node.tracking, &node.lineHeight, &node.boxWidth,
        &node.boxHeight, &node.width, &node.height, &node.cornerRadius, &node.startX,
        &node.startY}) {
    AddCurve(*curve);
  }
  AddPaint(node.fill);
  AddPaint(node.stroke.paint);
  for (const Curve& dash : node.stroke.dashPattern)
    AddCurve(dash);
  for (const GraphicFilter& f : node.filters) {
    AddColor(f.color);
    for (const Curve* curve : {&f.amount, &f.radius, &f.offsetX, &f.offsetY, &f.angle})
      AddCurve(*curve);
  }
  for (const GraphicPathSegment& s : node.segments) {
    for (const Curve* curve :
         {&s.control1X, &s.control1Y, &s.control2X, &s.control2Y, &s.endX, &s.endY}) {
      AddCurve(*curve);
    }
  }
  if (node.kind == GraphicNodeKind::Text && node.program) {
    for (const TitleUnitGroup& group : *node.program) {
      if (!group.segments.empty()) bounded = false;
    }
  }
  if (GraphicTypewriterEnabled(definition, instance, node)) {
    const double seconds = GraphicTypewriterSeconds(definition, instance, node);
    lastTick = std::max(lastTick,
                        static_cast<std::int64_t>(std::llround(seconds * kMotionTicksPerSecond)));
  }
}

GraphicMotionExtent MeasureGraphicMotion(const GraphicDefinition& definition,
                                         const GraphicInstance& instance) {
  GraphicMotionExtent extent;
  for (const GraphicNode& node : definition.nodes)
    extent.AddNode(definition, instance, node);
  for (const GraphicParameter& parameter : definition.parameters)
    extent.AddValue(parameter.defaultValue);
  for (const GraphicParameterOverride& entry : instance.overrides)
    extent.AddValue(entry.value);
  return extent;
}

bool GraphicHasMotion(const GraphicDefinition& definition, const GraphicInstance& instance) {
  const GraphicMotionExtent extent = MeasureGraphicMotion(definition, instance);
  return !(extent.bounded && extent.lastTick < 1);
}

std::optional<std::int64_t> GraphicSettleTime(const GraphicDefinition& definition,
                                              const GraphicInstance& instance) {
  const GraphicMotionExtent extent = MeasureGraphicMotion(definition, instance);
  if (!extent.bounded) return std::nullopt;
  return extent.lastTick;
}

bool GraphicTypewriterEnabled(const GraphicDefinition& definition, const GraphicInstance& instance,
                              const GraphicNode& node) {
  if (node.kind != GraphicNodeKind::Text) return false;
  bool enabled = node.typewriter;
  for (const GraphicBinding& binding : definition.bindings) {
    if (binding.nodeId != node.id || binding.property != "text.typewriter") continue;
    const GraphicParameterValue* value = BoundValue(definition, instance, binding);
    if (value != nullptr && value->type == GraphicParameterKind::Toggle) enabled = value->toggle;
  }
  return enabled;
}

double GraphicTypewriterSeconds(const GraphicDefinition& definition,
                                const GraphicInstance& instance, const GraphicNode& node) {
  double seconds = node.typewriterDuration.ValueAt(0);
  for (const GraphicBinding& binding : definition.bindings) {
    if (binding.nodeId != node.id || binding.property != "text.typewriter-duration") continue;
    const GraphicParameterValue* value = BoundValue(definition, instance, binding);
    if (value != nullptr && value->type == GraphicParameterKind::Number) {
      seconds = value->number.ValueAt(0) * binding.scale + binding.offset;
    }
  }
  return ClampTypewriterSeconds(seconds);
}

}  // namespace rhv::project
