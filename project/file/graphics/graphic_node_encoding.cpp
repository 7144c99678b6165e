#include <array>
#include <string_view>
#include <utility>

#include "project/animation/blend_mode.h"
#include "project/file/graphics/graphic_encoding.h"
#include "project/file/name_tables.h"
#include "project/file/titles/title_encoding.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 6> kNodeKindNames{"group",   "text", "rectangle",
                                                         "ellipse", "path", "video"};
constexpr std::array<std::string_view, 2> kVideoFitNames{"cover", "contain"};
constexpr std::array<std::string_view, 4> kConditionNames{"always", "slot-empty", "slot-filled",
                                                          "slot-offline"};
constexpr std::array<std::string_view, 3> kJoinNames{"miter", "round", "bevel"};
constexpr std::array<std::string_view, 3> kCapNames{"butt", "round", "square"};
constexpr std::array<std::string_view, 5> kFilterKindNames{"dropShadow", "innerShadow", "glow",
                                                           "blur", "bevel"};

std::string Name(std::string_view name) {
  return std::string(name);
}

bool IsNumber(const Json& value) {
  const JsonKind kind = value.Kind();
  return kind == JsonKind::kInt || kind == JsonKind::kUnsigned || kind == JsonKind::kDouble;
}

Json ShapeObject(const GraphicNode& node) {
  Json shape = Json::MakeObject();
  shape.Set("width", WriteCurve(node.width));
  shape.Set("height", WriteCurve(node.height));
  shape.Set("cornerRadius", WriteCurve(node.cornerRadius));
  return shape;
}

// The box of rectangle, ellipse and video nodes; any failure is the caller's to word.
bool ReadShape(const Json& shape, GraphicNode& node) {
  return shape.Kind() == JsonKind::kObject &&
         ReadCurveMembers(shape,
                          {{"width", &node.width},
                           {"height", &node.height},
                           {"cornerRadius", &node.cornerRadius}},
                          nullptr);
}

Json TextPayload(const GraphicNode& node) {
  Json text = Json::MakeObject();
  text.Set("text", Json(node.text));
  text.Set("fontAssetId", node.fontAssetId);
  if (!node.suffix.empty()) text.Set("suffix", Json(node.suffix));
  if (node.typewriter) {
    text.Set("typewriter", true);
    text.Set("typewriterDuration", WriteCurve(node.typewriterDuration));
  }
  if (node.layoutBox) {
    text.Set("layoutBox", true);
    text.Set("boxAlign", Name(TextAlignName(node.boxAlign)));
    text.Set("boxVerticalAlign", Name(TextVerticalAlignName(node.boxVerticalAlign)));
    text.Set("margin", WriteCurve(node.margin));
    text.Set("padding", WriteCurve(node.padding));
  }
  text.Set("size", WriteCurve(node.size));
  text.Set("tracking", WriteCurve(node.tracking));
  text.Set("lineHeight", WriteCurve(node.lineHeight));
  text.Set("boxWidth", WriteCurve(node.boxWidth));
  text.Set("boxHeight", WriteCurve(node.boxHeight));
  text.Set("align", Name(TextAlignName(node.align)));
  text.Set("verticalAlign", Name(TextVerticalAlignName(node.verticalAlign)));
  text.Set("bold", node.bold);
  text.Set("italic", node.italic);
  if (node.program.has_value()) text.Set("program", WriteTitleUnitProgram(*node.program));
  return text;
}

bool ReadTextPayload(const Json& value, GraphicNode& node, std::string* message) {
  const Json& text = value.Member("text");
  if (text.Kind() != JsonKind::kObject)
    return FailWith(message, "A Graphic text node has no payload.");
  node.text = text.Member("text").WideStringOr(std::u16string());
  node.fontAssetId = text.Member("fontAssetId").StringOr(std::string());
  node.suffix = text.Member("suffix").WideStringOr(std::u16string());
  node.typewriter = text.Member("typewriter").BoolOr(false);
  if (!ReadPresentCurveMembers(text, {{"typewriterDuration", &node.typewriterDuration}}, message))
    return false;
  node.layoutBox = text.Member("layoutBox").BoolOr(false);
  if (text.Contains("boxAlign") &&
      !ParseTextAlign(text.Member("boxAlign").StringOr("center"), &node.boxAlign))
    return FailWith(message, "A Graphic text node has invalid box alignment.");
  if (text.Contains("boxVerticalAlign") &&
      !ParseTextVerticalAlign(text.Member("boxVerticalAlign").StringOr("middle"),
                              &node.boxVerticalAlign))
    return FailWith(message, "A Graphic text node has invalid box vertical alignment.");
  if (!ReadPresentCurveMembers(text, {{"margin", &node.margin}, {"padding", &node.padding}},
                               message))
    return false;
  if (!ParseTextAlign(text.Member("align").StringOr("center"), &node.align) ||
      !ParseTextVerticalAlign(text.Member("verticalAlign").StringOr("middle"), &node.verticalAlign))
    return FailWith(message, "A Graphic text node has invalid alignment.");
  node.bold = text.Member("bold").BoolOr(false);
  node.italic = text.Member("italic").BoolOr(false);
  if (!ReadCurveMembers(text,
                        {{"size", &node.size},
                         {"tracking", &node.tracking},
                         {"lineHeight", &node.lineHeight},
                         {"boxWidth", &node.boxWidth},
                         {"boxHeight", &node.boxHeight}},
                        message))
    return false;
  if (text.Contains("program")) {
    TitleUnitProgram program;
    if (!ReadTitleUnitProgram(text.Member("program"), &program, message)) return false;
    if (!program.empty()) node.program = std::move(program);
  }
  return true;
}

bool ReadVideoPayload(const Json& value, GraphicNode& node, std::string* message) {
  const Json& video = value.Member("video");
  if (video.Kind() != JsonKind::kObject ||
      !ParseName(video.Member("fit").StringOr(std::string()), kVideoFitNames, &node.fit) ||
      !ReadShape(value.Member("shape"), node))
    return FailWith(message, "A Graphic video node has an invalid payload.");
  node.parameterId = video.Member("parameterId").StringOr(std::string());
  if (video.Contains("fitBeforeTransform") &&
      video.Member("fitBeforeTransform").Kind() != JsonKind::kBool)
    return FailWith(message, "A Graphic video node has an invalid transform-fit flag.");
  node.fitBeforeTransform = video.Member("fitBeforeTransform").BoolOr(false);
  return true;
}

bool ReadPathPayload(const Json& value, GraphicNode& node, std::string* message) {
  const Json& path = value.Member("path");
  if (path.Kind() != JsonKind::kObject ||
      !ReadCurveMembers(path, {{"startX", &node.startX}, {"startY", &node.startY}}, nullptr) ||
      path.Member("segments").Kind() != JsonKind::kArray)
    return FailWith(message, "A Graphic path node has an invalid payload.");
  node.closed = path.Member("closed").BoolOr(false);
  node.nonzeroFill = path.Member("nonzeroFill").BoolOr(false);
  for (const Json& item : path.Member("segments").ArrayItems()) {
    if (item.Kind() != JsonKind::kObject)
      return FailWith(message, "A Graphic path segment is invalid.");
    GraphicPathSegment segment;
    if (!ReadCurveMembers(item,
                          {{"control1X", &segment.control1X},
                           {"control1Y", &segment.control1Y},
                           {"control2X", &segment.control2X},
                           {"control2Y", &segment.control2Y},
                           {"endX", &segment.endX},
                           {"endY", &segment.endY}},
                          message))
      return false;
    node.segments.push_back(std::move(segment));
  }
  return true;
}

bool ReadVisibility(const Json& value, const char* key, std::optional<std::int64_t>& out,
                    const char* refusal, std::string* message) {
  if (!value.Contains(key)) return true;
  const Json& member = value.Member(key);
  if (!IsNumber(member)) return FailWith(message, refusal);
  out = member.IntOr(0);
  return true;
}

}  // namespace

Json WriteGraphicTransform(const GraphicTransform& transform) {
  Json object = Json::MakeObject();
  object.Set("anchorX", WriteCurve(transform.anchorX));
  object.Set("anchorY", WriteCurve(transform.anchorY));
  object.Set("positionX", WriteCurve(transform.positionX));
  object.Set("positionY", WriteCurve(transform.positionY));
  object.Set("scaleX", WriteCurve(transform.scaleX));
  object.Set("scaleY", WriteCurve(transform.scaleY));
  object.Set("rotation", WriteCurve(transform.rotation));
  object.Set("skewX", WriteCurve(transform.skewX));
  object.Set("skewY", WriteCurve(transform.skewY));
  object.Set("skewAxis", WriteCurve(transform.skewAxis));
  return object;
}

bool ReadGraphicTransform(const Json& value, GraphicTransform* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Graphic transform object.");
  GraphicTransform transform;
  if (!ReadCurveMembers(value,
                        {{"anchorX", &transform.anchorX},
                         {"anchorY", &transform.anchorY},
                         {"positionX", &transform.positionX},
                         {"positionY", &transform.positionY},
                         {"scaleX", &transform.scaleX},
                         {"scaleY", &transform.scaleY},
                         {"rotation", &transform.rotation},
                         {"skewX", &transform.skewX},
                         {"skewY", &transform.skewY}},
                        message) ||
      !ReadPresentCurveMembers(value, {{"skewAxis", &transform.skewAxis}}, message))
    return false;
  *out = std::move(transform);
  return true;
}

Json WriteGraphicStroke(const GraphicStroke& stroke) {
  Json object = Json::MakeObject();
  object.Set("enabled", stroke.enabled);
  object.Set("paint", WriteGraphicPaint(stroke.paint));
  object.Set("width", WriteCurve(stroke.width));
  object.Set("join", Name(NameOfValue(kJoinNames, stroke.join, 0)));
  object.Set("cap", Name(NameOfValue(kCapNames, stroke.cap, 0)));
  object.Set("miterLimit", WriteCurve(stroke.miterLimit));
  Json dashes = Json::MakeArray();
  for (const Curve& dash : stroke.dashPattern)
    dashes.Append(WriteCurve(dash));
  object.Set("dashPattern", std::move(dashes));
  object.Set("dashOffset", WriteCurve(stroke.dashOffset));
  return object;
}

bool ReadGraphicStroke(const Json& value, GraphicStroke* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Graphic stroke object.");
  GraphicStroke stroke;
  stroke.enabled = value.Member("enabled").BoolOr(false);
  const Json& dashes = value.Member("dashPattern");
  if (!ReadGraphicPaint(value.Member("paint"), &stroke.paint) ||
      !ReadCurve(value.Member("width"), &stroke.width) ||
      !ParseName(value.Member("join").StringOr(std::string()), kJoinNames, &stroke.join) ||
      !ParseName(value.Member("cap").StringOr(std::string()), kCapNames, &stroke.cap) ||
      !ReadCurve(value.Member("miterLimit"), &stroke.miterLimit) ||
      dashes.Kind() != JsonKind::kArray)
    return FailWith(message, "A Graphic stroke is invalid.");
  if (!ReadPresentCurveMembers(value, {{"dashOffset", &stroke.dashOffset}}, message)) return false;
  for (const Json& item : dashes.ArrayItems()) {
    Curve dash;
    if (!ReadCurve(item, &dash, message)) return false;
    stroke.dashPattern.push_back(std::move(dash));
  }
  *out = std::move(stroke);
  return true;
}

Json WriteGraphicFilter(const GraphicFilter& filter) {
  Json object = Json::MakeObject();
  object.Set("kind", Name(NameOfValue(kFilterKindNames, filter.kind, 0)));
  object.Set("enabled", filter.enabled);
  object.Set("color", WriteGraphicColor(filter.color));
  object.Set("amount", WriteCurve(filter.amount));
  object.Set("radius", WriteCurve(filter.radius));
  object.Set("offsetX", WriteCurve(filter.offsetX));
  object.Set("offsetY", WriteCurve(filter.offsetY));
  object.Set("angle", WriteCurve(filter.angle));
  return object;
}

bool ReadGraphicFilter(const Json& value, GraphicFilter* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Graphic filter object.");
  GraphicFilter filter;
  if (!ParseName(value.Member("kind").StringOr(std::string()), kFilterKindNames, &filter.kind))
    return FailWith(message, "A Graphic filter has an invalid kind.");
  filter.enabled = value.Member("enabled").BoolOr(true);
  if (!ReadGraphicColor(value.Member("color"), &filter.color, message) ||
      !ReadCurveMembers(value,
                        {{"amount", &filter.amount},
                         {"radius", &filter.radius},
                         {"offsetX", &filter.offsetX},
                         {"offsetY", &filter.offsetY},
                         {"angle", &filter.angle}},
                        message))
    return false;
  *out = std::move(filter);
  return true;
}

Json WriteGraphicNode(const GraphicNode& node) {
  Json object = Json::MakeObject();
  object.Set("id", node.id);
  object.Set("parentId", node.parentId);
  if (!node.transformParentId.empty()) object.Set("transformParentId", node.transformParentId);
  object.Set("kind", Name(NameOfValue(kNodeKindNames, node.kind, 0)));
  object.Set("name", Json(node.name));
  object.Set("visible", node.visible);
  if (node.visibleFrom.has_value()) object.Set("visibleFrom", *node.visibleFrom);
  if (node.visibleUntil.has_value()) object.Set("visibleUntil", *node.visibleUntil);
  object.Set("locked", node.locked);
  object.Set("transform", WriteGraphicTransform(node.transform));
  object.Set("opacity", WriteCurve(node.opacity));
  object.Set("blend", Json(BlendModeDisplayName(node.blend)));
  object.Set("fill", WriteGraphicPaint(node.fill));
  object.Set("stroke", WriteGraphicStroke(node.stroke));
  Json filters = Json::MakeArray();
  for (const GraphicFilter& filter : node.filters)
    filters.Append(WriteGraphicFilter(filter));
  object.Set("filters", std::move(filters));
  if (node.condition != GraphicNodeCondition::Always) {
    object.Set("condition", Name(NameOfValue(kConditionNames, node.condition, 0)));
    object.Set("conditionParameterId", node.conditionParameterId);
  }
  switch (node.kind) {
    case GraphicNodeKind::Video: {
      Json video = Json::MakeObject();
      video.Set("parameterId", node.parameterId);
      video.Set("fit", Name(NameOfValue(kVideoFitNames, node.fit, 0)));
      if (node.fitBeforeTransform) video.Set("fitBeforeTransform", true);
      object.Set("video", std::move(video));
      object.Set("shape", ShapeObject(node));
      break;
    }
    case GraphicNodeKind::Text:
      object.Set("text", TextPayload(node));
      break;
    case GraphicNodeKind::Rectangle:
    case GraphicNodeKind::Ellipse:
      object.Set("shape", ShapeObject(node));
      break;
    case GraphicNodeKind::Path: {
      Json path = Json::MakeObject();
      path.Set("startX", WriteCurve(node.startX));
      path.Set("startY", WriteCurve(node.startY));
      path.Set("closed", node.closed);
      path.Set("nonzeroFill", node.nonzeroFill);
      Json segments = Json::MakeArray();
      for (const GraphicPathSegment& segment : node.segments) {
        Json item = Json::MakeObject();
        item.Set("control1X", WriteCurve(segment.control1X));
        item.Set("control1Y", WriteCurve(segment.control1Y));
        item.Set("control2X", WriteCurve(segment.control2X));
        item.Set("control2Y", WriteCurve(segment.control2Y));
        item.Set("endX", WriteCurve(segment.endX));
        item.Set("endY", WriteCurve(segment.endY));
        segments.Append(std::move(item));
      }
      path.Set("segments", std::move(segments));
      object.Set("path", std::move(path));
      break;
    }
    default:
      break;
  }
  return object;
}

bool ReadGraphicNode(const Json& value, GraphicNode* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Graphic node object.");
  GraphicNode node;
  node.id = value.Member("id").StringOr(std::string());
  node.parentId = value.Member("parentId").StringOr(std::string());
  node.transformParentId = value.Member("transformParentId").StringOr(std::string());
  if (!ParseName(value.Member("kind").StringOr(std::string()), kNodeKindNames, &node.kind))
    return FailWith(message, "A Graphic node has an invalid kind.");
  node.name = value.Member("name").WideStringOr(std::u16string());
  node.visible = value.Member("visible").BoolOr(true);
  if (!ReadVisibility(value, "visibleFrom", node.visibleFrom,
                      "A Graphic visibility start must be a tick value.", message) ||
      !ReadVisibility(value, "visibleUntil", node.visibleUntil,
                      "A Graphic visibility end must be a tick value.", message))
    return false;
  node.locked = value.Member("locked").BoolOr(false);
  if (!ReadGraphicTransform(value.Member("transform"), &node.transform, message) ||
      !ReadCurve(value.Member("opacity"), &node.opacity, message) ||
      !ReadGraphicPaint(value.Member("fill"), &node.fill, message) ||
      !ReadGraphicStroke(value.Member("stroke"), &node.stroke, message))
    return false;
  node.blend = BlendModeFromName(value.Member("blend").WideStringOr(u"Normal"));
  const Json& filters = value.Member("filters");
  if (filters.Kind() != JsonKind::kArray)
    return FailWith(message, "Graphic node filters must be an array.");
  for (const Json& item : filters.ArrayItems()) {
    GraphicFilter filter;
    if (!ReadGraphicFilter(item, &filter, message)) return false;
    node.filters.push_back(std::move(filter));
  }
  if (value.Contains("condition") && !ParseName(value.Member("condition").StringOr(std::string()),
                                                kConditionNames, &node.condition))
    return FailWith(message, "A Graphic node has an invalid condition.");
  node.conditionParameterId = value.Member("conditionParameterId").StringOr(std::string());
  switch (node.kind) {
    case GraphicNodeKind::Video:
      if (!ReadVideoPayload(value, node, message)) return false;
      break;
    case GraphicNodeKind::Text:
      if (!ReadTextPayload(value, node, message)) return false;
      break;
    case GraphicNodeKind::Rectangle:
    case GraphicNodeKind::Ellipse:
      if (!ReadShape(value.Member("shape"), node))
        return FailWith(message, "A Graphic shape node has an invalid payload.");
      break;
    case GraphicNodeKind::Path:
      if (!ReadPathPayload(value, node, message)) return false;
      break;
    default:
      break;
  }
  *out = std::move(node);
  return true;
}

}  // namespace rhv::project
