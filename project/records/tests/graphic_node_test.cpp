#include "project/records/graphic_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/records/graphic_definition.h"

namespace rhv::project {
namespace {

// The node and paint readers start from these values, so a member absent from a file takes
// them.
TEST(GraphicNodeTest, DefaultNodeIsAVisibleNeutralGroup) {
  const GraphicNode node;
  EXPECT_EQ(node.kind, GraphicNodeKind::Group);
  EXPECT_TRUE(node.visible);
  EXPECT_FALSE(node.visibleFrom.has_value());
  EXPECT_EQ(node.transform.scaleX.constant, 100);
  EXPECT_EQ(node.transform.scaleY.constant, 100);
  EXPECT_EQ(node.transform.positionX.constant, 0);
  EXPECT_EQ(node.opacity.constant, 100);
  EXPECT_EQ(node.fill.kind, GraphicPaintKind::None);
  EXPECT_FALSE(node.stroke.enabled);
  EXPECT_EQ(node.stroke.miterLimit.constant, 4);
  EXPECT_EQ(node.typewriterDuration.constant, 1.6);
  EXPECT_EQ(node.margin.constant, 120);
  EXPECT_EQ(node.size.constant, 96);
  EXPECT_EQ(node.lineHeight.constant, 1);
  EXPECT_EQ(node.boxAlign, TextAlign::Center);
  EXPECT_EQ(node.verticalAlign, VerticalAlign::Middle);
  EXPECT_FALSE(node.program.has_value());
  EXPECT_EQ(node.width.constant, 100);
  EXPECT_EQ(node.height.constant, 100);
  EXPECT_EQ(node.fit, GraphicVideoFit::Cover);
  EXPECT_EQ(node.condition, GraphicNodeCondition::Always);
}

TEST(GraphicNodeTest, DefaultPaintIsWhiteWithAUnitGradientLine) {
  const GraphicPaint paint;
  for (const Curve* channel :
       {&paint.color.red, &paint.color.green, &paint.color.blue, &paint.color.alpha}) {
    EXPECT_EQ(channel->constant, 1);
  }
  EXPECT_EQ(paint.endX.constant, 1);
  EXPECT_EQ(paint.endY.constant, 0);
  EXPECT_EQ(paint.opacity.constant, 1);
  EXPECT_TRUE(paint.stops.empty());
}

TEST(GraphicNamesTest, KindNamesFallBackToTheFirstRow) {
  struct Case {
    std::int32_t value;
    std::string node;
    std::string parameter;
  };
  const std::vector<Case> cases = {
      {0, "group", "text"},     {1, "text", "number"}, {2, "rectangle", "color"},
      {3, "ellipse", "toggle"}, {4, "path", "choice"}, {5, "video", "point"},
      {6, "group", "sound"},    {7, "group", "media"}, {8, "group", "text"},
      {-1, "group", "text"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GraphicNodeKindName(static_cast<GraphicNodeKind>(c.value)), c.node) << c.value;
    EXPECT_EQ(GraphicParameterKindName(static_cast<GraphicParameterKind>(c.value)), c.parameter)
        << c.value;
  }
}

}  // namespace
}  // namespace rhv::project
