#include "engine/render/effect_results.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "catalog/effects/make_effect.h"
#include "engine/render/plan_renderer.h"
#include "engine/render/tests/numbered_clips.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "project/clips/testing/clip_builders.h"

namespace rhv::engine {
namespace {

using rhv::project::testing::Frames;
using rhv::project::testing::kSecond;

rhv::project::Effect EffectResultsBrightness(double brightness) {
  rhv::project::Effect effect = rhv::project::MakeEffect(rhv::project::EffectType{2}, 31);
  rhv::project::EffectParam* param = effect.FindParam(u"Brightness");
  if (param != nullptr) param->value.constant = brightness;
  return effect;
}

ProgramLayer EffectResultsLayer(std::int64_t sourceTime) {
  ProgramLayer layer;
  layer.media.id = 4;
  layer.media.path = rhv::engine::testing::NumberedClip("numbered.mp4").u16string();
  layer.media.width = 320;
  layer.media.height = 240;
  layer.media.frameRate = {25, 1};
  layer.media.videoStreams = 1;
  layer.media.duration = 2 * kSecond;
  layer.clip = rhv::project::testing::FrameClip(3, rhv::project::ClipKind::Video, 0, 50, 4);
  layer.clip.motion.Reset(320, 240);
  layer.sourceTime = sourceTime;
  return layer;
}

TEST(EffectResultsTest, OnlyPlainMediaLayersWithAnActiveEffectQualify) {
  struct Case {
    const char* name;
    void (*change)(ProgramFramePlan&, ProgramLayer&);
    bool exact;
    bool playing;
    bool applies;
  };
  const Case cases[] = {
      {"a paused frame with an effect", [](ProgramFramePlan&, ProgramLayer&) {}, false, false,
       true},
      {"an exact frame", [](ProgramFramePlan&, ProgramLayer&) {}, true, false, false},
      {"a playing video", [](ProgramFramePlan&, ProgramLayer&) {}, false, true, false},
      {"a playing still",
       [](ProgramFramePlan&, ProgramLayer& l) { l.media.stillImage = true; }, false, true, true},
      {"a playing frozen clip",
       [](ProgramFramePlan&, ProgramLayer& l) { l.clip.freezeFrame = true; }, false, true, true},
      {"under a preview effect",
       [](ProgramFramePlan& p, ProgramLayer&) { p.effectPreview = EffectResultsBrightness(10); },
       false, false, false},
      {"a title", [](ProgramFramePlan&, ProgramLayer& l) { l.isTitle = 1; }, false, false, false},
      {"a generated layer",
       [](ProgramFramePlan&, ProgramLayer& l) { l.compositeKind = LayerCompositeKind::Generated; },
       false, false, false},
      {"a nested sequence's clip",
       [](ProgramFramePlan&, ProgramLayer& l) { l.clip.kind = rhv::project::ClipKind::Nested; },
       false, false, false},
      {"a disabled effect",
       [](ProgramFramePlan&, ProgramLayer& l) { l.clip.effects[0].enabled = false; }, false, false,
       false},
      {"a neutral effect",
       [](ProgramFramePlan&, ProgramLayer& l) { l.clip.effects[0] = EffectResultsBrightness(0); },
       false, false, false},
      {"an audio effect",
       [](ProgramFramePlan&, ProgramLayer& l) {
         l.clip.effects[0] = rhv::project::MakeEffect(rhv::project::EffectType{42}, 5);
       },
       false, false, false},
  };
  for (const Case& c : cases) {
    ProgramFramePlan plan;
    ProgramLayer layer = EffectResultsLayer(0);
    layer.clip.effects.push_back(EffectResultsBrightness(40));
    c.change(plan, layer);
    EXPECT_EQ(EffectResultsApply(plan, layer, c.exact, c.playing), c.applies) << c.name;
  }
}

TEST(EffectResultsTest, KeysFollowWhatTheChainDrawsAndFramesOnlyWhenItMovesByItself) {
  ProgramFramePlan plan;
  plan.time = Frames(5);
  ProgramLayer layer = EffectResultsLayer(Frames(5));
  layer.clip.effects.push_back(EffectResultsBrightness(40));
  const std::uint64_t base = EffectChainKey(plan, layer, 320, 240);
  ProgramFramePlan later = plan;
  later.time = Frames(6);
  EXPECT_EQ(EffectChainKey(later, layer, 320, 240), base) << "a still chain keys alike";
  EXPECT_NE(EffectResultKey(base, Frames(5), 320, 240), EffectResultKey(base, Frames(6), 320, 240));
  EXPECT_NE(EffectResultKey(base, Frames(5), 320, 240), EffectResultKey(base, Frames(5), 160, 120));

  ProgramLayer brighter = layer;
  brighter.clip.effects[0] = EffectResultsBrightness(50);
  EXPECT_NE(EffectChainKey(plan, brighter, 320, 240), base);
  ProgramLayer otherFile = layer;
  otherFile.media.path = u"/elsewhere.mp4";
  EXPECT_NE(EffectChainKey(plan, otherFile, 320, 240), base);
  ProgramFramePlan deeper = plan;
  deeper.bitsPerComponent = 10;
  EXPECT_NE(EffectChainKey(deeper, layer, 320, 240), base);
  ProgramLayer withNeutral = layer;
  withNeutral.clip.effects.push_back(EffectResultsBrightness(0));
  EXPECT_EQ(EffectChainKey(plan, withNeutral, 320, 240), base) << "neutral effects draw nothing";

  // A burned-in timecode draws a new text every frame, even over a still.
  ProgramLayer stamped = layer;
  stamped.clip.effects.push_back(rhv::project::MakeEffect(rhv::project::EffectType{12}, 8));
  EXPECT_NE(EffectChainKey(plan, stamped, 320, 240), EffectChainKey(later, stamped, 320, 240));
}

struct EffectResultsDrawing {
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, false, 0);
  rhv::gfx::VideoCompositor compositor;
  PlanRendererContext context;

  EffectResultsDrawing() {
    compositor.SetGraphicsDevice(device);
    context.device = device.get();
    context.compositor = &compositor;
    context.frameSerial = 1;
  }

  std::vector<std::uint8_t> Pixels(const RenderedPlan& rendered) {
    std::vector<std::uint8_t> pixels;
    if (!rendered.frame) return pixels;
    device->ReadBackBgra(std::static_pointer_cast<crl::gpu::soft::Resource>(rendered.frame->texture),
                         rendered.frame->width, rendered.frame->height, pixels);
    return pixels;
  }
};

int EffectResultsLargestDifference(const std::vector<std::uint8_t>& a,
                                   const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

TEST(EffectResultsTest, ACachedChainDrawsTheSamePictureAsTheChainItself) {
  EffectResultsDrawing d;
  ProgramFramePlan plan;
  plan.canvasWidth = plan.outputWidth = 320;
  plan.canvasHeight = plan.outputHeight = 240;
  plan.time = Frames(7);
  ProgramLayer layer = EffectResultsLayer(Frames(7));
  layer.clip.effects.push_back(EffectResultsBrightness(40));
  // The layer's own opacity, crop and size apply once, over the cached result.
  layer.clip.opacity.opacity = rhv::project::Curve(60.0);
  layer.clip.crop.left = rhv::project::Curve(10.0);
  layer.clip.motion.scale = rhv::project::Curve(80.0);
  plan.layers.push_back(layer);

  d.context.exact = true;
  const RenderedPlan reference = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(reference.frame) << reference.error;
  EXPECT_TRUE(d.context.effectResults.empty());
  EXPECT_EQ(d.context.effectResultMisses, 0u);

  d.context.exact = false;
  const RenderedPlan baked = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(baked.frame) << baked.error;
  EXPECT_EQ(d.context.effectResultMisses, 1u);
  ASSERT_EQ(d.context.effectResults.size(), 1u);
  EXPECT_EQ(d.context.effectResults.begin()->second.bytes, 320u * 240u * 8u);
  ++d.context.frameSerial;
  const std::uint64_t before = d.compositor.Counters().compositions;
  const RenderedPlan reused = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(reused.frame) << reused.error;
  EXPECT_EQ(d.context.effectResultHits, 1u);
  EXPECT_EQ(d.context.effectResults.begin()->second.lastUse, 2u);
  EXPECT_EQ(d.compositor.Counters().compositions, before + 1) << "only the frame is composed";

  const std::vector<std::uint8_t> expected = d.Pixels(reference);
  EXPECT_LE(EffectResultsLargestDifference(d.Pixels(baked), expected), 2);
  EXPECT_LE(EffectResultsLargestDifference(d.Pixels(reused), expected), 2);

  // Another value of the effect is another result; a playing video never looks.
  plan.layers[0].clip.effects[0] = EffectResultsBrightness(-30);
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.effectResultMisses, 2u);
  EXPECT_EQ(d.context.effectResults.size(), 2u);
  d.context.playing = true;
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.effectResultMisses + d.context.effectResultHits, 3u);
}

}  // namespace
}  // namespace rhv::engine
