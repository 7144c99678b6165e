#include "project/records/graphic_definition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace rhv::project {
namespace {

GraphicNode Node(std::string id, GraphicNodeKind kind, std::string parent = "") {
  GraphicNode node;
  node.id = std::move(id);
  node.kind = kind;
  node.parentId = std::move(parent);
  return node;
}

GraphicParameter Parameter(std::string id, GraphicParameterKind type) {
  GraphicParameter parameter;
  parameter.id = std::move(id);
  parameter.type = type;
  parameter.defaultValue.type = type;
  return parameter;
}

// A lower third with a font, a number, a choice, a media slot, a sound and a path.
GraphicDefinition ValidDefinition() {
  GraphicDefinition def;
  def.id = 5;
  def.presetId = "lower-third.basic";
  def.sourceHash = std::string(64, 'a');
  def.name = u"Lower third";
  def.defaultDuration = 1000;
  def.introDuration = 400;
  def.outroDuration = 600;
  GraphicFontAsset font;
  font.id = "font-1";
  font.family = u"Urbanist";
  font.supportedScripts = {"Latn"};
  def.fonts = {font};
  GraphicParameter size = Parameter("size", GraphicParameterKind::Number);
  size.maximum = 200;
  size.defaultValue.number = Curve(100);
  GraphicParameter style = Parameter("style", GraphicParameterKind::Choice);
  style.choices = {u"Plain", u"Bold"};
  def.parameters = {size, style, Parameter("photo", GraphicParameterKind::Media),
                    Parameter("whoosh", GraphicParameterKind::Sound)};
  GraphicSoundCue cue;
  cue.id = "cue-1";
  cue.soundId = "whoosh-soft";
  cue.parameterId = "whoosh";
  def.sounds = {cue};
  GraphicNode title = Node("title", GraphicNodeKind::Text, "root");
  title.fontAssetId = "font-1";
  GraphicNode photo = Node("photo", GraphicNodeKind::Video, "root");
  photo.parameterId = "photo";
  photo.condition = GraphicNodeCondition::SlotFilled;
  photo.conditionParameterId = "photo";
  photo.transformParentId = "line";  // a transform parent may come later in the list
  GraphicNode line = Node("line", GraphicNodeKind::Path, "root");
  line.segments.resize(1);
  def.nodes = {Node("root", GraphicNodeKind::Group), title, photo, line};
  GraphicBinding binding;
  binding.parameterId = "size";
  binding.nodeId = "title";
  binding.property = "size";
  def.bindings = {binding};
  return def;
}

using Change = std::function<void(GraphicDefinition&)>;

TEST(GraphicDefinitionValidateTest, ValidDefinitionPasses) {
  std::string message;
  EXPECT_TRUE(ValidDefinition().Validate(&message)) << message;
}

TEST(GraphicDefinitionValidateTest, EachFaultGivesItsSentence) {
  struct Case {
    const char* what;
    Change change;
    std::string message;
  };
  const std::string timing = "A Graphic definition has invalid timing.";
  const std::string canvas = "A Graphic definition has invalid canvas dimensions.";
  const std::string parameter = "A Graphic parameter definition is invalid.";
  const std::string defaultValue = "A Graphic parameter has an invalid default value.";
  const std::string sound = "A Graphic sound cue is invalid.";
  const std::string parent = "A Graphic node has an invalid or forward parent.";
  const std::string media = "A Graphic node refers to a missing media parameter.";
  const std::string binding = "A Graphic parameter binding is invalid.";
  const std::vector<Case> cases = {
      {"id 0", [](auto& d) { d.id = 0; }, "A Graphic definition has no project id."},
      {"empty preset id", [](auto& d) { d.presetId.clear(); },
       "A Graphic definition has an invalid preset id."},
      {"preset id with a space", [](auto& d) { d.presetId = "a b"; },
       "A Graphic definition has an invalid preset id."},
      {"preset version 0", [](auto& d) { d.presetVersion = 0; },
       "A Graphic definition has no preset version."},
      {"short source hash", [](auto& d) { d.sourceHash = "abc"; },
       "A Graphic definition has an invalid source hash."},
      {"upper-case source hash", [](auto& d) { d.sourceHash = std::string(64, 'A'); },
       "A Graphic definition has an invalid source hash."},
      {"no name", [](auto& d) { d.name.clear(); }, "A Graphic definition has no name."},
      {"no default duration", [](auto& d) { d.defaultDuration = 0; }, timing},
      {"negative intro", [](auto& d) { d.introDuration = -1; }, timing},
      {"intro and outro longer than the graphic", [](auto& d) { d.outroDuration = 601; }, timing},
      {"huge intro and outro", [](auto& d) { d.introDuration = d.outroDuration = INT64_MAX; },
       timing},
      {"canvas 0 wide", [](auto& d) { d.canvasWidth = 0; }, canvas},
      {"canvas 16385 high", [](auto& d) { d.canvasHeight = 16385; }, canvas},
      {"duplicate font id", [](auto& d) { d.fonts.push_back(d.fonts[0]); },
       "A Graphic font asset is invalid."},
      {"font without scripts", [](auto& d) { d.fonts[0].supportedScripts.clear(); },
       "A Graphic font asset has no supported scripts."},
      {"duplicate parameter id", [](auto& d) { d.parameters[1].id = "size"; }, parameter},
      {"parameter type 8",
       [](auto& d) {
         d.parameters[0].type = d.parameters[0].defaultValue.type =
             static_cast<GraphicParameterKind>(8);
       },
       parameter},
      {"minimum above maximum", [](auto& d) { d.parameters[0].minimum = 300; }, parameter},
      {"choice without choices", [](auto& d) { d.parameters[1].choices.clear(); }, parameter},
      {"default of another type",
       [](auto& d) { d.parameters[0].defaultValue.type = GraphicParameterKind::Text; },
       defaultValue},
      {"number default above maximum",
       [](auto& d) { d.parameters[0].defaultValue.number = Curve(201); }, defaultValue},
      {"keyed number default below minimum",
       [](auto& d) {
         d.parameters[0].defaultValue.number.SetKeyValue(0, -1, Interpolation::Linear);
       },
       defaultValue},
      {"choice default past the choices", [](auto& d) { d.parameters[1].defaultValue.choice = 2; },
       defaultValue},
      {"media default with in after out",
       [](auto& d) {
         d.parameters[2].defaultValue.sourceIn = 10;
         d.parameters[2].defaultValue.sourceOut = 5;
       },
       defaultValue},
      {"cue without a sound", [](auto& d) { d.sounds[0].soundId.clear(); }, sound},
      {"cue tied to a number parameter", [](auto& d) { d.sounds[0].parameterId = "size"; }, sound},
      {"cue at a negative time", [](auto& d) { d.sounds[0].eventTime = -1; }, sound},
      {"duplicate node id", [](auto& d) { d.nodes[2].id = "title"; },
       "A Graphic node has an invalid or duplicate id."},
      {"missing parent", [](auto& d) { d.nodes[1].parentId = "nowhere"; }, parent},
      {"forward parent", [](auto& d) { d.nodes[1].parentId = "line"; }, parent},
      {"own parent", [](auto& d) { d.nodes[1].parentId = "title"; }, parent},
      {"path without segments", [](auto& d) { d.nodes[3].segments.clear(); },
       "A Graphic path has no segments."},
      {"text with an unknown font", [](auto& d) { d.nodes[1].fontAssetId = "font-2"; },
       "A Graphic text node uses a font asset the definition lacks."},
      {"video slot on a number", [](auto& d) { d.nodes[2].parameterId = "size"; }, media},
      {"condition without a parameter", [](auto& d) { d.nodes[2].conditionParameterId.clear(); },
       media},
      {"missing transform parent", [](auto& d) { d.nodes[2].transformParentId = "x"; },
       "A Graphic node has an invalid transform parent."},
      {"transform cycle",
       [](auto& d) {
         d.nodes[3].transformParentId = "title";
         d.nodes[1].transformParentId = "photo";
       },
       "A Graphic transform hierarchy contains a cycle."},
      {"node its own transform parent", [](auto& d) { d.nodes[0].transformParentId = "root"; },
       "A Graphic transform hierarchy contains a cycle."},
      {"binding to an unknown node", [](auto& d) { d.bindings[0].nodeId = "x"; }, binding},
      {"binding of an unknown parameter", [](auto& d) { d.bindings[0].parameterId = "x"; },
       binding},
      {"binding scale not finite", [](auto& d) { d.bindings[0].scale = NAN; }, binding},
  };
  for (const Case& c : cases) {
    GraphicDefinition def = ValidDefinition();
    c.change(def);
    std::string message;
    EXPECT_FALSE(def.Validate(&message)) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

GraphicParameterOverride Override(std::string id, GraphicParameterKind type) {
  GraphicParameterOverride entry;
  entry.parameterId = std::move(id);
  entry.value.type = type;
  return entry;
}

TEST(GraphicDefinitionValidateTest, InstanceOverridesMustFitTheirParameters) {
  const GraphicDefinition def = ValidDefinition();
  GraphicInstance good;
  good.definitionId = 5;
  good.overrides = {Override("size", GraphicParameterKind::Number),
                    Override("style", GraphicParameterKind::Choice)};
  good.overrides[1].value.choice = 1;
  std::string message;
  EXPECT_TRUE(def.ValidateInstance(good, &message)) << message;

  struct Case {
    const char* what;
    std::function<void(GraphicInstance&)> change;
    std::string message;
  };
  const std::string range = "A Graphic instance override is out of range for its parameter.";
  const std::vector<Case> cases = {
      {"other definition", [](auto& i) { i.definitionId = 6; },
       "A Graphic instance references the wrong definition."},
      {"unknown parameter", [](auto& i) { i.overrides[0].parameterId = "x"; },
       "A Graphic instance overrides a parameter the definition lacks."},
      {"same parameter twice", [](auto& i) { i.overrides[1] = i.overrides[0]; },
       "A Graphic instance overrides a parameter twice."},
      {"wrong type", [](auto& i) { i.overrides[0].value.type = GraphicParameterKind::Text; },
       range},
      {"number above maximum", [](auto& i) { i.overrides[0].value.number = Curve(201); }, range},
      {"choice -1", [](auto& i) { i.overrides[1].value.choice = -1; }, range},
  };
  for (const Case& c : cases) {
    GraphicInstance instance = good;
    c.change(instance);
    EXPECT_FALSE(def.ValidateInstance(instance, &message)) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace rhv::project
