#include "graphics/scene/graphic_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/testing/graphic_fixture.h"

namespace rhv::gfx {
namespace {

using rhv::project::Curve;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
using rhv::project::GraphicTransform;
namespace fixture = rhv::project::testing;

void ExpectPoint(const GraphicAffine& m, double x, double y, double ex, double ey,
                 const char* what) {
  const auto [px, py] = m.Apply(x, y);
  EXPECT_NEAR(px, ex, 1e-9) << what;
  EXPECT_NEAR(py, ey, 1e-9) << what;
}

TEST(GraphicSceneTest, LocalTransformPutsTheAnchorOnThePosition) {
  GraphicTransform t;
  t.anchorX = Curve(50);
  t.anchorY = Curve(20);
  t.positionX = Curve(100);
  t.positionY = Curve(100);
  t.scaleX = t.scaleY = Curve(200);
  t.rotation = Curve(90);
  const GraphicAffine m = GraphicLocalTransform(t, 0);
  ExpectPoint(m, 50, 20, 100, 100, "the anchor");
  ExpectPoint(m, 51, 20, 100, 102, "a unit to its right turns clockwise");

  GraphicTransform plain;
  plain.skewAxis = Curve(30);
  GraphicTransform axisless;
  EXPECT_EQ(GraphicLocalTransform(plain, 0), GraphicLocalTransform(axisless, 0))
      << "an axis without skew changes nothing";
  GraphicTransform skewed;
  skewed.skewX = Curve(45);
  ExpectPoint(GraphicLocalTransform(skewed, 0), 0, 1, 1, 1, "skew x shears x by y");
}

TEST(GraphicSceneTest, WorldTransformsFollowTransformParents) {
  std::vector<GraphicNode> nodes(3);
  nodes[0].id = "group";
  nodes[0].transform.positionX = Curve(10);
  nodes[1].id = "mover";
  nodes[1].transform.positionY = Curve(5);
  nodes[2].id = "child";
  nodes[2].parentId = "group";
  nodes[2].transformParentId = "mover";  // follows a node outside its group
  std::string error;
  GraphicTransformMap world = BuildGraphicTransforms(nodes, 0, &error);
  EXPECT_TRUE(error.empty());
  ExpectPoint(world.at("child"), 0, 0, 0, 5, "the transform parent, not the group");

  nodes[1].transformParentId = "child";  // mover and child follow each other
  world = BuildGraphicTransforms(nodes, 0, &error);
  EXPECT_EQ(error, "A Graphic transform hierarchy contains a cycle.");
  EXPECT_EQ(world.size(), 3u) << "every node still gets a transform";

  nodes[1].transformParentId = "nowhere";
  error = "kept";
  world = BuildGraphicTransforms(nodes, 0, &error);
  EXPECT_EQ(error, "kept") << "only an empty error receives the problem";
  error.clear();
  world = BuildGraphicTransforms(nodes, 0, &error);
  EXPECT_EQ(error, "A Graphic transform parent is missing.");
  ExpectPoint(world.at("child"), 0, 0, 0, 5, "a missing parent counts as identity");
}

TEST(GraphicSceneTest, PathsFlattenSixteenPointsPerSegment) {
  GraphicNode path;
  path.kind = GraphicNodeKind::Path;
  path.startX = Curve(1);
  path.startY = Curve(2);
  path.closed = true;
  EXPECT_EQ(FlattenGraphicPath(path, 0).size(), 1u) << "closed, but a single point";
  path.segments.resize(1);
  path.segments[0].endX = Curve(9);
  const auto points = FlattenGraphicPath(path, 0);
  ASSERT_EQ(points.size(), 18u);
  EXPECT_EQ(points[16], (std::pair<double, double>{9, 0}));
  EXPECT_EQ(points.back(), points.front());
}

TEST(GraphicSceneTest, DescriptionsGiveBoundsQuadsAndGroupUnions) {
  rhv::project::GraphicDefinition def = fixture::BasicGraphic();
  fixture::AddNode(def, "group", GraphicNodeKind::Group).opacity = Curve(50);
  GraphicNode& box = fixture::AddNode(def, "box", GraphicNodeKind::Rectangle, "group");
  box.transform.positionX = Curve(100);
  box.transform.positionY = Curve(50);
  GraphicNode& title = fixture::AddNode(def, "title", GraphicNodeKind::Text, "group");
  title.size = Curve(96);
  title.lineHeight = Curve(0.8);
  title.text = u"Hi";
  fixture::AddNode(def, "empty", GraphicNodeKind::Group);
  std::string error;
  const auto rows =
      DescribeGraphicNodes(def, fixture::InstanceOf(def), 0, 1920, 1080, &error);
  ASSERT_EQ(rows.size(), 4u) << error;
  EXPECT_EQ(rows[1].kind, "rectangle");
  EXPECT_DOUBLE_EQ(rows[1].left, 50);
  EXPECT_DOUBLE_EQ(rows[1].bottom, 100);
  EXPECT_DOUBLE_EQ(rows[1].opacity, 0.5);
  EXPECT_EQ(rows[1].quadX, (std::array<double, 4>{50, 150, 150, 50}));
  EXPECT_EQ(rows[2].text, u"Hi");
  EXPECT_DOUBLE_EQ(rows[2].right - rows[2].left, 0) << "box width 0: a zero-width quad";
  EXPECT_DOUBLE_EQ(rows[2].bottom - rows[2].top, 96) << "line height below 1 counts as 1";
  EXPECT_DOUBLE_EQ(rows[0].left, 0);
  EXPECT_DOUBLE_EQ(rows[0].right, 150);
  EXPECT_DOUBLE_EQ(rows[0].top, -48);
  EXPECT_EQ(rows[0].quadY, (std::array<double, 4>{-48, -48, 100, 100}));
  EXPECT_EQ(rows[3].right, 0) << "a group with nothing drawable reports zero bounds";

  EXPECT_TRUE(DescribeGraphicNodes(def, fixture::InstanceOf(def), 0, 0, 1080, &error).empty());
  EXPECT_EQ(error, "The output size must be positive.");
}

}  // namespace
}  // namespace rhv::gfx
