#include "graphics/model/graphic_bindings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "graphics/model/graphic_instance_values.h"
#include "platform/text/text_scan.h"
#include "project/records/graphic_properties.h"
#include "project/titles/title_program.h"
#include "project/titles/title_type_on.h"

namespace rhv::project {
namespace {

constexpr double kTicksPerSecond = 254016000000.0;

bool RefuseBinding(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

void WriteConstant(Curve& curve, double value) {
  curve.constant = value;
  curve.keys = {};
}

GraphicNode* FirstNodeWithId(std::vector<GraphicNode>& nodes, std::string_view id) {
  for (GraphicNode& node : nodes) {
    if (node.id == id) return &node;
  }
  return nullptr;
}

// Whether a content group of the node's program addresses something in its current text.
bool EmphasisMatches(const GraphicNode& node) {
  if (!node.program) return false;
  for (const TitleUnitGroup& group : *node.program) {
    if (!group.match.empty() && !TitleGroupSpans(node.text, group).empty()) return true;
  }
  return false;
}

std::int32_t AlignmentFromChoice(std::int32_t index, std::int32_t last) {
  return std::clamp(index, 0, last);
}

// The choice writes of the four alignment properties; false for any other property.
bool WriteAlignment(GraphicNode& node, std::string_view property, std::int32_t index) {
  if (property == "text.align") {
    node.align = static_cast<TextAlign>(AlignmentFromChoice(index, 3));
  } else if (property == "layout.align") {
    const std::int32_t align = AlignmentFromChoice(index, 3);
    node.boxAlign = static_cast<TextAlign>(align == 3 ? 1 : align);  // a box cannot justify
  } else if (property == "text.vertical-align") {
    node.verticalAlign = static_cast<VerticalAlign>(AlignmentFromChoice(index, 2));
  } else if (property == "layout.vertical-align") {
    node.boxVerticalAlign = static_cast<VerticalAlign>(AlignmentFromChoice(index, 2));
  } else {
    return false;
  }
  return true;
}

std::int64_t RoundTicks(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * kTicksPerSecond));
}

std::u16string TypedText(std::u16string_view text, double seconds, std::int64_t time) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.preset = TitleAnimationType::TypeOn;
  animation.unit = TitleUnit::Character;
  animation.begin = 0;
  animation.entranceDuration = RoundTicks(seconds);
  return TypeOnVisibleText(text, animation, time, animation.entranceDuration);
}

bool NodeHasBinding(const GraphicDefinition& definition, std::string_view nodeId,
                    std::string_view property) {
  return std::any_of(definition.bindings.begin(), definition.bindings.end(),
                     [&](const GraphicBinding& b) {
                       return b.nodeId == nodeId && b.property == property;
                     });
}

// A bound text size grows or shrinks the authored box with it.
void AutoFit(const GraphicDefinition& definition, const GraphicNode& authored, GraphicNode& node,
             std::int64_t time) {
  if (!NodeHasBinding(definition, node.id, "text.size")) return;
  const double a = authored.size.ValueAt(0);
  const double b = node.size.ValueAt(time);
  if (!(a > 0.0) || !(b > 0.0)) return;
  const double ratio = b / a;
  if (!NodeHasBinding(definition, node.id, "text.box-height")) {
    double lineHeight = node.lineHeight.ValueAt(time);
    if (!(lineHeight > 0.0)) lineHeight = 1.0;
    const double lines =
        1.0 + static_cast<double>(std::count(node.text.begin(), node.text.end(), u'\n'));
    WriteConstant(node.boxHeight,
                  std::max(lineHeight * b * lines, ratio * authored.boxHeight.ValueAt(0)));
  }
  if (!NodeHasBinding(definition, node.id, "text.box-width")) {
    WriteConstant(node.boxWidth, ratio * authored.boxWidth.ValueAt(0));
  }
}

void TraceNumber(GraphicBindingTrace* entry, double written) {
  if (entry == nullptr) return;
  entry->value.type = GraphicParameterKind::Number;
  entry->value.number = Curve(written);
}

}  // namespace

double ClampTypewriterSeconds(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.05) return 0.05;
  return std::min(seconds, 60.0);
}

double EvaluateBoundChannel(const Curve& channel, std::int64_t time, double scale, double offset) {
  const double value = channel.ValueAt(time) * scale + offset;
  if (std::isnan(value)) return value;
  return std::clamp(value, 0.0, 1.0);
}

void SetEmphasisMatch(GraphicNode& node, std::u16string_view text) {
  if (!node.program) return;
  const std::u16string trimmed(crl::platform::text_scan::TrimWhiteSpace(text));
  for (TitleUnitGroup& group : *node.program) {
    if (group.match.empty()) continue;
    group.match = trimmed;
    if (trimmed.empty()) {
      group.treatment = TitleTreatment{};
      group.segments.clear();
    }
  }
}

void ApplyLayoutBox(GraphicNode& node, double canvasWidth, double canvasHeight,
                    std::int64_t time) {
  if (!node.layoutBox || !(canvasWidth > 0.0) || !(canvasHeight > 0.0)) return;
  const double margin = std::max(node.margin.ValueAt(time), 0.0);
  const double padding = std::max(node.padding.ValueAt(time), 0.0);
  double boxWidth = node.boxWidth.ValueAt(time);
  if (!(boxWidth > 0.0)) boxWidth = canvasWidth;
  double boxHeight = node.boxHeight.ValueAt(time);
  if (!(boxHeight > 0.0)) boxHeight = canvasHeight;
  const double w = std::min(std::max(canvasWidth - 2.0 * margin, 1.0), boxWidth);
  const double h = std::min(std::max(canvasHeight - 2.0 * margin, 1.0), boxHeight);
  double x = canvasWidth / 2.0;
  if (node.boxAlign == TextAlign::Left) x = margin + w / 2.0;
  if (node.boxAlign == TextAlign::Right) x = canvasWidth - margin - w / 2.0;
  double y = canvasHeight / 2.0;
  if (node.boxVerticalAlign == VerticalAlign::Top) y = margin + h / 2.0;
  if (node.boxVerticalAlign == VerticalAlign::Bottom) y = canvasHeight - margin - h / 2.0;
  WriteConstant(node.transform.positionX, x);
  WriteConstant(node.transform.positionY, y);
  WriteConstant(node.boxWidth, std::max(w - 2.0 * padding, 1.0));
  WriteConstant(node.boxHeight, std::max(h - 2.0 * padding, 1.0));
}

bool ApplyGraphicBinding(const GraphicDefinition& definition, const GraphicInstance& instance,
                         const GraphicBinding& binding, std::int64_t time,
                         std::vector<GraphicNode>& nodes, std::string* error,
                         std::vector<GraphicBindingTrace>* trace) {
  if (!definition.CheckBinding(binding, error)) return false;
  GraphicNode* node = FirstNodeWithId(nodes, binding.nodeId);
  const GraphicParameterOverride* entry = instance.FindOverride(binding.parameterId);
  const GraphicParameter* parameter = definition.FindParameter(binding.parameterId);
  if (node == nullptr || (entry == nullptr && parameter == nullptr)) {
    return RefuseBinding(error, "A Graphic binding could not resolve its value.");
  }
  const GraphicParameterValue& value = entry != nullptr ? entry->value : parameter->defaultValue;
  GraphicBindingTrace traced;
  GraphicBindingTrace* record = trace != nullptr ? &traced : nullptr;
  if (record != nullptr) {
    traced.parameterId = binding.parameterId;
    traced.nodeId = binding.nodeId;
    traced.property = binding.property;
    traced.value = value;
    traced.source = entry != nullptr ? "override" : "default";
  }
  const double s = binding.scale;
  const double o = binding.offset;
  const std::string_view property = binding.property;
  switch (value.type) {
    case GraphicParameterKind::Text:
      if (property == "text.emphasis") {
        SetEmphasisMatch(*node, value.text);
        if (record != nullptr && node->program) {
          traced.note = EmphasisMatches(*node) ? "emphasis matched" : "emphasis did not match";
        }
      } else if (property == "text") {
        node->text = value.text;
      }
      break;
    case GraphicParameterKind::Number: {
      Curve* target = FindNumericGraphicProperty(*node, property);
      if (target == nullptr) return RefuseBinding(error, "A Graphic numeric binding has no target.");
      const double written = value.number.ValueAt(time) * s + o;
      WriteConstant(*target, written);
      TraceNumber(record, written);
      break;
    }
    case GraphicParameterKind::Color: {
      std::array<float, 4> color{};
      EvaluateColorCurves(value.color, color, time);
      if (property == "text.emphasis-color") {
        if (node->program) {
          for (TitleUnitGroup& group : *node->program) {
            if (!group.match.empty()) group.treatment.color = {color[0], color[1], color[2], color[3]};
          }
        }
      } else {
        GraphicColor& target = property == "fill.color" ? node->fill.color : node->stroke.paint.color;
        Curve* channels[4] = {&target.red, &target.green, &target.blue, &target.alpha};
        const Curve* sources[4] = {&value.color.red, &value.color.green, &value.color.blue,
                                   &value.color.alpha};
        for (int i = 0; i < 4; ++i)
          WriteConstant(*channels[i], EvaluateBoundChannel(*sources[i], time, s, o));
      }
      if (record != nullptr) {
        Curve* traceChannels[4] = {&traced.value.color.red, &traced.value.color.green,
                                   &traced.value.color.blue, &traced.value.color.alpha};
        for (int i = 0; i < 4; ++i)
          *traceChannels[i] = Curve(std::clamp(s * color[static_cast<std::size_t>(i)] + o, 0.0, 1.0));
      }
      break;
    }
    case GraphicParameterKind::Toggle:
      if (property == "text.typewriter") node->typewriter = value.toggle;
      if (property == "visible") node->visible = value.toggle;
      break;
    case GraphicParameterKind::Choice: {
      if (WriteAlignment(*node, property, value.choice)) break;
      Curve* target = FindNumericGraphicProperty(*node, property);
      if (target == nullptr) return RefuseBinding(error, "A Graphic choice binding has no target.");
      const double written = static_cast<double>(value.choice) * s + o;
      WriteConstant(*target, written);
      TraceNumber(record, written);
      break;
    }
    case GraphicParameterKind::Point: {
      const double x = value.x.ValueAt(time) * s + o;
      const double y = value.y.ValueAt(time) * s + o;
      GraphicTransform& t = node->transform;
      WriteConstant(property == "anchor" ? t.anchorX : t.positionX, x);
      WriteConstant(property == "anchor" ? t.anchorY : t.positionY, y);
      if (record != nullptr) {
        traced.value.x = Curve(x);
        traced.value.y = Curve(y);
      }
      break;
    }
    default:
      return RefuseBinding(error, "A Graphic binding of this type has no destination.");
  }
  if (trace != nullptr) trace->push_back(std::move(traced));
  return true;
}

bool ResolveGraphicNodes(const GraphicDefinition& definition, const GraphicInstance& instance,
                         std::int64_t time, std::vector<GraphicNode>* nodes, std::string* error,
                         std::vector<GraphicBindingTrace>* trace) {
  if (nodes == nullptr) return RefuseBinding(error, "A Graphic render has no node destination.");
  if (!definition.Validate(error) || !definition.ValidateInstance(instance, error)) return false;
  *nodes = definition.nodes;
  if (trace != nullptr) trace->clear();
  for (const GraphicBinding& binding : definition.bindings) {
    if (!ApplyGraphicBinding(definition, instance, binding, time, *nodes, error, trace)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < nodes->size(); ++i) {
    GraphicNode& node = (*nodes)[i];
    if ((node.visibleFrom && time < *node.visibleFrom) ||
        (node.visibleUntil && time >= *node.visibleUntil)) {
      node.visible = false;
    }
    if (node.kind != GraphicNodeKind::Text) continue;
    if (node.typewriter) {
      node.text =
          TypedText(node.text, ClampTypewriterSeconds(node.typewriterDuration.ValueAt(time)), time);
    }
    node.text += node.suffix;
    ApplyLayoutBox(node, definition.canvasWidth, definition.canvasHeight, time);
    AutoFit(definition, definition.nodes[i], node, time);
  }
  return true;
}

}  // namespace rhv::project
