#include "project/records/graphic_definition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "project/records/graphic_checks.h"

namespace rhv::project {
namespace {

constexpr std::int64_t kDay = 86400LL * 254016000000LL;

GraphicNode Node(std::string id, GraphicNodeKind kind, std::string parent = "") {
  GraphicNode node;
  node.id = std::move(id);
  node.name = u"Node";
  node.kind = kind;
  node.parentId = std::move(parent);
  return node;
}

GraphicParameter Parameter(std::string id, GraphicParameterKind type) {
  GraphicParameter parameter;
  parameter.id = std::move(id);
  parameter.label = u"Label";
  parameter.type = type;
  parameter.defaultValue.type = type;
  return parameter;
}

GraphicFontAsset Font(std::string id) {
  GraphicFontAsset font;
  font.id = std::move(id);
  font.family = u"Anton";
  font.assetPath = "bundled://fonts/Anton/Anton-Regular.ttf";
  font.sha256 = std::string(64, 'a');
  font.licenseId = "OFL-1.1";
  font.copyright = "Copyright the authors";
  font.sourceUrl = "https://example.org/anton";
  font.supportedScripts = {"Latn"};
  return font;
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
  def.fonts = {Font("font-1")};
  GraphicParameter size = Parameter("size", GraphicParameterKind::Number);
  size.maximum = 200;
  size.defaultValue.number = Curve(100);
  GraphicParameter style = Parameter("style", GraphicParameterKind::Choice);
  style.choices = {u"Plain", u"Bold"};
  GraphicParameter spot = Parameter("spot", GraphicParameterKind::Point);
  spot.maximum = 10;
  def.parameters = {size, style, Parameter("photo", GraphicParameterKind::Media),
                    Parameter("whoosh", GraphicParameterKind::Sound), spot};
  GraphicSoundCue cue;
  cue.id = "cue-1";
  cue.name = u"Whoosh";
  cue.soundId = "whoosh-air";
  cue.parameterId = "whoosh";
  cue.eventTime = 100;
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
  binding.property = "text.size";
  def.bindings = {binding};
  return def;
}

using GraphicDefinitionChange = std::function<void(GraphicDefinition&)>;

TEST(GraphicDefinitionValidateTest, ValidDefinitionsPass) {
  const std::vector<std::pair<const char*, GraphicDefinitionChange>> cases = {
      {"the lower third", [](GraphicDefinition&) {}},
      {"a header alone",
       [](GraphicDefinition& d) {
         d.fonts.clear();
         d.sounds.clear();
         d.parameters.clear();
         d.bindings.clear();
         d.nodes.clear();
       }},
      {"upper-case source hash", [](GraphicDefinition& d) { d.sourceHash = std::string(64, 'F'); }},
      {"cue at the package's end with an empty sound and extreme gain",
       [](GraphicDefinition& d) {
         d.sounds[0].eventTime = d.defaultDuration;
         d.sounds[0].soundId.clear();
         d.sounds[0].gainDb = -60;
         GraphicSoundCue second = d.sounds[0];
         second.id = "cue-2";
         second.gainDb = 12;
         d.sounds.push_back(second);
       }},
      {"keyed number default whose constant lies outside the range",
       [](GraphicDefinition& d) {
         d.parameters[0].defaultValue.number = Curve(500);
         d.parameters[0].defaultValue.number.SetKeyValue(0, 50, Interpolation::Linear);
       }},
      {"top-level node following any node",
       [](GraphicDefinition& d) {
         GraphicNode loose = Node("loose", GraphicNodeKind::Rectangle);
         loose.transformParentId = "title";
         d.nodes.push_back(loose);
       }},
      {"miter-limit binding with a negative scale kept above 1",
       [](GraphicDefinition& d) {
         d.parameters[0].minimum = 0;
         d.parameters[0].maximum = 10;
         d.parameters[0].defaultValue.number = Curve(5);
         d.bindings[0].property = "stroke.miter-limit";
         d.bindings[0].scale = -1;
         d.bindings[0].offset = 11;
       }},
  };
  for (const auto& [what, change] : cases) {
    GraphicDefinition def = ValidDefinition();
    change(def);
    std::string message;
    EXPECT_TRUE(def.Validate(&message)) << what << ": " << message;
  }
}

// Every rule in its order: each case breaks one rule (and only the first one it reaches
// counts), so the message names that rule.
TEST(GraphicDefinitionValidateTest, EachRuleGivesItsSentenceInOrder) {
  struct Case {
    const char* what;
    GraphicDefinitionChange change;
    std::string message;
  };
  const std::string timing = "A Graphic definition has invalid timing.";
  const std::string canvas = "A Graphic definition has invalid canvas dimensions.";
  const std::string font = "A Graphic definition has an invalid font asset.";
  const std::string parameter = "A Graphic definition has an invalid parameter.";
  const std::string cueText = "A Graphic definition has an invalid sound cue.";
  const std::string node = "A Graphic definition has an invalid node.";
  const std::string parent = "A Graphic node has an invalid or forward parent.";
  const std::string cycle = "A Graphic transform hierarchy contains a cycle.";
  const std::string hash = "A Graphic definition has an invalid source hash.";
  const std::vector<Case> cases = {
      {"id 0", [](auto& d) { d.id = 0; }, "A Graphic definition has no project id."},
      {"empty preset id", [](auto& d) { d.presetId.clear(); },
       "A Graphic definition has an invalid preset id."},
      {"preset id with a slash", [](auto& d) { d.presetId = "a/b"; },
       "A Graphic definition has an invalid preset id."},
      {"preset version 0", [](auto& d) { d.presetVersion = 0; },
       "A Graphic definition has no preset version."},
      {"63 digit source hash", [](auto& d) { d.sourceHash = std::string(63, 'a'); }, hash},
      {"65 digit source hash", [](auto& d) { d.sourceHash = std::string(65, 'a'); }, hash},
      {"source hash with a g", [](auto& d) { d.sourceHash = std::string(63, 'a') + "g"; }, hash},
      {"no name", [](auto& d) { d.name.clear(); }, "A Graphic definition has no name."},
      {"canvas 0 wide", [](auto& d) { d.canvasWidth = 0; }, canvas},
      {"canvas 16385 high", [](auto& d) { d.canvasHeight = 16385; }, canvas},
      {"canvas before timing",
       [](auto& d) {
         d.canvasWidth = 0;
         d.defaultDuration = 0;
       },
       canvas},
      {"no default duration", [](auto& d) { d.defaultDuration = 0; }, timing},
      {"negative intro", [](auto& d) { d.introDuration = -1; }, timing},
      {"intro and outro longer than the graphic", [](auto& d) { d.outroDuration = 601; }, timing},
      {"huge intro and outro", [](auto& d) { d.introDuration = d.outroDuration = INT64_MAX; },
       timing},
      {"duplicate font id", [](auto& d) { d.fonts.push_back(d.fonts[0]); }, font},
      {"font without a licence", [](auto& d) { d.fonts[0].licenseId.clear(); }, font},
      {"font without a source", [](auto& d) { d.fonts[0].sourceUrl.clear(); }, font},
      {"font with a short digest", [](auto& d) { d.fonts[0].sha256 = "abc"; }, font},
      {"font without an asset path", [](auto& d) { d.fonts[0].assetPath.clear(); }, font},
      {"font without scripts", [](auto& d) { d.fonts[0].supportedScripts.clear(); },
       "A Graphic font does not declare script coverage."},
      {"second font invalid after the first lacks scripts",
       [](auto& d) {
         d.fonts[0].supportedScripts.clear();
         d.fonts.push_back(Font(""));
       },
       "A Graphic font does not declare script coverage."},
      {"duplicate parameter id", [](auto& d) { d.parameters[1].id = "size"; }, parameter},
      {"parameter without a label", [](auto& d) { d.parameters[1].label.clear(); }, parameter},
      {"minimum above maximum", [](auto& d) { d.parameters[0].minimum = 300; }, parameter},
      {"default of another kind",
       [](auto& d) { d.parameters[0].defaultValue.type = GraphicParameterKind::Text; }, parameter},
      {"media default with in after out",
       [](auto& d) {
         d.parameters[2].defaultValue.mediaId = 3;
         d.parameters[2].defaultValue.sourceIn = 10;
         d.parameters[2].defaultValue.sourceOut = 5;
       },
       parameter},
      {"number default above maximum",
       [](auto& d) { d.parameters[0].defaultValue.number = Curve(201); },
       "A Graphic number parameter default is outside its range."},
      {"keyed number default below minimum",
       [](auto& d) {
         d.parameters[0].defaultValue.number.SetKeyValue(0, -1, Interpolation::Linear);
       },
       "A Graphic number parameter default is outside its range."},
      {"point default outside its range",
       [](auto& d) { d.parameters[4].defaultValue.y = Curve(11); },
       "A Graphic point parameter default is outside its range."},
      {"choice without choices", [](auto& d) { d.parameters[1].choices.clear(); },
       "A Graphic choice parameter has an invalid default."},
      {"choice default past the choices", [](auto& d) { d.parameters[1].defaultValue.choice = 2; },
       "A Graphic choice parameter has an invalid default."},
      {"media default naming a media item",
       [](auto& d) { d.parameters[2].defaultValue.mediaId = 3; },
       "A Graphic media parameter cannot default to a media item."},
      {"cue without a name", [](auto& d) { d.sounds[0].name.clear(); }, cueText},
      {"cue sound with a space", [](auto& d) { d.sounds[0].soundId = "a b"; }, cueText},
      {"cue at a negative time", [](auto& d) { d.sounds[0].eventTime = -1; },
       "A Graphic sound cue fires outside the package's own length."},
      {"cue after the package's end", [](auto& d) { d.sounds[0].eventTime = 1001; },
       "A Graphic sound cue fires outside the package's own length."},
      {"cues out of order",
       [](auto& d) {
         GraphicSoundCue early = d.sounds[0];
         early.id = "cue-2";
         early.eventTime = 50;
         d.sounds.push_back(early);
       },
       "Graphic sound cues are out of time order."},
      {"gain above 12", [](auto& d) { d.sounds[0].gainDb = 12.5; },
       "A Graphic sound cue has an invalid gain."},
      {"cue tied to a number parameter", [](auto& d) { d.sounds[0].parameterId = "size"; },
       "A Graphic sound cue names a parameter that is not a Sound."},
      {"reversed visibility",
       [](auto& d) {
         d.nodes[1].visibleFrom = 10;
         d.nodes[1].visibleUntil = 9;
       },
       "A Graphic node has a reversed visibility interval."},
      {"duplicate node id", [](auto& d) { d.nodes[2].id = "title"; }, node},
      {"node without a name", [](auto& d) { d.nodes[1].name.clear(); }, node},
      {"miter limit below 1", [](auto& d) { d.nodes[3].stroke.miterLimit = Curve(0.5); }, node},
      {"gradient fill with one stop",
       [](auto& d) {
         d.nodes[3].fill.kind = GraphicPaintKind::LinearGradient;
         d.nodes[3].fill.stops.resize(1);
       },
       node},
      {"missing parent", [](auto& d) { d.nodes[1].parentId = "nowhere"; }, parent},
      {"forward parent", [](auto& d) { d.nodes[1].parentId = "line"; }, parent},
      {"parent that is no group", [](auto& d) { d.nodes[2].parentId = "title"; }, parent},
      {"text aligned 4", [](auto& d) { d.nodes[1].align = static_cast<TextAlign>(4); },
       "A Graphic text node has invalid alignment."},
      {"text aligned -1 vertically",
       [](auto& d) { d.nodes[1].verticalAlign = static_cast<VerticalAlign>(-1); },
       "A Graphic text node has invalid alignment."},
      {"text with an unknown font", [](auto& d) { d.nodes[1].fontAssetId = "font-2"; },
       "A Graphic text node has no bundled font."},
      {"text without a font", [](auto& d) { d.nodes[1].fontAssetId.clear(); },
       "A Graphic text node has no bundled font."},
      {"program on a path", [](auto& d) { d.nodes[3].program.emplace(); },
       "A Graphic node that is not text carries a unit program."},
      {"program with a reversed span",
       [](auto& d) {
         TitleUnitGroup group;
         group.spans.push_back({5, 5});
         d.nodes[1].program = TitleUnitProgram{group};
       },
       "A Graphic text node has an invalid unit program."},
      {"path without segments", [](auto& d) { d.nodes[3].segments.clear(); },
       "A Graphic path has no segments."},
      {"video slot on a number", [](auto& d) { d.nodes[2].parameterId = "size"; },
       "A Graphic video node does not name a Media parameter."},
      {"two video nodes on one slot",
       [](auto& d) {
         GraphicNode again = d.nodes[2];
         again.id = "photo-2";
         d.nodes.push_back(again);
       },
       "Two Graphic video nodes draw the same Media parameter."},
      {"a rectangle naming a slot", [](auto& d) { d.nodes[3].parameterId = "photo"; },
       "A Graphic node that is not a video slot names a Media parameter."},
      {"condition without a parameter", [](auto& d) { d.nodes[2].conditionParameterId.clear(); },
       "A conditional Graphic node does not watch a Media parameter."},
      {"always drawing node watching a slot",
       [](auto& d) { d.nodes[2].condition = GraphicNodeCondition::Always; },
       "A Graphic node names a watched slot but always draws."},
      {"transform cycle",
       [](auto& d) {
         d.nodes[3].transformParentId = "title";
         d.nodes[1].transformParentId = "photo";
       },
       cycle},
      {"node its own transform parent", [](auto& d) { d.nodes[0].transformParentId = "root"; },
       cycle},
      {"missing transform parent", [](auto& d) { d.nodes[2].transformParentId = "x"; },
       "A Graphic transform parent is missing."},
      {"transform parent in another group",
       [](auto& d) {
         d.nodes.push_back(Node("other", GraphicNodeKind::Group));
         d.nodes.push_back(Node("stranger", GraphicNodeKind::Rectangle, "other"));
         d.nodes[1].transformParentId = "stranger";
       },
       "A Graphic transform parent is outside its containment scope."},
      {"media parameter drawn only through a condition",
       [](auto& d) {
         d.nodes[2].kind = GraphicNodeKind::Rectangle;
         d.nodes[2].parameterId.clear();
       },
       "A Graphic media parameter has no video node to draw it."},
      {"binding to an unknown node", [](auto& d) { d.bindings[0].nodeId = "x"; },
       "A Graphic binding references a missing item."},
      {"binding scale not finite", [](auto& d) { d.bindings[0].scale = NAN; },
       "A Graphic binding has a non-finite transform."},
      {"miter-limit binding reaching below 1",
       [](auto& d) { d.bindings[0].property = "stroke.miter-limit"; },
       "A Graphic miter-limit binding can produce a value below 1."},
  };
  for (const Case& c : cases) {
    GraphicDefinition def = ValidDefinition();
    c.change(def);
    std::string message = "left over";
    EXPECT_FALSE(def.Validate(&message)) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
    EXPECT_FALSE(def.Validate()) << c.what;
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
  good.syncOffset = kDay;
  good.overrides = {Override("size", GraphicParameterKind::Number),
                    Override("style", GraphicParameterKind::Choice)};
  good.overrides[1].value.choice = 1;
  std::string message;
  EXPECT_TRUE(def.ValidateInstance(good, &message)) << message;
  good.syncOffset = -kDay;
  EXPECT_TRUE(def.ValidateInstance(good, &message)) << message;

  struct Case {
    const char* what;
    std::function<void(GraphicInstance&)> change;
    std::string message;
  };
  const std::string invalid = "A Graphic instance has an invalid parameter override.";
  const std::vector<Case> cases = {
      {"other definition", [](auto& i) { i.definitionId = 6; },
       "A Graphic instance references the wrong definition."},
      {"sync offset a tick past a day", [](auto& i) { i.syncOffset = kDay + 1; },
       "A Graphic instance has an invalid sync offset."},
      {"sync offset a tick before minus a day", [](auto& i) { i.syncOffset = -kDay - 1; },
       "A Graphic instance has an invalid sync offset."},
      {"unknown parameter", [](auto& i) { i.overrides[0].parameterId = "x"; }, invalid},
      {"same parameter twice, the second out of range",
       [](auto& i) {
         i.overrides[1] = i.overrides[0];
         i.overrides[1].value.number = Curve(500);
       },
       invalid},
      {"wrong kind", [](auto& i) { i.overrides[0].value.type = GraphicParameterKind::Text; },
       invalid},
      {"source bounds without media", [](auto& i) { i.overrides[0].value.sourceIn = 0; }, invalid},
      {"number above maximum", [](auto& i) { i.overrides[0].value.number = Curve(201); },
       "A Graphic number override is outside its range."},
      {"point outside its range",
       [](auto& i) {
         GraphicParameterOverride point = Override("spot", GraphicParameterKind::Point);
         point.value.x = Curve(-1);
         i.overrides.push_back(point);
       },
       "A Graphic point override is outside its range."},
      {"choice -1", [](auto& i) { i.overrides[1].value.choice = -1; },
       "A Graphic instance has an invalid choice override."},
  };
  for (const Case& c : cases) {
    GraphicInstance instance = good;
    c.change(instance);
    EXPECT_FALSE(def.ValidateInstance(instance, &message)) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

TEST(GraphicDefinitionLookupTest, LookupsTakeTheFirstExactId) {
  GraphicDefinition def = ValidDefinition();
  def.parameters.push_back(Parameter("size", GraphicParameterKind::Text));
  EXPECT_EQ(def.FindParameter("size"), &def.parameters[0]);
  EXPECT_EQ(def.FindParameter("Size"), nullptr);
  EXPECT_EQ(def.FindParameter(""), nullptr);
  EXPECT_EQ(def.FindFontAsset("font-1"), &def.fonts[0]);
  EXPECT_EQ(def.FindNode("line"), &def.nodes[3]);
  def.nodes[2].id.clear();
  EXPECT_EQ(def.FindNode(""), &def.nodes[2]);
  GraphicInstance instance;
  instance.overrides = {Override("a", GraphicParameterKind::Text),
                        Override("a", GraphicParameterKind::Number)};
  EXPECT_EQ(instance.FindOverride("a"), &instance.overrides[0]);
  EXPECT_EQ(instance.FindOverride("A"), nullptr);
}

TEST(GraphicSharedRulesTest, UnitProgramsNeedOrderedFiniteSegments) {
  const std::vector<std::pair<const char*, std::function<void(TitleUnitGroup&)>>> broken = {
      {"negative treatment opacity", [](auto& g) { g.treatment.opacity = -0.1; }},
      {"segment before zero", [](auto& g) { g.segments[0].begin = -1; }},
      {"negative repeat", [](auto& g) { g.segments[0].repeat = -1; }},
      {"negative period", [](auto& g) { g.segments[0].period = -1; }},
      {"end not after begin", [](auto& g) { g.segments[0].end = g.segments[0].begin; }},
      {"negative mark", [](auto& g) { g.segments[0].marks = {-5}; }},
      {"overlap above 1", [](auto& g) { g.segments[0].motion.overlap = 1.5; }},
      {"infinite skew", [](auto& g) { g.segments[0].motion.skewY = INFINITY; }},
      {"negative unit duration", [](auto& g) { g.segments[0].motion.unitDuration = -1; }},
  };
  TitleUnitGroup good;
  good.segments.resize(1);
  good.segments[0].begin = 10;
  good.segments[0].end = 0;  // open-ended
  EXPECT_TRUE(IsValidTitleUnitProgram({good}));
  for (const auto& [what, change] : broken) {
    TitleUnitGroup group = good;
    change(group);
    EXPECT_FALSE(IsValidTitleUnitProgram({group})) << what;
  }
}

TEST(GraphicSharedRulesTest, RemovingSoundsKeepsTheRestInOrder) {
  GraphicDefinition def = ValidDefinition();
  GraphicBinding bySound;
  bySound.parameterId = "whoosh";
  def.bindings.insert(def.bindings.begin(), bySound);
  EXPECT_TRUE(RemoveGraphicSounds(def));
  EXPECT_TRUE(def.sounds.empty());
  ASSERT_EQ(def.parameters.size(), 4u);
  EXPECT_EQ(def.parameters[3].id, "spot");
  ASSERT_EQ(def.bindings.size(), 1u);
  EXPECT_EQ(def.bindings[0].parameterId, "size");
  EXPECT_FALSE(RemoveGraphicSounds(def)) << "nothing left to remove";
  EXPECT_EQ(def.bindings.size(), 1u);
}

}  // namespace
}  // namespace rhv::project
