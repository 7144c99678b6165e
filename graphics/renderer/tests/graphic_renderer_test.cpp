#include "graphics/renderer/graphic_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/renderer/graphic_text_nodes.h"
#include "graphics/testing/graphic_fixture.h"

namespace rhv::gfx {
namespace {

using rhv::project::Curve;
using rhv::project::GraphicDefinition;
using rhv::project::GraphicInstance;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
namespace fixture = rhv::project::testing;

// A package whose font is the interface's own carried Urbanist, so that text needs no files.
GraphicDefinition Package() {
  GraphicDefinition def = fixture::BasicGraphic();
  def.fonts[0].family = u"Urbanist";
  def.fonts[0].assetPath = "embedded://fonts/Urbanist";
  return def;
}

GraphicNode& Box(GraphicDefinition& def, std::string id, double x, double y,
                 std::string parent = "") {
  GraphicNode& box = fixture::AddNode(def, std::move(id), GraphicNodeKind::Rectangle,
                                      std::move(parent));
  box.transform.positionX = Curve(x);
  box.transform.positionY = Curve(y);
  box.fill.kind = rhv::project::GraphicPaintKind::Solid;
  box.fill.color.green = box.fill.color.blue = Curve(0);  // red
  return box;
}

class GraphicRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = crl::ui::GraphicsDevice::Create(true, true, 0);
    renderer_.SetGraphicsDevice(device_);
  }

  std::optional<GraphicSurface> Render(const GraphicDefinition& def, std::int32_t width = 192,
                                       std::int32_t height = 108, bool gpuShapes = false,
                                       bool transparent = true) {
    instance_ = fixture::InstanceOf(def);
    GraphicRenderRequest request;
    request.width = width;
    request.height = height;
    request.definition = &def;
    request.instance = &instance_;
    request.gpuShapes = gpuShapes;
    request.transparentBackground = transparent;
    return renderer_.Render(request);
  }

  std::vector<std::uint8_t> Pixels(const GraphicSurface& surface) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(device_->ReadBackBgra(surface.texture->shared_from_this(), surface.width,
                                      surface.height, bytes));
    return bytes;
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  GraphicRenderer renderer_;
  GraphicInstance instance_;
};

TEST_F(GraphicRendererTest, IncompleteRequestsAreRefused) {
  const GraphicDefinition def = Package();
  for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{16385, 10}}) {
    EXPECT_FALSE(Render(def, w, h)) << w << " x " << h;
    EXPECT_EQ(renderer_.LastError(), "The Graphic render request is incomplete.");
  }
  GraphicRenderer without;
  GraphicRenderRequest request;
  request.width = request.height = 4;
  EXPECT_FALSE(without.Render(request));
  EXPECT_EQ(without.LastError(), "The Graphic render request is incomplete.");
}

TEST_F(GraphicRendererTest, NothingDrawnGivesTheSameTransparentSurface) {
  GraphicDefinition def = Package();
  Box(def, "hidden", 50, 50).visible = false;
  Box(def, "clear", 50, 50).opacity = Curve(0);
  const auto first = Render(def, 64, 32, false, false);
  ASSERT_TRUE(first) << renderer_.LastError();
  EXPECT_EQ(first->width, 64);
  for (std::uint8_t byte : Pixels(*first))
    ASSERT_EQ(byte, 0) << "transparent even without a transparent background";
  const auto second = Render(def, 64, 32, false, false);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->texture, first->texture);
}

TEST_F(GraphicRendererTest, ShapesLandWhereTheirNodesArePlaced) {
  for (bool gpu : {false, true}) {
    GraphicDefinition def = Package();
    GraphicNode& box = Box(def, "box", 960, 540);  // the canvas centre
    box.width = Curve(200);
    box.height = Curve(100);
    const auto surface = Render(def, 192, 108, gpu);
    ASSERT_TRUE(surface) << renderer_.LastError();
    const std::vector<std::uint8_t> pixels = Pixels(*surface);
    const auto at = [&](int x, int y) { return pixels.data() + (y * 192 + x) * 4; };
    EXPECT_EQ(at(96, 54)[2], 255) << "red at the centre, gpu " << gpu;
    EXPECT_EQ(at(96, 54)[3], 255);
    EXPECT_EQ(at(80, 54)[3], 0) << "the box is 20 pixels wide at a tenth of the canvas";
    EXPECT_EQ(at(96, 45)[3], 0);
  }
  const GraphicRenderStats stats = renderer_.Stats();
  EXPECT_EQ(stats.cpu_shapes, 1u);
  EXPECT_EQ(stats.gpu_shapes, 1u);
}

TEST_F(GraphicRendererTest, GroupsAndTheirRefusals) {
  struct Case {
    const char* what;
    std::function<void(GraphicDefinition&)> build;
    std::int32_t width, height;
    std::string error;  // empty: renders
  };
  const auto isolatedGroups = [](int count) {
    return [count](GraphicDefinition& def) {
      for (int i = 0; i < count; ++i) {
        GraphicNode& group = fixture::AddNode(def, "g" + std::to_string(i), GraphicNodeKind::Group);
        group.opacity = Curve(50);
        Box(def, "b" + std::to_string(i), 960, 540, group.id);
      }
    };
  };
  const std::string budget = "Graphic isolated groups exceed the intermediate surface budget.";
  const std::vector<Case> cases = {
      {"eight isolated groups at 1080p", isolatedGroups(8), 1920, 1080, ""},
      {"a ninth at 1080p", isolatedGroups(9), 1920, 1080, budget},
      {"a third at 2160p", isolatedGroups(3), 3840, 2160, budget},
      {"the 65th on 1 x 1", isolatedGroups(65), 1, 1, budget},
      {"a group with a filter",
       [](GraphicDefinition& def) {
         GraphicNode& group = fixture::AddNode(def, "g", GraphicNodeKind::Group);
         group.visible = false;
         group.filters.resize(1);
         group.filters[0].enabled = false;
       },
       64, 64, "Graphic group filters are not supported yet."},
      {"an inner shadow",
       [](GraphicDefinition& def) {
         Box(def, "b", 10, 10).filters.resize(1);
         def.nodes.back().filters[0].kind = rhv::project::GraphicFilterKind::InnerShadow;
       },
       64, 64, "Inner shadow and bevel Graphic filters are not supported yet."},
      {"a hidden text with a gradient",
       [](GraphicDefinition& def) {
         GraphicNode& text = fixture::AddNode(def, "t", GraphicNodeKind::Text);
         text.text = u"Hi";
         text.visible = false;
         text.fill.kind = rhv::project::GraphicPaintKind::LinearGradient;
         text.fill.stops.resize(2);
       },
       64, 64, ""},
      {"a shown text with a gradient",
       [](GraphicDefinition& def) {
         GraphicNode& text = fixture::AddNode(def, "t", GraphicNodeKind::Text);
         text.text = u"Hi";
         text.fill.kind = rhv::project::GraphicPaintKind::LinearGradient;
         text.fill.stops.resize(2);
       },
       64, 64, "Gradient text is not supported by this Graphic renderer."},
  };
  for (const Case& c : cases) {
    GraphicDefinition def = Package();
    c.build(def);
    const auto surface = Render(def, c.width, c.height);
    EXPECT_EQ(surface.has_value(), c.error.empty()) << c.what << ": " << renderer_.LastError();
    EXPECT_EQ(renderer_.LastError(), c.error) << c.what;
  }
}

TEST_F(GraphicRendererTest, HalfOpaqueGroupShowsWhatLiesBeneath) {
  GraphicDefinition def = Package();
  GraphicNode& under = Box(def, "under", 960, 540);
  under.width = under.height = Curve(1920);
  under.fill.color.red = Curve(0);
  under.fill.color.blue = Curve(1);  // blue
  GraphicNode& group = fixture::AddNode(def, "group", GraphicNodeKind::Group);
  group.opacity = Curve(50);
  Box(def, "over", 960, 540, "group").width = Curve(1920);
  def.nodes.back().height = Curve(1080);
  const auto surface = Render(def, 96, 54, false, false);
  ASSERT_TRUE(surface) << renderer_.LastError();
  const std::vector<std::uint8_t> pixels = Pixels(*surface);
  const std::uint8_t* centre = pixels.data() + (27 * 96 + 48) * 4;
  // Half the red group over the blue beneath (blended in linear light, so 187 rather than 128).
  EXPECT_NEAR(centre[0], centre[2], 2);
  EXPECT_GT(centre[0], 100);
  EXPECT_LT(centre[0], 230);
}

TEST_F(GraphicRendererTest, TextIsDrawnAndItsFontChecked) {
  GraphicDefinition def = Package();
  GraphicNode& title = fixture::AddNode(def, "t", GraphicNodeKind::Text);
  title.text = u"Hello";
  title.fill.kind = rhv::project::GraphicPaintKind::Solid;
  title.transform.positionX = Curve(960);
  title.transform.positionY = Curve(540);
  title.size = Curve(300);
  auto surface = Render(def, 192, 108);
  ASSERT_TRUE(surface) << renderer_.LastError();
  const std::vector<std::uint8_t> pixels = Pixels(*surface);
  std::size_t shown = 0;
  for (std::size_t i = 3; i < pixels.size(); i += 4) shown += pixels[i] != 0;
  EXPECT_GT(shown, 100u);

  def.nodes[0].text = u"\u0416";  // Cyrillic, which the font does not declare
  surface = Render(def, 192, 108);
  EXPECT_FALSE(surface);
  EXPECT_EQ(renderer_.LastError(), "The locked Graphic font does not declare coverage for U+0416.");
}

TEST(GraphicTextNodesTest, AnimatedRunsAndShadowOpacity) {
  TitleTreatmentRun still;
  EXPECT_FALSE(IsAnimatedRun(still));
  for (auto change : std::vector<std::function<void(TitleTreatmentRun&)>>{
           [](auto& r) { r.offsetX = 0.06f; }, [](auto& r) { r.scaleY = 1.003f; },
           [](auto& r) { r.rotation = -0.06f; }, [](auto& r) { r.opacity = 0.99f; }}) {
    TitleTreatmentRun run;
    change(run);
    EXPECT_TRUE(IsAnimatedRun(run));
  }
  GraphicDefinition def = Package();
  GraphicNode node;
  node.kind = GraphicNodeKind::Text;
  node.text = u"Hi";
  node.filters.resize(2);
  node.filters[0].kind = rhv::project::GraphicFilterKind::Glow;
  node.filters[0].amount = Curve(150);
  node.filters[0].offsetX = Curve(9);
  node.filters[1].amount = Curve(-5);
  const TitleRenderRequest request = MakeGraphicTitleRequest(
      def, node, def.fonts[0], false, 0, GraphicAffine{}, {1, 1, 0, 0}, 1920, 1080);
  EXPECT_TRUE(request.shadowEnabled);
  EXPECT_EQ(request.shadowOpacity, 100) << "150 is 100";
  EXPECT_EQ(request.shadowOffsetX, 0) << "a glow has no offset";
  ASSERT_EQ(request.runs.size(), 1u);
  EXPECT_FALSE(IsAnimatedRun(request.runs[0]));
  EXPECT_EQ(request.fontMediaId, 0u);
  EXPECT_FLOAT_EQ(request.boxWidth, 1920) << "no box width: the output's";
  EXPECT_FLOAT_EQ(request.boxX, -960) << "the box is centred on the node";
}

}  // namespace
}  // namespace rhv::gfx
