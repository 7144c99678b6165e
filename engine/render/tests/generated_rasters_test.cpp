#include "engine/render/generated_rasters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/testing/graphic_fixture.h"

namespace rhv::engine {
namespace {

constexpr std::int64_t kRasterSecond = 254016000000;

TEST(GeneratedRastersTest, TitlesAreFittedToAnotherFrameByEachAxis) {
  rhv::project::TitleText title;
  title.boxX = 100;
  title.boxY = 50;
  title.boxWidth = 800;
  title.boxHeight = 200;
  title.paddingLeft = 20;
  title.paddingTop = 10;
  title.fontSize = 60;
  title.strokeWidth = 4;
  title.shadowOffsetX = 6;
  title.shadowOffsetY = 8;
  // Half as wide, as tall: horizontal lengths halve, vertical ones stay, the font halves.
  const rhv::project::TitleText f = ScaleTitleText(title, 1920, 1080, 960, 1080);
  EXPECT_DOUBLE_EQ(f.boxX, 50);
  EXPECT_DOUBLE_EQ(f.boxWidth, 400);
  EXPECT_DOUBLE_EQ(f.paddingLeft, 10);
  EXPECT_DOUBLE_EQ(f.shadowOffsetX, 3);
  EXPECT_DOUBLE_EQ(f.boxY, 50);
  EXPECT_DOUBLE_EQ(f.boxHeight, 200);
  EXPECT_DOUBLE_EQ(f.paddingTop, 10);
  EXPECT_DOUBLE_EQ(f.shadowOffsetY, 8);
  EXPECT_DOUBLE_EQ(f.fontSize, 30);
  EXPECT_DOUBLE_EQ(f.strokeWidth, 2);
  // Sides below one count as one rather than dividing by zero.
  const rhv::project::TitleText z = ScaleTitleText(title, 0, 0, 2, 2);
  EXPECT_DOUBLE_EQ(z.fontSize, 120);
  EXPECT_EQ(ScaleTitleText(title, 1920, 1080, 1920, 1080), title);
}

TEST(GeneratedRastersTest, TitleKeysChangeWithWhatIsVisibleOnly) {
  rhv::project::TitleText title;
  title.text = u"Held";
  const std::uint64_t base = TitleKey(title, 1920, 1080, 0, 10 * kRasterSecond, nullptr);
  // A still title keeps its key over the whole clip.
  EXPECT_EQ(TitleKey(title, 1920, 1080, 9 * kRasterSecond, 10 * kRasterSecond, nullptr), base);
  struct Case {
    const char* name;
    std::function<void(rhv::project::TitleText&)> change;
  };
  const std::vector<Case> cases = {
      {"text", [](auto& t) { t.text = u"Hold"; }},
      {"family", [](auto& t) { t.fontFamily = u"Silkscreen"; }},
      {"font media", [](auto& t) { t.fontMediaId = 3; }},
      {"size", [](auto& t) { t.fontSize = 73; }},
      {"bold", [](auto& t) { t.bold = true; }},
      {"box", [](auto& t) { t.boxY = 1; }},
      {"alignment", [](auto& t) { t.align = rhv::project::TextAlign::Left; }},
      {"padding", [](auto& t) { t.paddingBottom = 13; }},
      {"fill", [](auto& t) { t.fill.g = 0.5f; }},
      {"stroke", [](auto& t) { t.strokeEnabled = true; }},
      {"shadow colour", [](auto& t) { t.shadowColor.b = 0.25f; }},
      {"background", [](auto& t) { t.backgroundEnabled = true; }},
      {"background fit", [](auto& t) { t.backgroundFit = rhv::project::BackgroundFit::Lines; }},
  };
  for (const Case& c : cases) {
    rhv::project::TitleText changed = title;
    c.change(changed);
    EXPECT_NE(TitleKey(changed, 1920, 1080, 0, 10 * kRasterSecond, nullptr), base) << c.name;
  }
  EXPECT_NE(TitleKey(title, 1280, 720, 0, 10 * kRasterSecond, nullptr), base);
  // -0 and +0 key alike.
  rhv::project::TitleText negative = title;
  negative.boxX = -0.0;
  EXPECT_EQ(TitleKey(negative, 1920, 1080, 0, 10 * kRasterSecond, nullptr), base);
  // Type On shows more text as time goes on, so its key moves with time.
  title.animation.enabled = true;
  title.animation.preset = rhv::project::TitleAnimationType::TypeOn;
  EXPECT_NE(TitleKey(title, 1920, 1080, kRasterSecond / 10, 10 * kRasterSecond, nullptr),
            TitleKey(title, 1920, 1080, 9 * kRasterSecond, 10 * kRasterSecond, nullptr));
}

TEST(GeneratedRastersTest, GraphicKeysCoverTheRenderAndEverySlot) {
  const rhv::project::GraphicDefinition definition = rhv::project::testing::BasicGraphic();
  const rhv::project::GraphicInstance instance = rhv::project::testing::InstanceOf(definition);
  std::vector<GraphicSlotSource> slots(1);
  slots[0].slot = "photo";
  slots[0].media.id = 5;
  slots[0].sourceTime = 100;
  const std::uint64_t base = GraphicKey(definition, instance, 640, 360, 7, slots, false, 1);
  EXPECT_EQ(GraphicKey(definition, instance, 640, 360, 7, slots, false, 1), base);
  EXPECT_NE(GraphicKey(definition, instance, 640, 360, 8, slots, false, 1), base);
  EXPECT_NE(GraphicKey(definition, instance, 641, 360, 7, slots, false, 1), base);
  EXPECT_NE(GraphicKey(definition, instance, 640, 360, 7, slots, true, 1), base);
  EXPECT_NE(GraphicKey(definition, instance, 640, 360, 7, slots, false, 2), base);
  std::vector<GraphicSlotSource> other = slots;
  other[0].sourceTime = 101;
  EXPECT_NE(GraphicKey(definition, instance, 640, 360, 7, other, false, 1), base);
  other = slots;
  other[0].missing = 1;
  EXPECT_NE(GraphicKey(definition, instance, 640, 360, 7, other, false, 1), base);
  rhv::project::GraphicDefinition edited = definition;
  edited.sourceHash = std::string(64, 'c');
  EXPECT_NE(GraphicKey(edited, instance, 640, 360, 7, slots, false, 1), base);
}

TEST(GeneratedRastersTest, LottiePackagesTakeTheFastPathUnlessExact) {
  struct Case {
    const char* preset;
    bool exact, playing;
    bool quality, lottie;
  };
  const std::vector<Case> cases = {
      {"lottie.walk", false, false, false, true}, {"lottie.walk", false, true, false, true},
      {"lottie.walk", true, false, true, false},  {"lottie.walk", true, true, true, false},
      {"lower.third", false, false, true, false}, {"lower.third", false, true, false, false},
      {"lower.third", true, true, true, false},   {"lottie", false, true, false, false},
  };
  rhv::project::GraphicDefinition definition = rhv::project::testing::BasicGraphic();
  for (const Case& c : cases) {
    definition.presetId = c.preset;
    const GraphicRenderQuality q = ChooseGraphicQuality(definition, c.exact, c.playing);
    EXPECT_EQ(q.quality, c.quality) << c.preset << c.exact << c.playing;
    EXPECT_EQ(q.lottie, c.lottie) << c.preset << c.exact << c.playing;
  }
}

TEST(GeneratedRastersTest, MarqueeCopiesSitOneFrameAgainstTheirDirection) {
  struct Case {
    std::int32_t direction;
    bool nested;
    float dx, dy;
  };
  // Nested: a 640 x 360 canvas at half scale in a 1280 x 720 sequence drawn at 1920 x 1080.
  const std::vector<Case> cases = {
      {0, false, 1920, 0}, {1, false, -1920, 0}, {2, false, 0, 1080}, {3, false, 0, -1080},
      {9, false, 1920, 0}, {1, true, -480, 0},   {2, true, 0, 270},
  };
  for (const Case& c : cases) {
    ProgramLayer layer;
    layer.clip.title.animation.marquee.direction =
        static_cast<rhv::project::MarqueeDirection>(c.direction);
    if (c.nested) {
      layer.nestedCanvasWidth = 640;
      layer.nestedCanvasHeight = 360;
      layer.nestedPlacement.scaleX = -0.5f;
      layer.nestedPlacement.scaleY = 0.5f;
    }
    const std::array<float, 2> d = MarqueeRepeatOffset(layer, 1920, 1080, 1280, 720);
    EXPECT_FLOAT_EQ(d[0], c.dx) << c.direction << c.nested;
    EXPECT_FLOAT_EQ(d[1], c.dy) << c.direction << c.nested;
  }
}

TEST(GeneratedRastersTest, SlatesAreRasterisedNoLargerThanTheOutputAndScaledToTheirArea) {
  struct Case {
    const char* name;
    std::int32_t mediaW, mediaH, outW, outH;
    std::int32_t areaW, areaH, rasterW, rasterH;
    double scale;
  };
  // The canvas is 1920 x 1080 throughout.
  const std::vector<Case> cases = {
      {"4K media in HD", 3840, 2160, 1920, 1080, 3840, 2160, 1920, 1080, 0.5},
      {"4K media in 4K", 3840, 2160, 3840, 2160, 3840, 2160, 3840, 2160, 1.0},
      {"small media", 640, 480, 1920, 1080, 640, 480, 640, 480, 1.0},
      {"media without a size", 0, -1, 1920, 1080, 1920, 1080, 1920, 1080, 1.0},
      {"tall media", 1000, 4000, 1920, 1080, 1000, 4000, 270, 1080, 0.27},
      {"no output", 640, 480, 0, 0, 640, 480, 1, 1, 1.0 / 640},
  };
  for (const Case& c : cases) {
    const SlateRaster r = MediaSlateRaster(c.mediaW, c.mediaH, 1920, 1080, c.outW, c.outH);
    EXPECT_EQ(r.areaWidth, c.areaW) << c.name;
    EXPECT_EQ(r.areaHeight, c.areaH) << c.name;
    EXPECT_EQ(r.width, c.rasterW) << c.name;
    EXPECT_EQ(r.height, c.rasterH) << c.name;
    EXPECT_DOUBLE_EQ(r.scale, c.scale) << c.name;
  }
  ProgramLayer layer;
  layer.clip.timelineDuration = 100;
  layer.clip.motion.Reset(1920, 1080);
  layer.clip.effects.resize(2);
  const SlateRaster half = MediaSlateRaster(3840, 2160, 1920, 1080, 1920, 1080);
  ProgramLayer placed = MediaSlateLayer(layer, half, 1920, 1080, 50);
  EXPECT_TRUE(placed.clip.effects.empty());
  // An untouched clip is anchored at its area's centre, in raster pixels, and scaled up to
  // cover the area again.
  EXPECT_DOUBLE_EQ(placed.clip.motion.anchorX.ValueAt(0), 960);
  EXPECT_DOUBLE_EQ(placed.clip.motion.anchorY.ValueAt(0), 540);
  EXPECT_DOUBLE_EQ(placed.clip.motion.scale.ValueAt(0), 200);
  // A moved clip keeps its own anchor, carried into raster pixels.
  layer.clip.motion.anchorX = rhv::project::Curve(1000.0);
  placed = MediaSlateLayer(layer, half, 1920, 1080, 50);
  EXPECT_DOUBLE_EQ(placed.clip.motion.anchorX.ValueAt(0), 500);
  // A scale mode fits the raster itself.
  layer.clip.motion.scaleMode = rhv::project::ScaleMode::AspectFit;
  EXPECT_DOUBLE_EQ(MediaSlateLayer(layer, half, 1920, 1080, 50).clip.motion.scale.ValueAt(0), 100);
}

}  // namespace
}  // namespace rhv::engine
