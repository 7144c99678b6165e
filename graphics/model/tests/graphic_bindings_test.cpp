#include "graphics/model/graphic_bindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "graphics/testing/graphic_fixture.h"

namespace rhv::project {
namespace {

using namespace testing;  // NOLINT: the fixture's builders

const GraphicNode& Resolved(const std::vector<GraphicNode>& nodes, std::string_view id) {
  for (const GraphicNode& node : nodes) {
    if (node.id == id) return node;
  }
  static const GraphicNode none;
  ADD_FAILURE() << "no node " << id;
  return none;
}

std::vector<GraphicNode> Resolve(const GraphicDefinition& def, const GraphicInstance& instance,
                                 std::int64_t time, std::vector<GraphicBindingTrace>* trace = nullptr) {
  std::vector<GraphicNode> nodes;
  std::string error;
  EXPECT_TRUE(ResolveGraphicNodes(def, instance, time, &nodes, &error, trace)) << error;
  return nodes;
}

TEST(GraphicBindingsTest, RefusesWithoutDestinationOrWithAnInvalidPackage) {
  GraphicDefinition def = BasicGraphic();
  std::string error;
  EXPECT_FALSE(ResolveGraphicNodes(def, InstanceOf(def), 0, nullptr, &error, nullptr));
  EXPECT_EQ(error, "A Graphic render has no node destination.");
  std::vector<GraphicNode> nodes;
  GraphicInstance wrong = InstanceOf(def);
  wrong.definitionId = 1;
  EXPECT_FALSE(ResolveGraphicNodes(def, wrong, 0, &nodes, &error, nullptr));
  EXPECT_EQ(error, "A Graphic instance references the wrong definition.");
  def.name.clear();
  EXPECT_FALSE(ResolveGraphicNodes(def, InstanceOf(def), 0, &nodes, &error, nullptr));
  EXPECT_EQ(error, "A Graphic definition has no name.");
}

// Each parameter kind written through its property, with the value the trace keeps.
TEST(GraphicBindingsTest, EachKindWritesItsProperty) {
  GraphicDefinition def = BasicGraphic();
  GraphicNode& title = AddNode(def, "title", GraphicNodeKind::Text);
  title.size.SetKeyValue(0, 10, Interpolation::Linear);
  title.size.SetKeyValue(100, 20, Interpolation::Linear);
  AddNode(def, "box", GraphicNodeKind::Rectangle);
  AddParameter(def, "words", GraphicParameterKind::Text).defaultValue.text = u"Hello";
  AddParameter(def, "size", GraphicParameterKind::Number).defaultValue.number = Curve(5);
  GraphicParameter& tint = AddParameter(def, "tint", GraphicParameterKind::Color);
  tint.defaultValue.color.red = Curve(0.5);
  tint.defaultValue.color.green = Curve(0.0);
  AddParameter(def, "show", GraphicParameterKind::Toggle);
  AddParameter(def, "align", GraphicParameterKind::Choice).defaultValue.choice = 7;
  AddParameter(def, "valign", GraphicParameterKind::Choice).defaultValue.choice = 7;
  AddParameter(def, "boxalign", GraphicParameterKind::Choice).defaultValue.choice = 7;
  AddParameter(def, "where", GraphicParameterKind::Point).defaultValue.x = Curve(3);
  Bind(def, "words", "title", "text");
  Bind(def, "size", "title", "text.size", 2, 10);
  Bind(def, "tint", "box", "fill.color");
  Bind(def, "tint", "box", "stroke.color");
  Bind(def, "show", "box", "visible");
  Bind(def, "align", "title", "text.align");
  Bind(def, "valign", "title", "layout.vertical-align");
  Bind(def, "boxalign", "title", "layout.align");
  Bind(def, "where", "box", "position", 2, 1);
  GraphicInstance instance = InstanceOf(def);
  Override(instance, "show", GraphicParameterKind::Toggle).value.toggle = false;

  std::vector<GraphicBindingTrace> trace;
  const std::vector<GraphicNode> nodes = Resolve(def, instance, 50, &trace);
  const GraphicNode& text = Resolved(nodes, "title");
  const GraphicNode& box = Resolved(nodes, "box");
  EXPECT_EQ(text.text, u"Hello");
  EXPECT_EQ(text.size.constant, 20);
  EXPECT_TRUE(text.size.keys.empty()) << "a bound curve loses its keys";
  EXPECT_EQ(box.fill.color.red.constant, 0.5);
  EXPECT_EQ(box.stroke.paint.color.green.constant, 0.0);
  EXPECT_FALSE(box.visible);
  EXPECT_EQ(text.align, TextAlign::Justify) << "7 on text.align is justify";
  EXPECT_EQ(text.boxVerticalAlign, VerticalAlign::Bottom);
  EXPECT_EQ(text.boxAlign, TextAlign::Center) << "7 on layout.align is center";
  EXPECT_EQ(box.transform.positionX.constant, 7);
  EXPECT_EQ(box.transform.positionY.constant, 1);

  ASSERT_EQ(trace.size(), def.bindings.size());
  EXPECT_EQ(trace[1].value.type, GraphicParameterKind::Number);
  EXPECT_EQ(trace[1].value.number.constant, 20);
  EXPECT_EQ(trace[1].source, "default");
  EXPECT_EQ(trace[4].source, "override");
  EXPECT_EQ(trace[2].value.color.red.constant, 0.5);
  EXPECT_EQ(trace[8].value.x.constant, 7);
  EXPECT_TRUE(trace[0].note.empty());
}

TEST(GraphicBindingsTest, LaterBindingsWinAndChoicesClampToTheirTables) {
  GraphicDefinition def = BasicGraphic();
  AddNode(def, "title", GraphicNodeKind::Text);
  AddParameter(def, "first", GraphicParameterKind::Number).defaultValue.number = Curve(1);
  AddParameter(def, "second", GraphicParameterKind::Number).defaultValue.number = Curve(2);
  Bind(def, "first", "title", "opacity");
  Bind(def, "second", "title", "opacity");
  const std::vector<GraphicNode> nodes = Resolve(def, InstanceOf(def), 0);
  EXPECT_EQ(Resolved(nodes, "title").opacity.constant, 2);

  // A choice below 0 never passes the checks; the binding step on its own still clamps it.
  AddParameter(def, "low", GraphicParameterKind::Choice).defaultValue.choice = -1;
  std::vector<GraphicNode> direct = def.nodes;
  std::string error;
  for (const char* property : {"text.align", "text.vertical-align"}) {
    ASSERT_TRUE(ApplyGraphicBinding(def, InstanceOf(def), {"low", "title", property, 1, 0}, 0,
                                    direct, &error, nullptr))
        << error;
  }
  ASSERT_TRUE(ApplyGraphicBinding(def, InstanceOf(def), {"low", "title", "rotation", 10, 3}, 0,
                                  direct, &error, nullptr));
  EXPECT_EQ(direct[0].align, TextAlign::Left);
  EXPECT_EQ(direct[0].verticalAlign, VerticalAlign::Top);
  EXPECT_EQ(direct[0].transform.rotation.constant, -7);
  EXPECT_FALSE(ApplyGraphicBinding(def, InstanceOf(def), {"low", "nowhere", "rotation", 1, 0}, 0,
                                   direct, &error, nullptr));
  EXPECT_EQ(error, "A Graphic binding references a missing item.");
}

TEST(GraphicBindingsTest, EmphasisMatchesWordsOrResetsTheGroups) {
  GraphicDefinition def = BasicGraphic();
  GraphicNode& title = AddNode(def, "title", GraphicNodeKind::Text);
  title.text = u"Big news today";
  TitleUnitGroup content;
  content.match = u"old";
  content.treatment.colorEnabled = true;
  content.treatment.scale = 1.5;
  content.segments.resize(1);
  TitleUnitGroup plain;
  title.program = TitleUnitProgram{content, plain};
  AddParameter(def, "word", GraphicParameterKind::Text);
  AddParameter(def, "accent", GraphicParameterKind::Color).defaultValue.color.blue = Curve(0.25);
  Bind(def, "word", "title", "text.emphasis");
  Bind(def, "accent", "title", "text.emphasis-color");

  struct Case {
    std::u16string value;
    std::u16string match;
    const char* note;
    bool reset;
  };
  const std::vector<Case> cases = {
      {u"  NEWS ", u"NEWS", "emphasis matched", false},
      {u"weather", u"weather", "emphasis did not match", false},
      {u"   ", u"", "emphasis did not match", true},
  };
  for (const Case& c : cases) {
    def.parameters[0].defaultValue.text = c.value;
    std::vector<GraphicBindingTrace> trace;
    const std::vector<GraphicNode> nodes = Resolve(def, InstanceOf(def), 0, &trace);
    const TitleUnitProgram& program = *Resolved(nodes, "title").program;
    EXPECT_EQ(program[0].match, c.match);
    EXPECT_TRUE(program[1].match.empty()) << "a group without a match stays as it was";
    EXPECT_EQ(trace[0].note, c.note);
    EXPECT_EQ(program[0].segments.empty(), c.reset);
    EXPECT_EQ(program[0].treatment.scale, c.reset ? 1.0 : 1.5);
    EXPECT_EQ(program[0].treatment.colorEnabled, !c.reset) << "the colour write keeps the flag";
    EXPECT_EQ(program[0].treatment.color.b, c.reset ? 1.0f : 0.25f)
        << "an emptied group no longer takes the emphasis colour";
  }
}

TEST(GraphicBindingsTest, TypewriterSuffixAndVisibilityFollowTime) {
  GraphicDefinition def = BasicGraphic();
  GraphicNode& title = AddNode(def, "title", GraphicNodeKind::Text);
  title.text = u"abcd";
  title.suffix = u"|";
  title.typewriter = true;
  title.typewriterDuration = Curve(2);
  title.visibleUntil = 5 * kGraphicSecond;
  struct Case {
    std::int64_t time;
    double seconds;
    std::u16string text;
    bool visible;
  };
  const std::vector<Case> cases = {
      {0, 2, u"|", true},
      {1, 2, u"a|", true},
      {kGraphicSecond, 2, u"ab|", true},
      {2 * kGraphicSecond, 2, u"abcd|", true},
      {5 * kGraphicSecond - 1, 2, u"abcd|", true},
      {5 * kGraphicSecond, 2, u"abcd|", false},
      {kGraphicSecond / 40, 0, u"ab|", true},        // 0 s types in 0.05 s
      {kGraphicSecond / 40, NAN, u"ab|", true},      // so does NaN
      {30 * kGraphicSecond, 500, u"ab|", false},     // 500 s types in 60 s
  };
  for (const Case& c : cases) {
    def.nodes[0].typewriterDuration = Curve(c.seconds);
    if (std::isnan(c.seconds)) def.nodes[0].typewriterDuration.constant = 0;
    const std::vector<GraphicNode> nodes = Resolve(def, InstanceOf(def), c.time);
    EXPECT_EQ(nodes[0].text, c.text) << c.time << " with " << c.seconds << " s";
    EXPECT_EQ(nodes[0].visible, c.visible) << c.time;
  }
  EXPECT_EQ(ClampTypewriterSeconds(NAN), 0.05);
  EXPECT_EQ(ClampTypewriterSeconds(0.01), 0.05);
  EXPECT_EQ(ClampTypewriterSeconds(500), 60);
  EXPECT_EQ(ClampTypewriterSeconds(3), 3);
}

TEST(GraphicBindingsTest, LayoutBoxPlacesTheInnerBox) {
  struct Case {
    const char* what;
    double boxWidth;
    TextAlign align;
    double x, width;
  };
  const std::vector<Case> cases = {
      {"no box size", 0, TextAlign::Left, 960, 1680},
      {"600 wide, left", 600, TextAlign::Left, 420, 600},
      {"600 wide, right", 600, TextAlign::Right, 1500, 600},
      {"600 wide, centre", 600, TextAlign::Center, 960, 600},
  };
  for (const Case& c : cases) {
    GraphicNode node;
    node.layoutBox = true;
    node.boxWidth = Curve(c.boxWidth);
    node.boxAlign = c.align;
    node.boxVerticalAlign = VerticalAlign::Top;
    ApplyLayoutBox(node, 1920, 1080, 0);
    EXPECT_EQ(node.transform.positionX.constant, c.x) << c.what;
    EXPECT_EQ(node.transform.positionY.constant, 540) << c.what << ": 840 tall under the margin";
    EXPECT_EQ(node.boxWidth.constant, c.width) << c.what;
    EXPECT_EQ(node.boxHeight.constant, 840) << c.what;
  }
  GraphicNode padded;
  padded.layoutBox = true;
  padded.padding = Curve(1000);
  ApplyLayoutBox(padded, 1920, 1080, 0);
  EXPECT_EQ(padded.boxWidth.constant, 1) << "padding never shrinks the box below 1";
  GraphicNode untouched;
  untouched.layoutBox = true;
  ApplyLayoutBox(untouched, 0, 1080, 0);
  EXPECT_EQ(untouched.boxWidth.constant, 0);
  EXPECT_EQ(untouched.transform.positionX.constant, 0);
}

TEST(GraphicBindingsTest, BoundTextSizeFitsTheBox) {
  GraphicDefinition def = BasicGraphic();
  GraphicNode& title = AddNode(def, "title", GraphicNodeKind::Text);
  title.size = Curve(50);
  title.boxWidth = Curve(400);
  title.boxHeight = Curve(60);
  title.lineHeight = Curve(1.2);
  title.text = u"one\ntwo\nthree";
  AddParameter(def, "size", GraphicParameterKind::Number).defaultValue.number = Curve(100);
  Bind(def, "size", "title", "text.size");
  std::vector<GraphicNode> nodes = Resolve(def, InstanceOf(def), 0);
  EXPECT_EQ(nodes[0].boxWidth.constant, 800) << "twice the size, twice the width";
  EXPECT_DOUBLE_EQ(nodes[0].boxHeight.constant, 360) << "three lines of 1.2 x 100";

  AddParameter(def, "width", GraphicParameterKind::Number).defaultValue.number = Curve(123);
  Bind(def, "width", "title", "text.box-width");
  nodes = Resolve(def, InstanceOf(def), 0);
  EXPECT_EQ(nodes[0].boxWidth.constant, 123) << "a bound box width is left alone";
}

TEST(GraphicBindingsTest, BoundChannelsClampButPassNaN) {
  EXPECT_EQ(EvaluateBoundChannel(Curve(0.5), 0, 4, 0), 1.0);
  EXPECT_EQ(EvaluateBoundChannel(Curve(0.5), 0, 1, -1), 0.0);
  EXPECT_EQ(EvaluateBoundChannel(Curve(0.5), 0, 0.5, 0.1), 0.35);
  EXPECT_TRUE(std::isnan(EvaluateBoundChannel(Curve(NAN), 0, 1, 0)));
}

}  // namespace
}  // namespace rhv::project
