#include "project/records/graphic_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "project/records/graphic_definition.h"

namespace rhv::project {
namespace {

using Kind = GraphicParameterKind;
using NodeKind = GraphicNodeKind;

// One parameter of every kind and one node of every kind (the text node "emph" has a unit
// program group that matches words by content, "plain" has none).
GraphicDefinition Definition() {
  GraphicDefinition def;
  const std::vector<std::pair<std::string, Kind>> parameters = {
      {"text", Kind::Text},     {"number", Kind::Number}, {"color", Kind::Color},
      {"toggle", Kind::Toggle}, {"choice", Kind::Choice}, {"point", Kind::Point},
      {"sound", Kind::Sound},   {"media", Kind::Media}};
  for (const auto& [id, kind] : parameters) {
    GraphicParameter p;
    p.id = id;
    p.type = kind;
    def.parameters.push_back(p);
  }
  const std::vector<std::pair<std::string, NodeKind>> nodes = {
      {"group", NodeKind::Group}, {"plain", NodeKind::Text},   {"emph", NodeKind::Text},
      {"rect", NodeKind::Rectangle}, {"ellipse", NodeKind::Ellipse}, {"path", NodeKind::Path},
      {"video", NodeKind::Video}};
  for (const auto& [id, kind] : nodes) {
    GraphicNode n;
    n.id = id;
    n.kind = kind;
    def.nodes.push_back(n);
  }
  TitleUnitGroup group;
  group.match = u"word";
  def.nodes[2].program = TitleUnitProgram{group};
  def.nodes[1].program = TitleUnitProgram{TitleUnitGroup{}};
  return def;
}

const std::vector<std::string>& NumericNames() {
  static const std::vector<std::string> names = {
      "opacity",         "position.x",     "position.y",       "scale.x",
      "scale.y",         "rotation",       "skew.x",           "skew.y",
      "skew.axis",       "text.size",      "text.tracking",    "text.line-height",
      "text.box-width",  "text.box-height", "text.typewriter-duration", "text.margin",
      "text.padding",    "shape.width",    "shape.height",     "shape.corner-radius",
      "stroke.width",    "stroke.miter-limit", "stroke.dash-offset"};
  return names;
}

TEST(GraphicPropertiesTest, NumericNamesWriteTheirOwnCurve) {
  ASSERT_EQ(NumericNames().size(), 23u);
  GraphicNode node;
  std::vector<const Curve*> seen;
  for (const std::string& name : NumericNames()) {
    EXPECT_TRUE(IsNumericGraphicProperty(name)) << name;
    Curve* curve = FindNumericGraphicProperty(node, name);
    ASSERT_NE(curve, nullptr) << name;
    for (const Curve* other : seen)
      EXPECT_NE(curve, other) << name << " shares a curve";
    seen.push_back(curve);
  }
  EXPECT_EQ(FindNumericGraphicProperty(node, "text.size"), &node.size);
  EXPECT_EQ(FindNumericGraphicProperty(node, "stroke.miter-limit"), &node.stroke.miterLimit);
  EXPECT_EQ(FindNumericGraphicProperty(node, "skew.axis"), &node.transform.skewAxis);
  for (const char* other : {"Opacity", "text", "position", "opacity ", "", "fill.color"}) {
    EXPECT_FALSE(IsNumericGraphicProperty(other)) << other;
    EXPECT_EQ(FindNumericGraphicProperty(node, other), nullptr) << other;
  }
}

// Every non-numeric property, and one numeric one, against every parameter kind and node kind:
// the binding table in full.
TEST(GraphicPropertiesTest, CheckWalksTheWholeBindingTable) {
  const std::string mismatch = "A Graphic binding type does not match its property.";
  const std::string skew =
      "A Graphic binding cannot skew a video slot, because its picture is sampled rather than "
      "generated.";
  const std::string emphasis =
      "A Graphic emphasis binding targets a text node whose unit program addresses no range by "
      "content.";
  struct Row {
    std::string property;
    std::vector<Kind> kinds;
    std::vector<std::string> nodes;  // the nodes it is accepted on; every other node: mismatch
  };
  const std::vector<std::string> all = {"group", "plain", "emph", "rect",
                                        "ellipse", "path", "video"};
  const std::vector<std::string> texts = {"plain", "emph"};
  const std::vector<Row> rows = {
      {"text", {Kind::Text}, texts},
      {"text.emphasis", {Kind::Text}, {"emph"}},
      {"text.emphasis-color", {Kind::Color}, {"emph"}},
      {"fill.color", {Kind::Color}, all},
      {"stroke.color", {Kind::Color}, all},
      {"visible", {Kind::Toggle}, all},
      {"text.typewriter", {Kind::Toggle}, texts},
      {"text.align", {Kind::Choice}, texts},
      {"text.vertical-align", {Kind::Choice}, texts},
      {"layout.align", {Kind::Choice}, texts},
      {"layout.vertical-align", {Kind::Choice}, texts},
      {"position", {Kind::Point}, all},
      {"anchor", {Kind::Point}, all},
      {"rotation", {Kind::Number, Kind::Choice}, all},
  };
  const GraphicDefinition def = Definition();
  for (const Row& row : rows) {
    for (const GraphicParameter& parameter : def.parameters) {
      for (const std::string& node : all) {
        GraphicBinding binding;
        binding.parameterId = parameter.id;
        binding.nodeId = node;
        binding.property = row.property;
        const bool kindFits = std::find(row.kinds.begin(), row.kinds.end(), parameter.type) !=
                              row.kinds.end();
        const bool nodeFits =
            std::find(row.nodes.begin(), row.nodes.end(), node) != row.nodes.end();
        std::string expected;
        if (!kindFits) {
          expected = mismatch;
        } else if (row.property.starts_with("text.emphasis") && node == "plain") {
          expected = emphasis;  // a text node, but its program matches no words by content
        } else if (!nodeFits) {
          expected = mismatch;
        }
        std::string error;
        const bool ok = def.CheckBinding(binding, &error);
        const std::string what = row.property + " from " + parameter.id + " on " + node;
        EXPECT_EQ(ok, expected.empty()) << what;
        EXPECT_EQ(error, expected) << what;
      }
    }
  }
  GraphicBinding video;
  video.parameterId = "number";
  video.nodeId = "video";
  std::string error;
  for (const char* property : {"skew.x", "skew.y"}) {
    video.property = property;
    EXPECT_FALSE(def.CheckBinding(video, &error)) << property;
    EXPECT_EQ(error, skew) << property;
  }
  video.property = "skew.axis";
  EXPECT_TRUE(def.CheckBinding(video, &error)) << error;
}

TEST(GraphicPropertiesTest, CheckRefusesInItsOrder) {
  const GraphicDefinition def = Definition();
  struct Case {
    const char* what;
    GraphicBinding binding;
    std::string message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"missing parameter before all else", {"nope", "rect", "Text", NAN, 0},
       "A Graphic binding references a missing item."},
      {"missing node", {"number", "nope", "opacity", 1, 0},
       "A Graphic binding references a missing item."},
      {"infinite offset", {"number", "rect", "opacity", 1, INFINITY},
       "A Graphic binding has a non-finite transform."},
      {"capital T is no property", {"text", "plain", "Text", 1, 0},
       "A Graphic binding type does not match its property."},
      {"sound binds nothing", {"sound", "rect", "opacity", 1, 0},
       "A Graphic binding type does not match its property."},
      {"media binds nothing", {"media", "video", "visible", 1, 0},
       "A Graphic binding type does not match its property."},
      {"colour scaled by 2", {"color", "rect", "fill.color", 2, 0},
       "Only numeric Graphic bindings may transform values."},
      {"toggle offset", {"toggle", "rect", "visible", 1, 0.5},
       "Only numeric Graphic bindings may transform values."},
      {"point scaled by 2", {"point", "rect", "position", 2, 3}, ""},
      {"choice scaled", {"choice", "rect", "opacity", -1, 100}, ""},
      {"number on a group", {"number", "group", "shape.width", 2, 1}, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const bool ok = def.CheckBinding(c.binding, &error);
    EXPECT_EQ(ok, c.message.empty()) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    EXPECT_EQ(def.CheckBinding(c.binding, nullptr), ok) << c.what;
  }
}

}  // namespace
}  // namespace rhv::project
