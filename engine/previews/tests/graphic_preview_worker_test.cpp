#include "engine/previews/graphic_preview_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "engine/previews/generated_clip_keys.h"
#include "graphics/testing/graphic_fixture.h"
#include "platform/testing/test_sync.h"
#include "ui/text/font_registry.h"

namespace rhv::media {
namespace {

namespace gsync = crl::platform::test_sync;
namespace gt = rhv::project::testing;

// Packages of one coloured rectangle each, with distinct source hashes.
const std::vector<rhv::project::GraphicDefinition>& GraphicTestPackages() {
  static const std::vector<rhv::project::GraphicDefinition> packages = [] {
    std::vector<rhv::project::GraphicDefinition> list;
    for (int i = 0; i < 70; ++i) {
      rhv::project::GraphicDefinition def = gt::BasicGraphic();
      char hash[65];
      std::snprintf(hash, sizeof hash, "%064x", i + 1);
      def.sourceHash = hash;
      def.canvasWidth = 320;
      def.canvasHeight = 180;
      rhv::project::GraphicNode& box =
          gt::AddNode(def, "box", rhv::project::GraphicNodeKind::Rectangle);
      box.transform.positionX = rhv::project::Curve(160.0);
      box.transform.positionY = rhv::project::Curve(90.0);
      box.fill.kind = rhv::project::GraphicPaintKind::Solid;
      list.push_back(std::move(def));
    }
    return list;
  }();
  return packages;
}

// The drawings a worker asked for, passed on to the real renderer unless told to throw.
struct RecordingDraw {
  struct Drawn {
    std::string hash;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t time = 0;
    std::uint32_t noTextCache = 0;
    std::string firstNode;
  };
  struct Shared {
    std::mutex lock;
    std::vector<Drawn> drawn;
    std::atomic<int> throwAt{0};
    bool throwStandard = true;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  GraphicDrawStep Step() {
    return [s = shared](rhv::gfx::GraphicRenderer& renderer,
                        const rhv::gfx::GraphicRenderRequest& request)
               -> std::optional<rhv::gfx::GraphicSurface> {
      int calls = 0;
      {
        std::lock_guard guard(s->lock);
        s->drawn.push_back({request.definition->sourceHash, request.width, request.height,
                            request.time, request.noTextCache,
                            request.definition->nodes.front().id});
        calls = static_cast<int>(s->drawn.size());
      }
      if (calls == s->throwAt) {
        if (s->throwStandard) throw std::runtime_error("The stage could not be drawn.");
        throw 3;
      }
      return renderer.Render(request);
    };
  }
  std::vector<Drawn> Take() {
    std::lock_guard guard(shared->lock);
    return std::exchange(shared->drawn, {});
  }
};

GraphicPreviewResult GraphicAnswer(GraphicPreviewWorker& worker, std::int64_t number) {
  GraphicPreviewResult answer;
  EXPECT_TRUE(gsync::Eventually([&] {
    for (auto& result : worker.TakeResults()) {
      if (result.requestNumber == number) {
        answer = std::move(result);
        return true;
      }
    }
    return false;
  }));
  return answer;
}

class GraphicPreviewFixture : public ::testing::Test {
 protected:
  void SetUp() override { device_ = crl::ui::GraphicsDevice::Create(true, true, 0); }
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
};

TEST(GraphicPreview, KeysAndStageDefinition) {
  rhv::project::GraphicDefinition def = gt::BasicGraphic();
  def.sourceHash = "abc";
  EXPECT_EQ(GraphicPreviewKey(def, 384, 216),
            "abc:384x216:" + std::to_string(crl::ui::FontRegistryGeneration()));

  gt::AddNode(def, "title", rhv::project::GraphicNodeKind::Text);
  const rhv::project::GraphicDefinition stage = MakeGraphicPreviewDefinition(def);
  EXPECT_EQ(stage.id, 1u);
  ASSERT_EQ(stage.nodes.size(), 2u);
  EXPECT_EQ(stage.nodes[1].id, "title");
  const rhv::project::GraphicNode& node = stage.nodes[0];
  EXPECT_EQ(node.id, "preview-stage");
  EXPECT_EQ(node.name, u"Preview Stage");
  EXPECT_EQ(node.kind, rhv::project::GraphicNodeKind::Rectangle);
  EXPECT_TRUE(node.transform.positionX.IsUnkeyedAt(960.0));
  EXPECT_TRUE(node.transform.positionY.IsUnkeyedAt(540.0));
  EXPECT_TRUE(node.width.IsUnkeyedAt(1920.0));
  EXPECT_TRUE(node.height.IsUnkeyedAt(1080.0));
  EXPECT_EQ(node.fill.kind, rhv::project::GraphicPaintKind::Solid);
  EXPECT_TRUE(node.fill.color.red.IsUnkeyedAt(11.0 / 255.0));
  EXPECT_TRUE(node.fill.color.green.IsUnkeyedAt(13.0 / 255.0));
  EXPECT_TRUE(node.fill.color.blue.IsUnkeyedAt(16.0 / 255.0));
  EXPECT_TRUE(node.fill.color.alpha.IsUnkeyedAt(1.0));
  // The stage keeps a valid package valid.
  rhv::project::GraphicDefinition valid = gt::BasicGraphic();
  gt::AddNode(valid, "title", rhv::project::GraphicNodeKind::Text);
  std::string why;
  EXPECT_TRUE(MakeGraphicPreviewDefinition(valid).Validate(&why)) << why;
}

TEST_F(GraphicPreviewFixture, DrawsTilesOnceAndTheFocusAtItsTime) {
  RecordingDraw draw;
  GraphicPreviewWorker worker(GraphicTestPackages, draw.Step());
  worker.SetGraphicsDevice(device_);
  GraphicPreviewRequest request{.token = 6,
                                .ids = {0, 99, 1, -1},
                                .focusIndex = 1,
                                .tileWidth = 2000,
                                .tileHeight = 10,
                                .focusWidth = 4000,
                                .focusHeight = 3000};
  GraphicPreviewResult result = GraphicAnswer(worker, worker.Request(request));
  EXPECT_EQ(result.token, 6);
  EXPECT_EQ(result.error, "");
  // Ids outside the list are skipped silently.
  ASSERT_EQ(result.tiles.size(), 2u);
  EXPECT_EQ(result.tiles[0].id, 0);
  EXPECT_EQ(result.tiles[1].id, 1);
  EXPECT_EQ(result.tiles[0].picture.width, 512);
  EXPECT_EQ(result.tiles[0].picture.height, 16);
  EXPECT_TRUE(result.tiles[0].picture.onGpu);
  EXPECT_EQ(result.focusIndex, 1);
  EXPECT_EQ(result.focusPicture.width, 1920);
  EXPECT_EQ(result.focusPicture.height, 1080);

  auto drawn = draw.Take();
  ASSERT_EQ(drawn.size(), 3u);
  const std::int64_t poster = GraphicThumbnailTime(GraphicTestPackages()[0]);
  for (const auto& d : drawn) {
    EXPECT_EQ(d.firstNode, "preview-stage");
    EXPECT_EQ(d.time, poster);
    EXPECT_EQ(d.noTextCache, 1u);  // the poster moment redraws its text
  }

  // The same tiles again come from the cache; a focus time given may reuse text pictures.
  request.focusTime = 12345;
  request.focusTimeGiven = true;
  result = GraphicAnswer(worker, worker.Request(request));
  EXPECT_EQ(result.tiles.size(), 2u);
  drawn = draw.Take();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].time, 12345);
  EXPECT_EQ(drawn[0].noTextCache, 0u);
  EXPECT_EQ(drawn[0].width, 1920);

  // An empty id list asks for the focus alone; no focus index asks for nothing and fails nothing.
  result = GraphicAnswer(worker, worker.Request({.token = 0, .ids = {}, .focusIndex = 0}));
  EXPECT_TRUE(result.tiles.empty());
  EXPECT_NE(result.focusPicture.texture, nullptr);
  result = GraphicAnswer(worker, worker.Request({.token = 0, .ids = {}, .focusIndex = -1}));
  EXPECT_EQ(result.focusPicture.texture, nullptr);
  EXPECT_EQ(result.focusIndex, -1);
  EXPECT_EQ(result.error, "");
}

TEST_F(GraphicPreviewFixture, AFullCacheStartsOver) {
  RecordingDraw draw;
  GraphicPreviewWorker worker(GraphicTestPackages, draw.Step());
  worker.SetGraphicsDevice(device_);
  std::vector<std::int32_t> ids(65);
  for (std::int32_t i = 0; i < 65; ++i)
    ids[static_cast<std::size_t>(i)] = i;
  const auto tiny = [](std::vector<std::int32_t> list) {
    return GraphicPreviewRequest{
        .token = 0, .ids = std::move(list), .tileWidth = 16, .tileHeight = 16};
  };
  EXPECT_EQ(GraphicAnswer(worker, worker.Request(tiny(ids))).tiles.size(), 65u);
  EXPECT_EQ(draw.Take().size(), 65u);
  // The 65th emptied the cache before it was stored: it alone is kept.
  GraphicAnswer(worker, worker.Request(tiny({64})));
  EXPECT_EQ(draw.Take().size(), 0u);
  GraphicAnswer(worker, worker.Request(tiny({0})));
  EXPECT_EQ(draw.Take().size(), 1u);
}

TEST_F(GraphicPreviewFixture, FailuresGiveTheirTextAndAreNotCached) {
  struct Case {
    const char* what;
    bool device;
    int throwAt;
    bool throwStandard;
    std::string error;
  };
  const Case cases[] = {
      {"no device", false, 0, true, "Graphic preview graphics are unavailable"},
      {"the render throws", true, 2, true, "The stage could not be drawn."},
      {"the render throws a non-exception", true, 2, false,
       "Graphic preview graphics are unavailable"},
  };
  for (const Case& c : cases) {
    RecordingDraw draw;
    draw.shared->throwAt = c.throwAt;
    draw.shared->throwStandard = c.throwStandard;
    GraphicPreviewWorker worker(GraphicTestPackages, draw.Step());
    if (c.device) worker.SetGraphicsDevice(device_);
    const GraphicPreviewResult result =
        GraphicAnswer(worker, worker.Request({.token = 0, .ids = {0, 1}, .focusIndex = 2}));
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_EQ(result.focusIndex, 2) << c.what;
    if (!c.device) continue;
    // The worker lives on, and the tile that failed is drawn again.
    draw.Take();
    const GraphicPreviewResult again =
        GraphicAnswer(worker, worker.Request({.token = 0, .ids = {0, 1}, .focusIndex = -1}));
    EXPECT_EQ(again.error, "") << c.what;
    EXPECT_EQ(again.tiles.size(), 2u) << c.what;
    EXPECT_EQ(draw.Take().size(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace rhv::media
