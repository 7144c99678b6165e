#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "graphics/lottie/lottie_import.h"
#include "graphics/lottie/lottie_json.h"

namespace rhv::media {

using crl::platform::Json;
using crl::platform::JsonKind;
using rhv::project::BlendMode;
using rhv::project::Curve;
using rhv::project::GraphicBinding;
using rhv::project::GraphicDefinition;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
using rhv::project::GraphicParameter;
using rhv::project::GraphicParameterKind;

namespace {

constexpr double kLayerWholeLimit = 2147483647.0;

bool LayerWholeNumber(const Json& value) {
  if (!lottie_json::IsFiniteNumber(value)) return false;
  const double number = value.DoubleOr(-1.0);
  return number >= 0.0 && number <= kLayerWholeLimit && std::floor(number) == number;
}

std::int32_t LayerInteger(const Json& value) {
  return static_cast<std::int32_t>(value.DoubleOr(0.0));
}

std::string LayerNodeId(const std::string& prefix, std::size_t position) {
  return prefix + "layer" + std::to_string(position);
}

// The half-open window kept in meaning on a clock that runs backwards.
void LayerReverseWindow(std::optional<std::int64_t>& from, std::optional<std::int64_t>& until) {
  std::swap(from, until);
  auto nudge = [](std::optional<std::int64_t>& value) {
    if (value && *value < std::numeric_limits<std::int64_t>::max()) ++*value;
  };
  nudge(from);
  nudge(until);
}

BlendMode LayerBlend(const Json& layer, const LottieConverter& converter) {
  const std::int64_t mode = layer.Member("bm").IntOr(0);
  if (mode >= 0 && mode <= 11) return static_cast<BlendMode>(mode);
  if (mode == 16) return BlendMode::Add;
  converter.Report("unsupported blend modes");
  return BlendMode::Normal;
}

int LayerHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

GraphicParameter LayerParameter(std::string id, std::u16string label, std::u16string group,
                                GraphicParameterKind type) {
  GraphicParameter parameter;
  parameter.id = std::move(id);
  parameter.label = std::move(label);
  parameter.group = std::move(group);
  parameter.type = type;
  parameter.defaultValue.type = type;
  return parameter;
}

void LayerBind(GraphicDefinition& definition, const std::string& parameterId,
               const std::string& nodeId, std::string property) {
  GraphicBinding binding;
  binding.parameterId = parameterId;
  binding.nodeId = nodeId;
  binding.property = std::move(property);
  binding.scale = 1.0;
  binding.offset = 0.0;
  definition.bindings.push_back(std::move(binding));
}

void LayerNumberParameter(GraphicDefinition& definition, const GraphicNode& node,
                          const std::string& id, std::u16string label, const Curve& value,
                          double minimum, double maximum, std::string property) {
  GraphicParameter parameter =
      LayerParameter(id, std::move(label), u"Typography", GraphicParameterKind::Number);
  parameter.defaultValue.number = value;
  parameter.minimum = minimum;
  parameter.maximum = maximum;
  parameter.keyframable = true;
  definition.parameters.push_back(std::move(parameter));
  LayerBind(definition, id, node.id, std::move(property));
}

bool LayerHasConstantSolidFill(const GraphicNode& node) {
  const bool kindFits = node.kind == GraphicNodeKind::Text ||
                        node.kind == GraphicNodeKind::Rectangle ||
                        node.kind == GraphicNodeKind::Ellipse || node.kind == GraphicNodeKind::Path;
  const rhv::project::GraphicColor& color = node.fill.color;
  return kindFits && node.fill.kind == rhv::project::GraphicPaintKind::Solid &&
         color.red.keys.empty() && color.green.keys.empty() && color.blue.keys.empty() &&
         color.alpha.keys.empty();
}

}  // namespace

std::string MakeLottieParameterId(std::string_view prefix, std::int64_t number) {
  return std::string(prefix) + std::to_string(number);
}

void LottieConverter::AppendNode(GraphicNode node) {
  if (definition->nodes.size() >= kMaxLottieNodes) {
    Fail("The Lottie exceeds the expanded node limit.");
    return;
  }
  definition->nodes.push_back(std::move(node));
}

bool LottieConverter::ConvertLayers(const Json& layers) {
  if (!lottie_json::IsArray(layers)) return true;
  if (!ValidateAnimatedTimes(layers)) return false;
  if (layers.Size() > kMaxLottieLayers) return Fail("The Lottie exceeds the layer count limit.");
  IndexMap indices;
  const Json::Array& items = layers.ArrayItems();
  for (std::size_t position = 0; position < items.size(); ++position) {
    const Json& layer = items[position];
    if (!lottie_json::IsObject(layer)) return Fail("A Lottie layer must be an object.");
    if (layer.Contains("hd")) {
      const Json& hidden = layer.Member("hd");
      const JsonKind kind = hidden.Kind();
      const bool integer = kind == JsonKind::kInt || kind == JsonKind::kUnsigned;
      if (kind != JsonKind::kBool &&
          !(integer && (hidden.IntOr(-1) == 0 || hidden.IntOr(-1) == 1))) {
        return Fail("A Lottie layer visibility flag must be boolean or integer 0/1.");
      }
    }
    for (std::string_view key : {"ty", "ind", "parent"}) {
      if (key != "ty" && !layer.Contains(key)) continue;
      if (!LayerWholeNumber(layer.Member(key))) {
        return Fail("A Lottie layer has an invalid " + std::string(key) + " value.");
      }
    }
    for (std::string_view key : {"ip", "op", "st", "sr"}) {
      if (layer.Contains(key) && !lottie_json::IsFiniteNumber(layer.Member(key))) {
        return Fail("A Lottie layer has an invalid " + std::string(key) + " timing value.");
      }
    }
    const std::int32_t index = layer.Contains("ind")
                                   ? LayerInteger(layer.Member("ind"))
                                   : static_cast<std::int32_t>(position + 1);
    if (!indices.emplace(index, LayerNodeId(idPrefix, position)).second) {
      return Fail("The Lottie contains duplicate layer indices.");
    }
  }
  for (std::size_t position = items.size(); position-- > 0;) {
    const Json& layer = items[position];
    if (layer.Contains("parent") &&
        indices.find(LayerInteger(layer.Member("parent"))) == indices.end()) {
      return Fail("The Lottie references a missing parent layer.");
    }
    ConvertLayer(layer, indices, position);
    if (Failed()) return false;
  }
  return true;
}

void LottieConverter::ConvertLayer(const Json& layer, const IndexMap& indices,
                                   std::size_t position) {
  const std::int64_t type = layer.Member("ty").IntOr(0);
  switch (type) {
    case 2: Report("image layers"); break;
    case 6: Report("audio layers"); break;
    case 13: Report("cameras"); break;
    case 15: Report("data layers"); break;
    default:
      if (type > 5) Report("unknown layer type: " + std::to_string(type));
  }
  if (lottie_json::IsNonEmptyArray(layer.Member("sy"))) Report("layer styles");
  if (lottie_json::Flag(layer.Member("mb"))) Report("layer motion blur");
  if (layer.Member("ct").IntOr(0) != 0 || layer.Member("cp").BoolOr(false)) {
    Report("collapsed layer transforms");
  }

  GraphicNode group;
  group.id = LayerNodeId(idPrefix, position);
  group.parentId = parentNodeId;
  if (layer.Contains("parent")) {
    group.transformParentId = indices.at(LayerInteger(layer.Member("parent")));
  }
  group.kind = GraphicNodeKind::Group;
  group.name = LottieNameOr(layer, u"Layer");
  group.visible = !lottie_json::Flag(layer.Member("hd"));
  if (layer.Contains("ip")) {
    group.visibleFrom = FramesToTicks(layer.Member("ip").DoubleOr(0.0) - inPoint, frameRate);
  }
  if (layer.Contains("op")) {
    group.visibleUntil = FramesToTicks(layer.Member("op").DoubleOr(0.0) - inPoint, frameRate);
  }
  if (frameRate < 0.0) LayerReverseWindow(group.visibleFrom, group.visibleUntil);
  group.blend = LayerBlend(layer, *this);
  if (layer.Contains("ks")) {
    ConvertLottieTransform(group.transform, &group.opacity, layer.Member("ks"), frameRate, inPoint,
                           unsupportedFeatures);
  }
  AppendNode(group);
  switch (type) {
    case 4:
      if (layer.Contains("shapes")) {
        ConvertShapes(layer.Member("shapes"), group.id, InitialLottieShapeStyle());
      }
      break;
    case 0: ConvertPrecomposition(layer, group); break;
    case 5: ConvertTextLayer(layer, group.id); break;
    case 1: ConvertSolid(layer, group); break;
    default: break;
  }
}

void LottieConverter::ConvertSolid(const Json& layer, const GraphicNode& group) {
  GraphicNode solid;
  solid.id = MakeNodeId("solid");
  solid.parentId = group.id;
  solid.kind = GraphicNodeKind::Rectangle;
  solid.name = group.name + u" fill";
  const double width = layer.Member("sw").DoubleOr(0.0);
  const double height = layer.Member("sh").DoubleOr(0.0);
  solid.width = Curve(width);
  solid.height = Curve(height);
  solid.transform.positionX = Curve(width * 0.5);
  solid.transform.positionY = Curve(height * 0.5);
  solid.fill.kind = rhv::project::GraphicPaintKind::Solid;
  std::string color = "#ffffff";
  if (layer.Contains("sc")) {
    const Json& given = layer.Member("sc");
    if (!lottie_json::IsString(given)) {
      Fail("A Lottie solid color must use #RRGGBB notation.");
      return;
    }
    color = given.StringOr({});
  }
  if (color.size() != 7 || color[0] != '#') {
    Fail("A Lottie solid color must use #RRGGBB notation.");
    return;
  }
  double channels[3] = {};
  for (int channel = 0; channel < 3; ++channel) {
    const int high = LayerHexDigit(color[1 + channel * 2]);
    const int low = LayerHexDigit(color[2 + channel * 2]);
    if (high < 0 || low < 0) {
      Fail("A Lottie solid color contains an invalid hex digit.");
      return;
    }
    channels[channel] = (high * 16 + low) / 255.0;
  }
  solid.fill.color.red = Curve(channels[0]);
  solid.fill.color.green = Curve(channels[1]);
  solid.fill.color.blue = Curve(channels[2]);
  solid.fill.color.alpha = Curve(1.0);
  AppendNode(std::move(solid));
}

void LottieConverter::ConvertPrecomposition(const Json& layer, const GraphicNode& group) {
  const std::string refId = layer.Member("refId").StringOr({});
  const auto found = assets->find(refId);
  if (found == assets->end() || !lottie_json::IsArray(found->second->Member("layers"))) {
    Fail("A Lottie precomposition asset is missing or invalid.");
    return;
  }
  if (precompositionChain.size() >= kMaxLottiePrecompositionDepth ||
      std::find(precompositionChain.begin(), precompositionChain.end(), refId) !=
          precompositionChain.end()) {
    Fail("The Lottie precomposition graph is cyclic or exceeds the nesting limit.");
    return;
  }
  const double stretch = layer.Contains("sr") ? layer.Member("sr").DoubleOr(1.0) : 1.0;
  const double start = layer.Contains("st") ? layer.Member("st").DoubleOr(0.0) : 0.0;
  if (!std::isfinite(stretch) || !std::isfinite(start) || stretch == 0.0) {
    Fail("A Lottie precomposition has invalid timing.");
    return;
  }
  LottieConverter child = *this;
  child.idPrefix = group.id + ".";
  child.parentNodeId = group.id;
  child.frameRate = frameRate / stretch;
  child.inPoint = (inPoint - start) / stretch;
  if (child.frameRate == 0.0 || !std::isfinite(child.frameRate) ||
      !std::isfinite(child.inPoint)) {
    Fail("A Lottie precomposition has unrepresentable timing.");
    return;
  }
  child.precompositionChain.push_back(refId);
  Report("precomposition clipping");
  child.ConvertLayers(found->second->Member("layers"));
}

void AddLottieGraphicParameters(GraphicDefinition& definition) {
  GraphicParameter loop = LayerParameter("loop", u"Loop", u"Timing", GraphicParameterKind::Toggle);
  loop.defaultValue.toggle = true;
  definition.parameters.push_back(std::move(loop));
  GraphicParameter speed =
      LayerParameter("speed", u"Speed", u"Timing", GraphicParameterKind::Number);
  speed.defaultValue.number = Curve(1.0);
  speed.minimum = 0.1;
  speed.maximum = 8.0;
  definition.parameters.push_back(std::move(speed));
  GraphicParameter fit = LayerParameter("fit", u"Fit", u"Transform", GraphicParameterKind::Choice);
  fit.defaultValue.choice = 0;
  fit.choices = {u"Fit", u"Stretch"};
  definition.parameters.push_back(std::move(fit));

  std::int64_t layerCount = 0;
  std::int64_t textCount = 0;
  std::int64_t colorCount = 0;
  // Parameters are appended while the nodes are walked; the node list itself does not change.
  const std::vector<GraphicNode>& nodes = definition.nodes;
  for (const GraphicNode& node : nodes) {
    if (node.kind == GraphicNodeKind::Group && node.parentId.empty()) {
      const std::string id = MakeLottieParameterId("layer", layerCount++);
      GraphicParameter toggle = LayerParameter(id, node.name.empty() ? u"Layer" : node.name,
                                               u"Layers", GraphicParameterKind::Toggle);
      toggle.defaultValue.toggle = node.visible;
      definition.parameters.push_back(std::move(toggle));
      LayerBind(definition, id, node.id, "visible");
    }
    if (node.kind == GraphicNodeKind::Text) {
      const std::int64_t j = textCount++;
      const std::u16string name = node.name.empty() ? u"Text" : node.name;
      const std::string textId = MakeLottieParameterId("text", j);
      GraphicParameter text =
          LayerParameter(textId, name, u"Typography", GraphicParameterKind::Text);
      text.defaultValue.text = node.text;
      definition.parameters.push_back(std::move(text));
      LayerBind(definition, textId, node.id, "text");
      const double size = node.size.ValueAt(0);
      LayerNumberParameter(definition, node, MakeLottieParameterId("textSize", j), name + u" Size",
                           node.size, 0.1, std::max(2.0 * size, 32768.0), "text.size");
      const double tracking = std::max(2.0 * std::fabs(node.tracking.ValueAt(0)), 32768.0);
      LayerNumberParameter(definition, node, MakeLottieParameterId("textTracking", j),
                           name + u" Tracking", node.tracking, -tracking, tracking,
                           "text.tracking");
      LayerNumberParameter(definition, node, MakeLottieParameterId("textLineHeight", j),
                           name + u" Line Height", node.lineHeight, 0.1,
                           std::max(2.0 * node.lineHeight.ValueAt(0), 10.0), "text.line-height");
      LayerNumberParameter(definition, node, MakeLottieParameterId("textBoxWidth", j),
                           name + u" Box Width", node.boxWidth, 0.0,
                           std::max(2.0 * node.boxWidth.ValueAt(0), 32768.0), "text.box-width");
      LayerNumberParameter(definition, node, MakeLottieParameterId("textBoxHeight", j),
                           name + u" Box Height", node.boxHeight, 0.0,
                           std::max(2.0 * node.boxHeight.ValueAt(0), 32768.0), "text.box-height");
    }
    if (LayerHasConstantSolidFill(node)) {
      const std::string id = MakeLottieParameterId("color", colorCount++);
      GraphicParameter color = LayerParameter(id, node.name.empty() ? u"Color" : node.name,
                                              u"Colors", GraphicParameterKind::Color);
      color.defaultValue.color = node.fill.color;
      definition.parameters.push_back(std::move(color));
      LayerBind(definition, id, node.id, "fill.color");
    }
  }
}

}  // namespace rhv::media
