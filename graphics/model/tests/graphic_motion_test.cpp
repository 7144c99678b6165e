#include "graphics/model/graphic_motion.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/testing/graphic_fixture.h"

namespace rhv::project {
namespace {

using namespace testing;  // NOLINT: the fixture's builders

void Key(Curve& curve, std::int64_t time) {
  curve.SetKeyValue(time, 1.0, Interpolation::Linear);
}

TEST(GraphicMotionTest, SettleTickIsTheLatestChange) {
  struct Case {
    const char* what;
    std::function<void(GraphicDefinition&, GraphicInstance&)> change;
    std::optional<std::int64_t> settle;
  };
  const std::vector<Case> cases = {
      {"nothing keyed", [](auto&, auto&) {}, 0},
      {"keys at 0 and before", [](GraphicDefinition& d, auto&) {
         Key(d.nodes[0].transform.rotation, 0);
         Key(d.nodes[0].transform.rotation, -100);
       }, 0},
      {"a transform key", [](GraphicDefinition& d, auto&) { Key(d.nodes[1].transform.skewY, 7); },
       7},
      {"an opacity stop", [](GraphicDefinition& d, auto&) {
         d.nodes[1].fill.opacityStops.resize(1);
         Key(d.nodes[1].fill.opacityStops[0].color.alpha, 9);
       }, 9},
      {"a dash length", [](GraphicDefinition& d, auto&) {
         d.nodes[1].stroke.dashPattern.resize(2);
         Key(d.nodes[1].stroke.dashPattern[1], 11);
       }, 11},
      {"a path segment", [](GraphicDefinition& d, auto&) { Key(d.nodes[2].segments[0].endY, 13); },
       13},
      {"a parameter default", [](GraphicDefinition& d, auto&) {
         Key(d.parameters[0].defaultValue.number, 15);
       }, 15},
      {"an override", [](auto&, GraphicInstance& i) {
         Key(Override(i, "speed", GraphicParameterKind::Number).value.y, 17);
       }, 17},
      {"visible until 5 s", [](GraphicDefinition& d, auto&) {
         d.nodes[1].visibleUntil = 5 * kGraphicSecond;
       }, 1270080000000},
      {"a 2 s typewriter", [](GraphicDefinition& d, auto&) {
         d.nodes[0].typewriter = true;
         d.nodes[0].typewriterDuration = Curve(2);
       }, 508032000000},
      {"a typewriter bound to 0 s", [](GraphicDefinition& d, auto&) {
         d.nodes[0].typewriter = true;
         d.parameters[0].defaultValue.number = Curve(0);
         Bind(d, "speed", "title", "text.typewriter-duration");
       }, 12700800000},
      {"a typewriter switched off by its toggle", [](GraphicDefinition& d, GraphicInstance& i) {
         d.nodes[0].typewriter = true;
         AddParameter(d, "typing", GraphicParameterKind::Toggle).defaultValue.toggle = true;
         Bind(d, "typing", "title", "text.typewriter");
         Override(i, "typing", GraphicParameterKind::Toggle).value.toggle = false;
       }, 0},
      {"a unit program with a segment", [](GraphicDefinition& d, auto&) {
         TitleUnitGroup group;
         group.segments.resize(1);
         d.nodes[0].program = TitleUnitProgram{group};
       }, std::nullopt},
  };
  for (const Case& c : cases) {
    GraphicDefinition def = BasicGraphic();
    AddNode(def, "title", GraphicNodeKind::Text);
    AddNode(def, "box", GraphicNodeKind::Rectangle);
    AddNode(def, "line", GraphicNodeKind::Path);
    AddParameter(def, "speed", GraphicParameterKind::Number);
    GraphicInstance instance = InstanceOf(def);
    c.change(def, instance);
    EXPECT_EQ(GraphicSettleTime(def, instance), c.settle) << c.what;
    const bool moves = !c.settle || *c.settle >= 1;
    EXPECT_EQ(GraphicHasMotion(def, instance), moves) << c.what;
  }
}

TEST(GraphicMotionTest, TypewriterSecondsTakeTheLastNumberBinding) {
  GraphicDefinition def = BasicGraphic();
  GraphicNode& title = AddNode(def, "title", GraphicNodeKind::Text);
  title.typewriterDuration = Curve(3);
  AddParameter(def, "a", GraphicParameterKind::Number).defaultValue.number = Curve(4);
  AddParameter(def, "b", GraphicParameterKind::Choice).defaultValue.choice = 2;
  Bind(def, "a", "title", "text.typewriter-duration", 2, 1);
  Bind(def, "b", "title", "text.typewriter-duration");
  const GraphicInstance instance = InstanceOf(def);
  EXPECT_EQ(GraphicTypewriterSeconds(def, instance, def.nodes[0]), 9)
      << "a choice value there is ignored";
  def.bindings[0].scale = 100;
  EXPECT_EQ(GraphicTypewriterSeconds(def, instance, def.nodes[0]), 60);
  GraphicNode box;
  box.typewriter = true;
  EXPECT_FALSE(GraphicTypewriterEnabled(def, instance, box)) << "only text types";
}

}  // namespace
}  // namespace rhv::project
