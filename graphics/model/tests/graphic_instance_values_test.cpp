#include "graphics/model/graphic_instance_values.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/testing/graphic_fixture.h"

namespace rhv::project {
namespace {

using namespace testing;  // NOLINT: the fixture's builders

TEST(GraphicCanvasFitTest, FitsStretchesAndAnchors) {
  struct Case {
    const char* what;
    std::int32_t canvasWidth, canvasHeight;
    GraphicFit fit;
    GraphicFitAnchor anchor;
    std::int32_t width, height;
    GraphicCanvasFit expected;
  };
  const double third = 1280.0 / 1920.0;
  const std::vector<Case> cases = {
      {"same shape, any anchor", 1920, 1080, GraphicFit::Fit, GraphicFitAnchor::BottomRight,
       1280, 720, {third, third, 0, 0}},
      {"square output, anchor bottom", 1920, 1080, GraphicFit::Fit, GraphicFitAnchor::Bottom,
       1080, 1080, {0.5625, 0.5625, 0, 472.5}},
      {"square output, anchor top-left", 1920, 1080, GraphicFit::Fit, GraphicFitAnchor::TopLeft,
       1080, 1080, {0.5625, 0.5625, 0, 0}},
      {"square output, unknown anchor centres", 1920, 1080, GraphicFit::Fit,
       static_cast<GraphicFitAnchor>(42), 1080, 1080, {0.5625, 0.5625, 0, 236.25}},
      {"wide output, anchor right", 1920, 1080, GraphicFit::Fit, GraphicFitAnchor::Right, 3840,
       1080, {1, 1, 1920, 0}},
      {"stretch", 1920, 1080, GraphicFit::Stretch, GraphicFitAnchor::Center, 3840, 1080,
       {2, 1, 0, 0}},
      {"zero output", 1920, 1080, GraphicFit::Fit, GraphicFitAnchor::Center, 0, 1080,
       {1, 1, 0, 0}},
      {"negative output", 1920, 1080, GraphicFit::Stretch, GraphicFitAnchor::Center, 100, -5,
       {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    GraphicDefinition def = BasicGraphic();
    def.canvasWidth = c.canvasWidth;
    def.canvasHeight = c.canvasHeight;
    def.fit = c.fit;
    def.fitAnchor = c.anchor;
    const GraphicCanvasFit fit = ComputeGraphicCanvasFit(def, c.width, c.height);
    EXPECT_DOUBLE_EQ(fit.scaleX, c.expected.scaleX) << c.what;
    EXPECT_DOUBLE_EQ(fit.scaleY, c.expected.scaleY) << c.what;
    EXPECT_DOUBLE_EQ(fit.offsetX, c.expected.offsetX) << c.what;
    EXPECT_DOUBLE_EQ(fit.offsetY, c.expected.offsetY) << c.what;
  }
}

TEST(GraphicMediaSlotsTest, SlotsFollowParametersNodesAndOverrides) {
  GraphicDefinition def = BasicGraphic();
  AddParameter(def, "title", GraphicParameterKind::Text);
  AddParameter(def, "photo", GraphicParameterKind::Media).group = u"Pictures";
  AddParameter(def, "logo", GraphicParameterKind::Media);
  AddNode(def, "frame", GraphicNodeKind::Video).parameterId = "photo";
  GraphicNode& contain = AddNode(def, "contain", GraphicNodeKind::Video);
  contain.parameterId = "logo";
  contain.fit = GraphicVideoFit::Contain;
  GraphicInstance instance = InstanceOf(def);
  // An override of another kind is ignored; the first media override wins.
  Override(instance, "photo", GraphicParameterKind::Text).value.mediaId = 99;
  GraphicParameterOverride& logo = Override(instance, "logo", GraphicParameterKind::Media);
  logo.value.mediaId = 7;
  logo.value.sourceIn = 10;
  Override(instance, "logo", GraphicParameterKind::Media).value.mediaId = 8;

  const std::vector<GraphicMediaSlot> slots = CollectGraphicMediaSlots(def, instance);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].parameterId, "photo");
  EXPECT_EQ(slots[0].group, u"Pictures");
  EXPECT_EQ(slots[0].nodeId, "frame");
  EXPECT_EQ(slots[0].videoFit, 0);
  EXPECT_EQ(slots[0].mediaId, 0u);
  EXPECT_EQ(slots[0].sourceIn, kUnsetSourceTime);
  EXPECT_EQ(slots[1].nodeId, "contain");
  EXPECT_EQ(slots[1].videoFit, 1);
  EXPECT_EQ(slots[1].mediaId, 7u);
  EXPECT_EQ(slots[1].sourceIn, 10);
  EXPECT_EQ(slots[1].sourceOut, kUnsetSourceTime);

  def.nodes.clear();
  const std::vector<GraphicMediaSlot> undrawn = CollectGraphicMediaSlots(def, instance);
  EXPECT_TRUE(undrawn[0].nodeId.empty());
  EXPECT_EQ(undrawn[1].videoFit, 0);
  EXPECT_TRUE(CollectGraphicMediaSlots(BasicGraphic(), instance).empty());
}

TEST(GraphicColorCurvesTest, ChannelsClampToTheUnitRange) {
  GraphicColor color;
  color.red = Curve(1.5);
  color.green = Curve(-0.25);
  color.blue = Curve(0.5);
  color.alpha.SetKeyValue(0, 0.0, Interpolation::Linear);
  color.alpha.SetKeyValue(100, 1.0, Interpolation::Linear);
  std::array<float, 4> out{};
  EXPECT_EQ(&EvaluateColorCurves(color, out, 50), &out);
  EXPECT_EQ(out, (std::array<float, 4>{1.0f, 0.0f, 0.5f, 0.5f}));
}

TEST(GraphicCueSoundTest, CuesPlayTheirSoundOrTheirParameters) {
  GraphicDefinition def = BasicGraphic();
  AddParameter(def, "hit", GraphicParameterKind::Sound).defaultValue.sound = "glass-chime";
  AddParameter(def, "size", GraphicParameterKind::Number);
  GraphicSoundCue fixed;
  fixed.soundId = "tick-fine";
  GraphicSoundCue tied = fixed;
  tied.parameterId = "hit";
  GraphicSoundCue onNumber = fixed;
  onNumber.parameterId = "size";
  GraphicInstance instance = InstanceOf(def);

  EXPECT_EQ(ResolveGraphicSoundId(def, instance, fixed), "tick-fine");
  EXPECT_EQ(ResolveGraphicSoundId(def, instance, tied), "glass-chime");
  EXPECT_EQ(ResolveGraphicSoundId(def, instance, onNumber), "tick-fine");
  Override(instance, "hit", GraphicParameterKind::Sound).value.sound = "";
  EXPECT_EQ(ResolveGraphicSoundId(def, instance, tied), "") << "an empty override plays nothing";
  instance.overrides[0].value.type = GraphicParameterKind::Text;
  EXPECT_EQ(ResolveGraphicSoundId(def, instance, tied), "glass-chime");
}

}  // namespace
}  // namespace rhv::project
