#include "project/records/graphic_properties.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "project/records/graphic_definition.h"

namespace rhv::project {
namespace {

using CurveOf = Curve* (*)(GraphicNode&);

// Each numeric property with the node curve it writes.
const std::array<std::pair<std::string_view, CurveOf>, 23>& NumericProperties() {
  static const std::array<std::pair<std::string_view, CurveOf>, 23> table{{
      {"opacity", [](GraphicNode& n) { return &n.opacity; }},
      {"position.x", [](GraphicNode& n) { return &n.transform.positionX; }},
      {"position.y", [](GraphicNode& n) { return &n.transform.positionY; }},
      {"scale.x", [](GraphicNode& n) { return &n.transform.scaleX; }},
      {"scale.y", [](GraphicNode& n) { return &n.transform.scaleY; }},
      {"rotation", [](GraphicNode& n) { return &n.transform.rotation; }},
      {"skew.x", [](GraphicNode& n) { return &n.transform.skewX; }},
      {"skew.y", [](GraphicNode& n) { return &n.transform.skewY; }},
      {"skew.axis", [](GraphicNode& n) { return &n.transform.skewAxis; }},
      {"text.size", [](GraphicNode& n) { return &n.size; }},
      {"text.tracking", [](GraphicNode& n) { return &n.tracking; }},
      {"text.line-height", [](GraphicNode& n) { return &n.lineHeight; }},
      {"text.box-width", [](GraphicNode& n) { return &n.boxWidth; }},
      {"text.box-height", [](GraphicNode& n) { return &n.boxHeight; }},
      {"text.typewriter-duration", [](GraphicNode& n) { return &n.typewriterDuration; }},
      {"text.margin", [](GraphicNode& n) { return &n.margin; }},
      {"text.padding", [](GraphicNode& n) { return &n.padding; }},
      {"shape.width", [](GraphicNode& n) { return &n.width; }},
      {"shape.height", [](GraphicNode& n) { return &n.height; }},
      {"shape.corner-radius", [](GraphicNode& n) { return &n.cornerRadius; }},
      {"stroke.width", [](GraphicNode& n) { return &n.stroke.width; }},
      {"stroke.miter-limit", [](GraphicNode& n) { return &n.stroke.miterLimit; }},
      {"stroke.dash-offset", [](GraphicNode& n) { return &n.stroke.dashOffset; }},
  }};
  return table;
}

bool IsAlignmentProperty(std::string_view property) {
  return property == "text.align" || property == "text.vertical-align" ||
         property == "layout.align" || property == "layout.vertical-align";
}

// A text node with a unit program group that addresses words by their content.
bool HasContentGroup(const GraphicNode& node) {
  if (node.kind != GraphicNodeKind::Text || !node.program) return false;
  for (const TitleUnitGroup& group : *node.program) {
    if (!group.match.empty()) return true;
  }
  return false;
}

bool PropertySuits(GraphicParameterKind kind, const GraphicNode& node, std::string_view property) {
  const bool text = node.kind == GraphicNodeKind::Text;
  switch (kind) {
    case GraphicParameterKind::Text:
      return text && (property == "text" || property == "text.emphasis");
    case GraphicParameterKind::Number:
      return IsNumericGraphicProperty(property);
    case GraphicParameterKind::Color:
      return property == "fill.color" || property == "stroke.color" ||
             (text && property == "text.emphasis-color");
    case GraphicParameterKind::Toggle:
      return property == "visible" || (text && property == "text.typewriter");
    case GraphicParameterKind::Choice:
      return IsNumericGraphicProperty(property) || (text && IsAlignmentProperty(property));
    case GraphicParameterKind::Point:
      return property == "position" || property == "anchor";
    default:
      return false;
  }
}

bool Refuse(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

bool IsNumericGraphicProperty(std::string_view property) {
  for (const auto& [name, curve] : NumericProperties()) {
    if (name == property) return true;
  }
  return false;
}

Curve* FindNumericGraphicProperty(GraphicNode& node, std::string_view property) {
  for (const auto& [name, curve] : NumericProperties()) {
    if (name == property) return curve(node);
  }
  return nullptr;
}

const Curve* FindNumericGraphicProperty(const GraphicNode& node, std::string_view property) {
  return FindNumericGraphicProperty(const_cast<GraphicNode&>(node), property);
}

bool GraphicDefinition::CheckBinding(const GraphicBinding& binding, std::string* error) const {
  const GraphicParameter* parameter = FindParameter(binding.parameterId);
  const GraphicNode* node = FindNode(binding.nodeId);
  if (parameter == nullptr || node == nullptr) {
    return Refuse(error, "A Graphic binding references a missing item.");
  }
  if (!std::isfinite(binding.scale) || !std::isfinite(binding.offset)) {
    return Refuse(error, "A Graphic binding has a non-finite transform.");
  }
  if (!PropertySuits(parameter->type, *node, binding.property)) {
    return Refuse(error, "A Graphic binding type does not match its property.");
  }
  if (node->kind == GraphicNodeKind::Video &&
      (binding.property == "skew.x" || binding.property == "skew.y")) {
    return Refuse(error,
                  "A Graphic binding cannot skew a video slot, because its picture is sampled "
                  "rather than generated.");
  }
  if ((binding.property == "text.emphasis" || binding.property == "text.emphasis-color") &&
      !HasContentGroup(*node)) {
    return Refuse(error,
                  "A Graphic emphasis binding targets a text node whose unit program addresses "
                  "no range by content.");
  }
  const bool numeric = parameter->type == GraphicParameterKind::Number ||
                       parameter->type == GraphicParameterKind::Choice ||
                       parameter->type == GraphicParameterKind::Point;
  if (!numeric && (binding.scale != 1.0 || binding.offset != 0.0)) {
    return Refuse(error, "Only numeric Graphic bindings may transform values.");
  }
  return true;
}

}  // namespace rhv::project
