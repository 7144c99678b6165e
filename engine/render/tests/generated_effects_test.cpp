#include "engine/render/generated_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "gpu/plates/visualization_plate_painter.h"
#include "graphics/titles/title_rasterizer.h"

namespace rhv::engine {
namespace {

rhv::project::Effect GeneratedEffect(std::uint64_t id, std::int32_t type, bool enabled = true) {
  rhv::project::Effect effect;
  effect.id = id;
  effect.type = static_cast<rhv::project::EffectType>(type);
  effect.enabled = enabled;
  return effect;
}

// The worker's tools for generated effects on a software device.
struct EffectBench {
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, false, 0);
  rhv::gfx::TitleRasterizer titles;
  rhv::gfx::VideoCompositor compositor;
  rhv::gfx::VisualizationPlatePainter painter;
  TitleRasterCache titleRasters;
  GeneratedEffectCache cache;
  std::shared_ptr<void> clearPlate;
  std::uint32_t rasterizes = 0;
  GeneratedEffectTools tools;

  EffectBench() {
    titles.SetGraphicsDevice(device);
    compositor.SetGraphicsDevice(device);
    painter.SetGraphicsDevice(device);
    tools = {device.get(), &titles,     &titleRasters, &compositor, &cache,
             &clearPlate,  1,           &rasterizes,   &painter};
  }

  rhv::gfx::CompositeLayer Attach(const ProgramLayer& plan, std::string& error) {
    rhv::gfx::CompositeLayer layer;
    layer.sourceWidth = 160;
    layer.sourceHeight = 90;
    AttachGeneratedEffects(layer, plan, 0, 0, tools, error);
    return layer;
  }
};

CaptionOverlay Caption(std::uint64_t effectId, double opacity) {
  CaptionOverlay overlay;
  overlay.effectId = effectId;
  overlay.text.emplace();
  overlay.text->text = u"Spoken words";
  overlay.text->fontSize = 24;
  overlay.frameWidth = 320;
  overlay.frameHeight = 180;
  overlay.time = 100;
  overlay.cueStart = 40;
  overlay.cueDuration = 254016000000;
  overlay.opacityPercent = opacity;
  return overlay;
}

TEST(GeneratedEffectsTest, AClipTakesFourGeneratedEffectsAndFailsOnAFifth) {
  struct Case {
    const char* name;
    std::vector<rhv::project::Effect> effects;
    std::int32_t plates;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"none", {GeneratedEffect(1, 12)}, 0, false},
      {"four", {GeneratedEffect(1, 125), GeneratedEffect(2, 40), GeneratedEffect(3, 125),
                GeneratedEffect(4, 40)}, 4, false},
      {"a fifth disabled", {GeneratedEffect(1, 125), GeneratedEffect(2, 40), GeneratedEffect(3, 125),
                            GeneratedEffect(4, 40), GeneratedEffect(5, 125, false)}, 4, false},
      {"a fifth", {GeneratedEffect(1, 125), GeneratedEffect(2, 40), GeneratedEffect(3, 125),
                   GeneratedEffect(4, 40), GeneratedEffect(5, 40)}, 4, true},
  };
  for (const Case& c : cases) {
    EffectBench bench;
    ProgramLayer plan;
    plan.clip.effects = c.effects;
    std::string error;
    const rhv::gfx::CompositeLayer layer = bench.Attach(plan, error);
    EXPECT_EQ(layer.plateCount, c.plates) << c.name;
    EXPECT_EQ(layer.error, c.fails ? kGeneratedEffectLimit : "") << c.name;
    EXPECT_EQ(error, layer.error) << c.name;
    for (std::int32_t i = 0; i < layer.plateCount; ++i) {
      EXPECT_TRUE(layer.plates[static_cast<std::size_t>(i)].texture) << c.name << i;
    }
  }
}

TEST(GeneratedEffectsTest, CaptionsTakeTheirRasterOrAComposedSurfaceWhenTheyFade) {
  EffectBench bench;
  ProgramLayer plan;
  plan.clip.effects = {GeneratedEffect(7, 125), GeneratedEffect(8, 125), GeneratedEffect(9, 125)};
  CaptionOverlay silent = Caption(7, 100);
  silent.text.reset();
  plan.captionOverlays = {silent, Caption(8, 100), Caption(9, 50)};
  std::string error;
  rhv::gfx::CompositeLayer layer = bench.Attach(plan, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(layer.plateCount, 3);
  // No text now: a transparent plate holds the slot.
  EXPECT_EQ(layer.plates[0].texture, static_cast<crl::gpu::soft::Resource*>(bench.clearPlate.get()));
  // Still and opaque: the caption's raster itself, at the layer's size.
  ASSERT_TRUE(bench.titleRasters.contains(8));
  EXPECT_EQ(layer.plates[1].texture, bench.titleRasters.at(8).surface.texture);
  EXPECT_EQ(bench.titleRasters.at(8).surface.width, 160);
  // Half opaque: composed alone and kept.
  ASSERT_TRUE(bench.cache.contains(9));
  EXPECT_EQ(layer.plates[2].texture,
            static_cast<crl::gpu::soft::Resource*>(bench.cache.at(9).texture.get()));
  EXPECT_EQ(bench.rasterizes, 2u);
  const auto composed = bench.cache.at(9).texture.get();

  ++bench.tools.frameSerial;
  layer = bench.Attach(plan, error);
  EXPECT_EQ(bench.rasterizes, 2u);
  EXPECT_EQ(bench.cache.at(9).texture.get(), composed);
  plan.captionOverlays[2].opacityPercent = 60;
  layer = bench.Attach(plan, error);
  EXPECT_EQ(bench.rasterizes, 2u);  // the raster holds; only the composition is new
  EXPECT_EQ(bench.cache.size(), 1u);
}

TEST(GeneratedEffectsTest, AVisualizationThatCannotBePaintedOnlyDropsItself) {
  EffectBench bench;
  ProgramLayer plan;
  plan.clip.effects = {GeneratedEffect(8, 40), GeneratedEffect(9, 125)};
  std::string error;
  rhv::gfx::CompositeLayer layer = bench.Attach(plan, error);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(layer.plateCount, 2);
  bench.tools.painter = nullptr;
  layer = bench.Attach(plan, error);
  EXPECT_EQ(error, "The graphics device is not available for a plate.");
  EXPECT_TRUE(layer.error.empty());  // the frame is still drawn
  EXPECT_EQ(layer.plateCount, 0);
}

TEST(GeneratedEffectsTest, ACaptionThatCannotBeDrawnFailsTheFrame) {
  EffectBench bench;
  rhv::gfx::TitleRasterizer offline;  // no device: every raster fails
  bench.tools.titles = &offline;
  ProgramLayer plan;
  plan.clip.effects = {GeneratedEffect(8, 125)};
  plan.captionOverlays = {Caption(8, 100)};
  std::string error;
  const rhv::gfx::CompositeLayer layer = bench.Attach(plan, error);
  EXPECT_FALSE(layer.error.empty());
  EXPECT_EQ(error, layer.error);
}

TEST(GeneratedEffectsTest, TheCacheKeepsThirtyTwoEntriesWithinSixtyFourMebibytes) {
  GeneratedEffectCache cache;
  for (std::uint64_t id = 1; id <= 40; ++id) {
    StoreGeneratedEffect(cache, id, {id, id, nullptr, 16, 16, 1024});
  }
  EXPECT_EQ(cache.size(), 32u);
  EXPECT_FALSE(cache.contains(8));  // the oldest went first
  EXPECT_TRUE(cache.contains(9));
  // Replacing an entry never counts it twice.
  StoreGeneratedEffect(cache, 40, {1, 41, nullptr, 16, 16, 1024});
  EXPECT_EQ(cache.size(), 32u);
  EXPECT_TRUE(cache.contains(9));
  // A big surface pushes out what it must; one over the limit is not kept at all.
  // With 20 KiB left beside it, 20 of the 1 KiB entries stay.
  StoreGeneratedEffect(cache, 100, {1, 50, nullptr, 4096, 4096, (64ull << 20) - 20 * 1024});
  EXPECT_TRUE(cache.contains(100));
  EXPECT_EQ(cache.size(), 21u);
  StoreGeneratedEffect(cache, 101, {1, 51, nullptr, 8192, 4096, 128ull << 20});
  EXPECT_FALSE(cache.contains(101));
}

}  // namespace
}  // namespace rhv::engine
