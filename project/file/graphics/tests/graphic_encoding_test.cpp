#include "project/file/graphics/graphic_encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using testing::ExpectRoundTrip;
using testing::ParseJson;
using testing::RefusalOf;

GraphicPaint GradientPaint() {
  GraphicPaint paint;
  paint.kind = GraphicPaintKind::RadialGradient;
  paint.color.red = Curve(0.25);
  paint.endX = Curve(0.75);
  GraphicPaintStop stop;
  stop.offset = Curve(0.5);
  stop.color.green = Curve(0.1);
  paint.stops = {stop, GraphicPaintStop()};
  GraphicPaintStop opacity;
  opacity.offset = Curve(1);
  opacity.color.alpha = Curve(0.5);
  paint.opacityStops = {opacity};
  paint.opacity.SetKeyValue(0, 0.0, Interpolation::Linear);
  paint.opacity.SetKeyValue(10, 1.0, Interpolation::Linear);
  return paint;
}

GraphicNode NodeOf(std::string id, GraphicNodeKind kind, std::string parent) {
  GraphicNode node;
  node.id = std::move(id);
  node.kind = kind;
  node.name = u"Node";
  node.parentId = std::move(parent);
  return node;
}

// A definition with every kind of node and parameter, filters, strokes and a unit program.
GraphicDefinition BusyDefinition() {
  GraphicDefinition definition;
  definition.id = 77;
  definition.presetId = "lower-third.busy";
  definition.presetVersion = 3;
  definition.sourceHash = std::string(64, 'b');
  definition.name = u"Busy \u00fc";
  definition.description = u"All of it";
  definition.category = u"Lower thirds";
  definition.fit = GraphicFit::Stretch;
  definition.fitAnchor = GraphicFitAnchor::BottomRight;
  definition.defaultDuration = 5000;
  GraphicFontAsset font;
  font.id = "font-1";
  font.family = u"Urbanist";
  font.assetPath = "bundled://fonts/Urbanist/Urbanist-Regular.ttf";
  font.sha256 = std::string(64, 'c');
  font.licenseId = "OFL-1.1";
  font.copyright = "Copyright the Urbanist authors";
  font.sourceUrl = "https://example.org/urbanist";
  font.supportedScripts = {"Latn", "Cyrl"};
  definition.fonts = {font};
  GraphicParameter size;
  size.id = "size";
  size.label = u"Size";
  size.type = GraphicParameterKind::Number;
  size.defaultValue.type = GraphicParameterKind::Number;
  size.defaultValue.number = Curve(50);
  size.maximum = 100;
  size.detail = u"Point size";
  size.keyframable = true;
  GraphicParameter tint;
  tint.id = "tint";
  tint.label = u"Tint";
  tint.type = GraphicParameterKind::Color;
  tint.defaultValue.type = GraphicParameterKind::Color;
  tint.defaultValue.color.blue = Curve(0.5);
  GraphicParameter photo;
  photo.id = "photo";
  photo.label = u"Photo";
  photo.type = GraphicParameterKind::Media;
  photo.defaultValue.type = GraphicParameterKind::Media;
  definition.parameters = {size, tint, photo};
  GraphicBinding binding;
  binding.parameterId = "size";
  binding.nodeId = "title";
  binding.property = "text.size";
  binding.scale = 2;
  definition.bindings = {binding};

  GraphicNode root = NodeOf("root", GraphicNodeKind::Group, "");
  GraphicNode title = NodeOf("title", GraphicNodeKind::Text, "root");
  title.fontAssetId = "font-1";
  title.text = u"Name";
  title.suffix = u"!";
  title.typewriter = true;
  title.layoutBox = true;
  title.boxAlign = TextAlign::Right;
  title.align = TextAlign::Justify;
  title.verticalAlign = VerticalAlign::Top;
  title.visibleFrom = 12;
  title.fill = GradientPaint();
  title.stroke.enabled = true;
  title.stroke.join = GraphicLineJoin::Bevel;
  title.stroke.cap = GraphicLineCap::Square;
  title.stroke.dashPattern = {Curve(4), Curve(2)};
  GraphicFilter glow;
  glow.kind = GraphicFilterKind::Glow;
  glow.enabled = false;
  glow.radius = Curve(8);
  title.filters = {glow, GraphicFilter()};
  TitleUnitGroup group;
  group.match = u"Name";
  title.program = TitleUnitProgram{group};
  title.blend = BlendMode::ColorDodge;
  GraphicNode box = NodeOf("box", GraphicNodeKind::Rectangle, "root");
  box.cornerRadius = Curve(6);
  box.transform.skewAxis = Curve(3);
  GraphicNode photoNode = NodeOf("slot", GraphicNodeKind::Video, "root");
  photoNode.parameterId = "photo";
  photoNode.fit = GraphicVideoFit::Contain;
  photoNode.fitBeforeTransform = true;
  photoNode.condition = GraphicNodeCondition::SlotFilled;
  photoNode.conditionParameterId = "photo";
  GraphicNode line = NodeOf("line", GraphicNodeKind::Path, "root");
  line.closed = true;
  line.segments.resize(2);
  line.segments[1].endX = Curve(40);
  line.visibleUntil = -3;
  definition.nodes = {root,      title, box,
                      photoNode, line,  NodeOf("dot", GraphicNodeKind::Ellipse, "root")};
  return definition;
}

bool ReadDefinitionInto(const Json& value, GraphicDefinition* out, std::string* message) {
  Project project;
  return ReadGraphicDefinition(value, out, &project, message);
}

TEST(GraphicDefinitionEncoding, BusyDefinitionRoundTrips) {
  std::string message;
  ASSERT_TRUE(BusyDefinition().Validate(&message)) << message;
  ExpectRoundTrip(BusyDefinition(), WriteGraphicDefinition, ReadDefinitionInto);
  Project project;
  GraphicDefinition back;
  ASSERT_TRUE(ReadGraphicDefinition(ParseJson(WriteGraphicDefinition(BusyDefinition()).Dump()),
                                    &back, &project, &message))
      << message;
  EXPECT_EQ(project->lastIssuedId, 77u);
  EXPECT_EQ(back.nodes.size(), 6u);
  EXPECT_EQ(back.nodes[1].blend, BlendMode::ColorDodge);
  EXPECT_EQ(back.nodes[1].visibleFrom, 12);
  EXPECT_FALSE(back.nodes[0].visibleFrom.has_value());
  EXPECT_EQ(back.parameters[2].defaultValue.sourceIn, kUnsetSourceTime);
  EXPECT_EQ(back.parameters[2].defaultValue.sourceOut, kUnsetSourceTime);
}

// The definition's text with one member replaced (or removed, for null).
std::string DefinitionWith(const char* key, const char* member) {
  Json object = WriteGraphicDefinition(BusyDefinition());
  Json::Object members = object.ObjectItems();
  if (member == nullptr) {
    members.erase(key);
  } else {
    members[key] = ParseJson(member);
  }
  return Json(std::move(members)).Dump();
}

TEST(GraphicDefinitionEncoding, ReadsLenientMembers) {
  struct Case {
    const char* key;
    const char* member;
    std::function<void(const GraphicDefinition&)> check;
  };
  const Case cases[] = {
      {"sounds", nullptr, [](const GraphicDefinition& d) { EXPECT_TRUE(d.sounds.empty()); }},
      {"sounds", "{}", [](const GraphicDefinition& d) { EXPECT_TRUE(d.sounds.empty()); }},
      {"canvasWidth", "16384", [](const GraphicDefinition& d) { EXPECT_EQ(d.canvasWidth, 16384); }},
      {"canvasWidth", "1920.4", [](const GraphicDefinition& d) { EXPECT_EQ(d.canvasWidth, 1920); }},
      {"presetVersion", "4294967295",
       [](const GraphicDefinition& d) { EXPECT_EQ(d.presetVersion, 4294967295u); }},
      {"fit", "\"Stretch\"", [](const GraphicDefinition& d) { EXPECT_EQ(d.fit, GraphicFit::Fit); }},
      {"fit", "1", [](const GraphicDefinition& d) { EXPECT_EQ(d.fit, GraphicFit::Fit); }},
      {"fitAnchor", "\"middle\"",
       [](const GraphicDefinition& d) { EXPECT_EQ(d.fitAnchor, GraphicFitAnchor::Center); }},
      {"description", nullptr,
       [](const GraphicDefinition& d) { EXPECT_TRUE(d.description.empty()); }},
  };
  for (const Case& c : cases) {
    GraphicDefinition out;
    std::string message;
    ASSERT_TRUE(ReadDefinitionInto(ParseJson(DefinitionWith(c.key, c.member)), &out, &message))
        << c.key << ": " << message;
    c.check(out);
  }
}

TEST(GraphicDefinitionEncoding, RefusesDefinitionsInOrder) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a Graphic definition object."},
      {DefinitionWith("id", "-4"), "A Graphic definition has a negative id, which is not an id."},
      {DefinitionWith("presetVersion", "4294967296"),
       "A Graphic definition has a preset version outside the range a project can hold."},
      {DefinitionWith("presetVersion", "-1"),
       "A Graphic definition has a preset version outside the range a project can hold."},
      {DefinitionWith("canvasWidth", "16385"),
       "A Graphic definition has invalid canvas dimensions."},
      {DefinitionWith("canvasHeight", "0"), "A Graphic definition has invalid canvas dimensions."},
      {DefinitionWith("canvasHeight", "\"1080\""),
       "A Graphic definition has invalid canvas dimensions."},
      {DefinitionWith("fonts", nullptr), "A Graphic definition is missing a required collection."},
      {DefinitionWith("nodes", "{}"), "A Graphic definition is missing a required collection."},
      {DefinitionWith("fonts", "[{}]"), "A Graphic font asset is invalid."},
      {DefinitionWith("sounds", "[3]"), "A Graphic sound cue is invalid."},
      {DefinitionWith("parameters", R"([{"type": "number"}])"),
       "A Graphic parameter definition is invalid."},
      {DefinitionWith("parameters", R"([{"type": "slider", "choices": []}])"),
       "A Graphic parameter definition has an unknown type."},
      {DefinitionWith("parameters", R"([{"type": "text", "choices": []}])"),
       "Expected a Graphic parameter value object."},
      {DefinitionWith("bindings", "[null]"), "A Graphic parameter binding is invalid."},
      {DefinitionWith("nodes", "[[]]"), "Expected a Graphic node object."},
  };
  for (const Case& c : cases) {
    GraphicDefinition out = BusyDefinition();
    Project project;
    std::string message;
    EXPECT_FALSE(ReadGraphicDefinition(ParseJson(c.text), &out, &project, &message)) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(out.name, BusyDefinition().name);
  }
  // The definition's own check runs last: an absent preset version reads as 0, which it refuses.
  GraphicDefinition out;
  std::string message;
  EXPECT_FALSE(
      ReadDefinitionInto(ParseJson(DefinitionWith("presetVersion", nullptr)), &out, &message));
  EXPECT_EQ(message, "A Graphic definition has no preset version.");
}

TEST(GraphicParameterValueEncoding, EachTypeAndItsEdges) {
  GraphicParameterValue media;
  media.type = GraphicParameterKind::Media;
  media.mediaId = 9;
  const std::string unset = WriteGraphicParameterValue(media).Dump();
  EXPECT_EQ(unset, R"({"mediaId":9,"type":"media"})");
  GraphicParameterValue choice;
  ASSERT_TRUE(
      ReadGraphicParameterValue(ParseJson(R"({"type": "choice", "choice": 4294967297})"), &choice));
  EXPECT_EQ(choice.choice, 1);
  GraphicParameterValue odd;
  odd.type = static_cast<GraphicParameterKind>(12);
  odd.text = u"x";
  EXPECT_EQ(WriteGraphicParameterValue(odd).Dump(), R"({"text":"x","type":"text"})");
  for (const char* text :
       {R"({"type": "text", "text": "hi"})", R"({"type": "number", "number": {"constant": 2}})",
        R"({"type": "toggle", "toggle": true})", R"({"type": "sound", "sound": "whoosh"})",
        R"({"type": "point", "x": {"constant": 1}, "y": {"constant": 2}})",
        R"({"type": "media", "mediaId": 3, "sourceIn": 0, "sourceOut": 10})"}) {
    GraphicParameterValue value;
    ASSERT_TRUE(ReadGraphicParameterValue(ParseJson(text), &value)) << text;
    ExpectRoundTrip(value, WriteGraphicParameterValue, ReadGraphicParameterValue);
  }
  GraphicParameterValue out;
  EXPECT_EQ(RefusalOf("{}", ReadGraphicParameterValue, out),
            "A Graphic parameter value has an invalid type.");
  EXPECT_EQ(RefusalOf(R"({"type": "Number"})", ReadGraphicParameterValue, out),
            "A Graphic parameter value has an invalid type.");
  EXPECT_EQ(RefusalOf("3", ReadGraphicParameterValue, out),
            "Expected a Graphic parameter value object.");
  EXPECT_EQ(RefusalOf(R"({"type": "point", "x": {}})", ReadGraphicParameterValue, out),
            "Expected a curve object.");
  EXPECT_EQ(RefusalOf(R"({"type": "color", "color": {"red": {}}})", ReadGraphicParameterValue, out),
            "Expected a curve object.");
}

TEST(GraphicInstanceEncoding, OverridesAndDefinitionId) {
  GraphicInstance instance;
  instance.definitionId = 77;
  instance.syncOffset = -9;
  instance.overrides.push_back({"size", BusyDefinition().parameters[0].defaultValue});
  ExpectRoundTrip(instance, WriteGraphicInstance, ReadGraphicInstance);
  GraphicInstance out;
  ASSERT_TRUE(ReadGraphicInstance(ParseJson(R"({"definitionId": 0, "overrides": []})"), &out));
  EXPECT_EQ(out.definitionId, 0u);
  EXPECT_EQ(RefusalOf(R"({"definitionId": 1})", ReadGraphicInstance, out),
            "Expected a Graphic instance object.");
  EXPECT_EQ(
      RefusalOf(R"({"definitionId": 281474976710657, "overrides": []})", ReadGraphicInstance, out),
      "A Graphic clip has an id outside the range a project can hold.");
  EXPECT_EQ(RefusalOf(R"({"overrides": [7]})", ReadGraphicInstance, out),
            "A Graphic parameter override is invalid.");
  EXPECT_EQ(RefusalOf(R"({"overrides": [{"value": {}}]})", ReadGraphicInstance, out),
            "A Graphic parameter value has an invalid type.");
}

// A node object written from a default node of the kind, with one member replaced or removed.
std::string NodeWith(GraphicNodeKind kind, const char* key, const char* member,
                     const char* payloadKey = nullptr) {
  GraphicNode node = NodeOf("n", kind, "");
  Json object = WriteGraphicNode(node);
  Json::Object members = object.ObjectItems();
  Json* target = &object;
  Json payload;
  if (payloadKey != nullptr) {
    Json::Object inner = members[payloadKey].ObjectItems();
    if (member == nullptr) {
      inner.erase(key);
    } else {
      inner[key] = ParseJson(member);
    }
    members[payloadKey] = Json(std::move(inner));
  } else if (member == nullptr) {
    members.erase(key);
  } else {
    members[key] = ParseJson(member);
  }
  *target = Json(std::move(members));
  return object.Dump();
}

TEST(GraphicNodeEncoding, RefusesNodesInOrder) {
  using K = GraphicNodeKind;
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"5", "Expected a Graphic node object."},
      {NodeWith(K::Group, "kind", nullptr), "A Graphic node has an invalid kind."},
      {NodeWith(K::Group, "kind", "\"Text\""), "A Graphic node has an invalid kind."},
      {NodeWith(K::Group, "visibleFrom", "\"12\""),
       "A Graphic visibility start must be a tick value."},
      {NodeWith(K::Group, "visibleUntil", "true"),
       "A Graphic visibility end must be a tick value."},
      {NodeWith(K::Group, "transform", "[]"), "Expected a Graphic transform object."},
      {NodeWith(K::Group, "rotation", nullptr, "transform"), "Expected a curve object."},
      {NodeWith(K::Group, "fill", "{}"), "A Graphic paint is invalid."},
      {NodeWith(K::Group, "stroke", "1"), "Expected a Graphic stroke object."},
      {NodeWith(K::Group, "join", nullptr, "stroke"), "A Graphic stroke is invalid."},
      {NodeWith(K::Group, "paint", "{}", "stroke"), "A Graphic stroke is invalid."},
      {NodeWith(K::Group, "dashOffset", "7", "stroke"), "Expected a curve object."},
      {NodeWith(K::Group, "filters", nullptr), "Graphic node filters must be an array."},
      {NodeWith(K::Group, "filters", R"([{"kind": "shadow"}])"),
       "A Graphic filter has an invalid kind."},
      {NodeWith(K::Group, "filters", R"([[]])"), "Expected a Graphic filter object."},
      {NodeWith(K::Group, "condition", "\"never\""), "A Graphic node has an invalid condition."},
      {NodeWith(K::Video, "fit", "\"fill\"", "video"),
       "A Graphic video node has an invalid payload."},
      {NodeWith(K::Video, "shape", nullptr), "A Graphic video node has an invalid payload."},
      {NodeWith(K::Video, "fitBeforeTransform", "1", "video"),
       "A Graphic video node has an invalid transform-fit flag."},
      {NodeWith(K::Text, "text", "\"hello\""), "A Graphic text node has no payload."},
      {NodeWith(K::Text, "boxAlign", "\"Right\"", "text"),
       "A Graphic text node has invalid box alignment."},
      {NodeWith(K::Text, "boxVerticalAlign", "\"center\"", "text"),
       "A Graphic text node has invalid box vertical alignment."},
      {NodeWith(K::Text, "verticalAlign", "\"center\"", "text"),
       "A Graphic text node has invalid alignment."},
      {NodeWith(K::Text, "size", nullptr, "text"), "Expected a curve object."},
      {NodeWith(K::Text, "program", "{}", "text"), "A title unit program has no group list."},
      {NodeWith(K::Rectangle, "cornerRadius", "0", "shape"),
       "A Graphic shape node has an invalid payload."},
      {NodeWith(K::Ellipse, "shape", nullptr), "A Graphic shape node has an invalid payload."},
      {NodeWith(K::Path, "segments", nullptr, "path"),
       "A Graphic path node has an invalid payload."},
      {NodeWith(K::Path, "startX", "[]", "path"), "A Graphic path node has an invalid payload."},
      {NodeWith(K::Path, "segments", "[3]", "path"), "A Graphic path segment is invalid."},
      {NodeWith(K::Path, "segments", R"([{"control1X": {}}])", "path"), "Expected a curve object."},
  };
  for (const Case& c : cases) {
    GraphicNode out = NodeOf("keep", GraphicNodeKind::Ellipse, "");
    EXPECT_EQ(RefusalOf(c.text, ReadGraphicNode, out), c.message) << c.text;
    EXPECT_EQ(out.id, "keep");
  }
}

TEST(GraphicNodeEncoding, DefaultsOfAbsentMembers) {
  GraphicNode node;
  ASSERT_TRUE(
      ReadGraphicNode(ParseJson(NodeWith(GraphicNodeKind::Group, "visibleFrom", "12.6")), &node));
  EXPECT_EQ(node.visibleFrom, 13);
  ASSERT_TRUE(ReadGraphicNode(
      ParseJson(NodeWith(GraphicNodeKind::Group, "blend", "\"color dodge\"")), &node));
  EXPECT_EQ(node.blend, BlendMode::Normal);
  ASSERT_TRUE(
      ReadGraphicNode(ParseJson(NodeWith(GraphicNodeKind::Group, "blend", nullptr)), &node));
  EXPECT_EQ(node.blend, BlendMode::Normal);
  ASSERT_TRUE(
      ReadGraphicNode(ParseJson(NodeWith(GraphicNodeKind::Text, "align", nullptr, "text")), &node));
  EXPECT_EQ(node.align, TextAlign::Center);
  EXPECT_EQ(node.margin, Curve(120.0));
  EXPECT_EQ(node.padding, Curve(0.0));
  ASSERT_TRUE(ReadGraphicNode(
      ParseJson(NodeWith(GraphicNodeKind::Group, "skewAxis", nullptr, "transform")), &node));
  EXPECT_EQ(node.transform.skewAxis, Curve(0.0));
  ASSERT_TRUE(ReadGraphicNode(
      ParseJson(NodeWith(GraphicNodeKind::Group, "dashOffset", nullptr, "stroke")), &node));
  ASSERT_TRUE(
      ReadGraphicNode(ParseJson(NodeWith(GraphicNodeKind::Group, "filters", R"([{"kind": "blur",
          "color": {"red": {}, "green": {}, "blue": {}, "alpha": {}}, "amount": {}, "radius": {},
          "offsetX": {}, "offsetY": {}, "angle": {}}])")),
                      &node));
  ASSERT_EQ(node.filters.size(), 1u);
  EXPECT_TRUE(node.filters[0].enabled);
  // A group carries no payload; payload members on it are ignored.
  ASSERT_TRUE(ReadGraphicNode(ParseJson(NodeWith(GraphicNodeKind::Group, "shape", "[]")), &node));
  const Json text = WriteGraphicNode(NodeOf("t", GraphicNodeKind::Text, "")).Member("text");
  for (const char* absent : {"boxAlign", "boxVerticalAlign", "margin", "padding", "suffix",
                             "typewriterDuration", "program"}) {
    EXPECT_FALSE(text.Contains(absent)) << absent;
  }
}

TEST(GraphicPaintEncoding, PaintsAndColours) {
  ExpectRoundTrip(GradientPaint(), WriteGraphicPaint, ReadGraphicPaint);
  GraphicPaint paint;
  const Json solid = WriteGraphicPaint(GraphicPaint());
  Json::Object members = solid.ObjectItems();
  members.erase("opacity");
  members.erase("opacityStops");
  ASSERT_TRUE(ReadGraphicPaint(Json(members), &paint));
  EXPECT_EQ(paint.opacity, Curve(1.0));
  EXPECT_TRUE(paint.opacityStops.empty());
  // An opacity stop keeps only its alpha: the colour reads back white.
  ASSERT_TRUE(ReadGraphicPaint(ParseJson(WriteGraphicPaint(GradientPaint()).Dump()), &paint));
  EXPECT_EQ(paint.opacityStops[0].color.red, Curve(1.0));
  EXPECT_EQ(paint.opacityStops[0].color.alpha, Curve(0.5));

  auto with = [&](const char* key, const char* member) {
    Json::Object changed = solid.ObjectItems();
    if (member == nullptr) {
      changed.erase(key);
    } else {
      changed[key] = ParseJson(member);
    }
    return Json(std::move(changed)).Dump();
  };
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a Graphic paint object."},
      {with("opacity", "1"), "Expected a curve object."},
      {with("opacityStops", "{}"), "Graphic opacity stops must be an array."},
      {with("opacityStops", "[1]"), "A Graphic paint opacity stop is invalid."},
      {with("kind", "\"gradient\""), "A Graphic paint is invalid."},
      {with("kind", nullptr), "A Graphic paint is invalid."},
      {with("color", nullptr), "A Graphic paint is invalid."},
      {with("endY", "[]"), "A Graphic paint is invalid."},
      {with("stops", nullptr), "Graphic paint stops must be an array."},
      {with("stops", "[false]"), "A Graphic paint stop is invalid."},
      {with("stops", R"([{"offset": {}, "color": 1}])"), "Expected a Graphic color object."},
  };
  for (const Case& c : cases) {
    GraphicPaint out = GradientPaint();
    EXPECT_EQ(RefusalOf(c.text, ReadGraphicPaint, out), c.message) << c.text;
    EXPECT_EQ(out.kind, GraphicPaintKind::RadialGradient);
  }
  GraphicColor color;
  EXPECT_EQ(RefusalOf(R"({"red": {}, "green": {}, "blue": {}})", ReadGraphicColor, color),
            "Expected a curve object.");
  EXPECT_EQ(RefusalOf(R"({"red": 1, "green": 1, "blue": 1, "alpha": 1})", ReadGraphicColor, color),
            "Expected a curve object.");
}

TEST(GraphicNames, TablesAndFallbacks) {
  EXPECT_EQ(GraphicFitName(static_cast<GraphicFit>(5)), "fit");
  EXPECT_EQ(GraphicFitAnchorName(static_cast<GraphicFitAnchor>(9)), "center");
  EXPECT_EQ(GraphicFitAnchorName(GraphicFitAnchor::TopLeft), "top-left");
  EXPECT_EQ(GraphicPaintKindName(static_cast<GraphicPaintKind>(-1)), "none");
  GraphicParameterKind kind = GraphicParameterKind::Text;
  EXPECT_FALSE(ParseGraphicParameterKind("Media", &kind));
  EXPECT_TRUE(ParseGraphicParameterKind("media", &kind));
  EXPECT_EQ(kind, GraphicParameterKind::Media);
}

}  // namespace
}  // namespace rhv::project
