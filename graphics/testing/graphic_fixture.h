#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "project/records/graphic_definition.h"

namespace rhv::project::testing {

inline constexpr std::int64_t kGraphicSecond = 254016000000;

// A package that passes the definition check: a 1920 x 1080 canvas of ten seconds with one
// font, to which tests add parameters, nodes and bindings.
inline GraphicDefinition BasicGraphic() {
  GraphicDefinition def;
  def.id = 9;
  def.presetId = "test.package";
  def.sourceHash = std::string(64, 'a');
  def.name = u"Package";
  def.defaultDuration = 10 * kGraphicSecond;
  GraphicFontAsset font;
  font.id = "font";
  font.family = u"Anton";
  font.assetPath = "bundled://fonts/Anton/Anton-Regular.ttf";
  font.sha256 = std::string(64, 'b');
  font.licenseId = "OFL-1.1";
  font.copyright = "Copyright the Anton authors";
  font.sourceUrl = "https://example.org/anton";
  font.supportedScripts = {"Latn"};
  def.fonts = {font};
  return def;
}

inline GraphicInstance InstanceOf(const GraphicDefinition& def) {
  GraphicInstance instance;
  instance.definitionId = def.id;
  return instance;
}

inline GraphicNode& AddNode(GraphicDefinition& def, std::string id, GraphicNodeKind kind,
                            std::string parent = "") {
  GraphicNode node;
  node.id = std::move(id);
  node.name = std::u16string(node.id.begin(), node.id.end());
  node.kind = kind;
  node.parentId = std::move(parent);
  if (kind == GraphicNodeKind::Text) node.fontAssetId = "font";
  if (kind == GraphicNodeKind::Path) node.segments.resize(1);
  def.nodes.push_back(std::move(node));
  return def.nodes.back();
}

inline GraphicParameter& AddParameter(GraphicDefinition& def, std::string id,
                                      GraphicParameterKind kind, double minimum = -1e6,
                                      double maximum = 1e6) {
  GraphicParameter parameter;
  parameter.id = std::move(id);
  parameter.label = std::u16string(parameter.id.begin(), parameter.id.end());
  parameter.type = kind;
  parameter.defaultValue.type = kind;
  parameter.minimum = minimum;
  parameter.maximum = maximum;
  if (kind == GraphicParameterKind::Choice) {
    parameter.choices = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"};
  }
  def.parameters.push_back(std::move(parameter));
  return def.parameters.back();
}

inline void Bind(GraphicDefinition& def, std::string parameter, std::string node,
                 std::string property, double scale = 1.0, double offset = 0.0) {
  def.bindings.push_back({std::move(parameter), std::move(node), std::move(property), scale,
                          offset});
}

inline GraphicParameterOverride& Override(GraphicInstance& instance, std::string id,
                                          GraphicParameterKind kind) {
  GraphicParameterOverride entry;
  entry.parameterId = std::move(id);
  entry.value.type = kind;
  instance.overrides.push_back(std::move(entry));
  return instance.overrides.back();
}

}  // namespace rhv::project::testing
