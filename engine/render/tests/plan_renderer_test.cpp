#include "engine/render/plan_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "catalog/effects/make_effect.h"
#include "engine/render/program_plan_renderer.h"
#include "engine/render/source_prefetch.h"
#include "engine/render/tests/numbered_clips.h"
#include "catalog/transitions/transition_packages.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/transitions/smart_transition_runtime.h"
#include "gpu/device/graphics_device.h"
#include "graphics/renderer/graphic_renderer.h"
#include "graphics/testing/graphic_fixture.h"
#include "project/clips/testing/clip_builders.h"

namespace rhv::engine {
namespace {

using rhv::project::testing::Frames;
using rhv::project::testing::kSecond;

TEST(PlanRendererTest, OnlyQuarterTurnsRotateTheOutput) {
  struct Case {
    std::int32_t degrees;
    std::int32_t width, height;
    float x, y, rotation;
  };
  // A layer at (100, 200) of a 1920 x 1080 output.
  const std::vector<Case> cases = {
      {0, 1920, 1080, 100, 200, 0},       {45, 1920, 1080, 100, 200, 0},
      {90, 1080, 1920, 880, 100, 90},     {450, 1080, 1920, 880, 100, 90},
      {-90, 1080, 1920, 200, 1820, 270},  {270, 1080, 1920, 200, 1820, 270},
      {180, 1920, 1080, 1820, 880, 180},
  };
  for (const Case& c : cases) {
    rhv::gfx::CompositeRequest request;
    request.width = 1920;
    request.height = 1080;
    rhv::gfx::CompositeLayer layer;
    layer.position = {100, 200};
    request.layers.push_back(layer);
    RotateComposition(request, c.degrees);
    EXPECT_EQ(request.width, c.width) << c.degrees;
    EXPECT_EQ(request.height, c.height) << c.degrees;
    EXPECT_FLOAT_EQ(request.layers[0].position[0], c.x) << c.degrees;
    EXPECT_FLOAT_EQ(request.layers[0].position[1], c.y) << c.degrees;
    EXPECT_FLOAT_EQ(request.layers[0].rotation, c.rotation) << c.degrees;
  }
}

TEST(PlanRendererTest, PassThroughNeedsOneUntouchedLayerOfTheOutputsSize) {
  ProgramFramePlan plan;
  plan.outputWidth = 320;
  plan.outputHeight = 180;
  plan.compositionClass = CompositionClass::AsDecoded;
  plan.layers.resize(1);
  rhv::media::VideoFrame frame;
  frame.texture = std::make_shared<int>(1);
  struct Case {
    const char* name;
    std::function<void(ProgramFramePlan&, rhv::media::VideoFrame&)> change;
    bool strict, larger;
  };
  const std::vector<Case> cases = {
      {"same size", [](auto&, auto& f) { f.width = 320, f.height = 180; }, true, true},
      {"larger, same aspect", [](auto&, auto& f) { f.width = 640, f.height = 360; }, false, true},
      {"larger, other aspect", [](auto&, auto& f) { f.width = 640, f.height = 480; }, false,
       false},
      {"smaller", [](auto&, auto& f) { f.width = 160, f.height = 90; }, false, false},
      {"rotated a full turn",
       [](auto& p, auto& f) { f.width = 320, f.height = 180, p.outputRotationDegrees = 360; },
       true, true},
      {"rotated", [](auto& p, auto& f) { f.width = 320, f.height = 180, p.outputRotationDegrees = 90; },
       false, false},
      {"ten bits", [](auto& p, auto& f) { f.width = 320, f.height = 180, p.bitsPerComponent = 10; },
       false, false},
      {"processed",
       [](auto& p, auto& f) {
         f.width = 320, f.height = 180, p.compositionClass = CompositionClass::Processed;
       },
       false, false},
      {"two layers", [](auto& p, auto& f) { f.width = 320, f.height = 180, p.layers.resize(2); },
       false, false},
      {"no texture", [](auto&, auto& f) { f.width = 320, f.height = 180, f.texture.reset(); },
       false, false},
  };
  for (const Case& c : cases) {
    ProgramFramePlan p = plan;
    rhv::media::VideoFrame f = frame;
    c.change(p, f);
    EXPECT_EQ(PlanPassThrough(p, f, false), c.strict) << c.name;
    EXPECT_EQ(PlanPassThrough(p, f, true), c.larger) << c.name;
  }
}

TEST(PlanRendererTest, AFrameLayerCoversTheOutputWithTheCompositorsColourCodes) {
  rhv::media::VideoFrame frame;
  frame.width = 160;
  frame.height = 90;
  struct Case {
    int transfer, primaries;
    std::uint32_t transferCode, primariesCode;
  };
  const std::vector<Case> cases = {{2, 1, 1, 1}, {3, 3, 2, 2}, {4, 4, 3, 3}, {5, 2, 4, 0},
                                   {6, 0, 5, 0}, {1, 5, 0, 0}};
  for (const Case& c : cases) {
    frame.color.transfer = static_cast<rhv::project::ColorTransfer>(c.transfer);
    frame.color.primaries = static_cast<rhv::project::ColorPrimaries>(c.primaries);
    const rhv::gfx::CompositeLayer layer = FrameLayer(frame, 1920, 1080);
    EXPECT_EQ(layer.sourceTransfer, c.transferCode) << c.transfer;
    EXPECT_EQ(layer.sourcePrimaries, c.primariesCode) << c.primaries;
    EXPECT_TRUE(layer.premultiplied);
    EXPECT_FLOAT_EQ(layer.scale[0], 12.0f);
    EXPECT_FLOAT_EQ(layer.position[1], 540.0f);
    EXPECT_FLOAT_EQ(layer.anchor[0], 80.0f);
  }
  const float seed = PlanDitherSeed(Frames(3));
  EXPECT_GE(seed, 0.0f);
  EXPECT_LT(seed, 1.0f);
  EXPECT_EQ(seed, PlanDitherSeed(Frames(3)));
  EXPECT_NE(seed, PlanDitherSeed(Frames(4)));
}

// A renderer context on a software device, and plans of one numbered clip.
struct Drawing {
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, true, 0);
  rhv::gfx::VideoCompositor compositor;
  PlanRendererContext context;

  Drawing() {
    compositor.SetGraphicsDevice(device);
    context.device = device.get();
    context.sharedDevice = device;
    context.compositor = &compositor;
    context.frameSerial = 1;
  }

  static ProgramLayer MediaLayer(std::int64_t sourceTime) {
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

  static ProgramFramePlan Plan(std::int32_t width, std::int32_t height) {
    ProgramFramePlan plan;
    plan.canvasWidth = 320;
    plan.canvasHeight = 240;
    plan.outputWidth = width;
    plan.outputHeight = height;
    return plan;
  }

  // The frame's BGRA rows; empty without a frame.
  std::vector<std::uint8_t> Pixels(const RenderedPlan& rendered) {
    std::vector<std::uint8_t> pixels;
    if (!rendered.frame) return pixels;
    const rhv::media::VideoFrame& frame = *rendered.frame;
    if (!device->ReadBackBgra(std::static_pointer_cast<crl::gpu::soft::Resource>(frame.texture),
                              frame.width, frame.height, pixels)) {
      pixels.clear();
    }
    return pixels;
  }

  // The number at the square's centre of a composed or passed-through frame.
  int Number(const RenderedPlan& rendered, std::int32_t x = 16, std::int32_t y = 16) {
    const std::vector<std::uint8_t> pixels = Pixels(rendered);
    if (pixels.empty()) return -1;
    return rhv::engine::testing::FrameNumberOf(&pixels[(y * rendered.frame->width + x) * 4]);
  }
};

TEST(PlanRendererTest, EmptyPlansComposeOnlyWhenAsked) {
  Drawing d;
  const ProgramFramePlan plan = Drawing::Plan(64, 48);
  const RenderedPlan nothing = RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_FALSE(nothing.frame);
  EXPECT_TRUE(nothing.error.empty());
  const RenderedPlan empty = RenderProgramFramePlan(d.context, plan, true, false);
  ASSERT_TRUE(empty.frame) << empty.error;
  EXPECT_EQ(empty.frame->width, 64);
  EXPECT_EQ(empty.frame->height, 48);
}

TEST(PlanRendererTest, OneUntouchedSourcePassesThroughAndOthersAreComposed) {
  Drawing d;
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  plan.compositionClass = CompositionClass::AsDecoded;
  plan.time = Frames(11);
  plan.layers.push_back(Drawing::MediaLayer(Frames(11)));
  // A still seeking source hands its earlier frames to the queue and goes on to the right one.
  std::vector<rhv::media::VideoFrame> early;
  d.context.earlyFrame = [&](rhv::media::VideoFrame frame) { early.push_back(std::move(frame)); };
  const RenderedPlan through = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(through.frame) << through.error;
  EXPECT_TRUE(through.playerPath);
  EXPECT_FALSE(through.coarse);
  EXPECT_EQ(through.frame->time, Frames(11));
  EXPECT_EQ(d.Number(through), 11);
  EXPECT_LE(early.size(), 1u);
  EXPECT_EQ(d.compositor.Counters().compositions, 0u);

  // Sources are converted at the size they are shown, so a smaller output still passes through.
  plan.outputWidth = 160;
  plan.outputHeight = 120;
  plan.layers[0].sourceTime = plan.time = Frames(12);
  const RenderedPlan smaller = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(smaller.frame);
  EXPECT_TRUE(smaller.playerPath);
  EXPECT_EQ(smaller.frame->width, 160);
  EXPECT_EQ(d.Number(smaller, 8, 8), 12);

  plan.compositionClass = CompositionClass::General;
  d.context.exact = true;
  const RenderedPlan composed = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(composed.frame) << composed.error;
  EXPECT_FALSE(composed.playerPath);
  EXPECT_EQ(composed.frame->width, 160);
  EXPECT_EQ(d.Number(composed, 8, 8), 12);
  EXPECT_EQ(d.compositor.Counters().compositions, 1u);

  // A quarter turn swaps the output's sides.
  plan.outputRotationDegrees = -90;
  const RenderedPlan turned = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(turned.frame) << turned.error;
  EXPECT_EQ(turned.frame->width, 120);
  EXPECT_EQ(turned.frame->height, 160);
}

TEST(PlanRendererTest, NestedPlansAreDrawnIntoTheirLayer) {
  Drawing d;
  auto inner = std::make_shared<ProgramFramePlan>(Drawing::Plan(320, 240));
  inner->layers.push_back(Drawing::MediaLayer(Frames(21)));
  ProgramFramePlan outer = Drawing::Plan(320, 240);
  ProgramLayer nested;
  nested.clip = rhv::project::testing::FrameClip(8, rhv::project::ClipKind::Nested, 0, 50);
  nested.clip.motion.Reset(320, 240);
  nested.nestedPlan = inner;
  nested.compositeKind = LayerCompositeKind::NestedPlan;
  outer.layers.push_back(nested);
  const RenderedPlan drawn = RenderProgramFramePlan(d.context, outer, false, false);
  ASSERT_TRUE(drawn.frame) << drawn.error;
  EXPECT_EQ(d.Number(drawn), 21);
  EXPECT_FALSE(drawn.playerPath);

  // A missing source inside leaves its slate and message in the outer result.
  inner->layers[0].media.path = u"/nonexistent/clip.mp4";
  const RenderedPlan missing = RenderProgramFramePlan(d.context, outer, false, false);
  ASSERT_EQ(missing.slates.size(), 1u);
  EXPECT_EQ(missing.slates[0].kind, MediaSlateKind::MediaDecodeError);
  EXPECT_EQ(missing.slates[0].heading, u"MEDIA DECODE ERROR");
  EXPECT_EQ(missing.slates[0].hint,
            u"Use Link Media... in the Project panel, or replace the damaged range.");
  EXPECT_EQ(missing.slates[0].name, u"clip.mp4");
  EXPECT_EQ(missing.slates[0].clipId, 3u);
  EXPECT_FALSE(missing.error.empty());
  EXPECT_FALSE(missing.hardwareDecoded);

  d.context.cancelled = [] { return true; };
  const RenderedPlan canceled = RenderProgramFramePlan(d.context, outer, false, false);
  EXPECT_TRUE(canceled.canceled);
  EXPECT_FALSE(canceled.frame);
}

TEST(PlanRendererTest, PlaybackPreviewFramesEndAtTheirFirstFailure) {
  Drawing d;
  d.context.fromPlaybackPreview = true;
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  ProgramLayer slate;
  slate.slate = MediaSlate{};
  plan.layers.push_back(slate);
  plan.layers.push_back(Drawing::MediaLayer(0));
  const RenderedPlan invalid = RenderProgramFramePlan(d.context, plan, true, false);
  EXPECT_FALSE(invalid.frame);
  EXPECT_EQ(invalid.error, "The cached playback preview is invalid.");

  plan.layers.erase(plan.layers.begin());
  plan.layers[0].media.path = u"/nonexistent/preview.mp4";
  const RenderedPlan undecodable = RenderProgramFramePlan(d.context, plan, true, false);
  EXPECT_FALSE(undecodable.frame);
  EXPECT_FALSE(undecodable.error.empty());
  ASSERT_EQ(undecodable.slates.size(), 1u);

  // Outside a preview a failed source leaves the rest of the frame standing.
  d.context.fromPlaybackPreview = false;
  const RenderedPlan live = RenderProgramFramePlan(d.context, plan, true, false);
  EXPECT_TRUE(live.frame);
  EXPECT_EQ(live.slates.size(), 1u);
}

TEST(PlanRendererTest, UnusedSourceStatesAreRetiredAfterTheJob) {
  Drawing d;
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  plan.layers.push_back(Drawing::MediaLayer(Frames(2)));
  RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_EQ(d.context.primarySources.size(), 1u);
  RetireUnusedSources(d.context);
  EXPECT_EQ(d.context.primarySources.size(), 1u);
  ++d.context.frameSerial;
  RetireUnusedSources(d.context);
  EXPECT_TRUE(d.context.primarySources.empty());
}

TEST(PlanRendererTest, GeneratedRastersFollowTheNestedScaleInSteps) {
  struct Case {
    const char* name;
    std::uint64_t owner;
    std::int32_t nestedWidth, nestedHeight;
    float scale;
    std::int32_t width, height;
  };
  // A 1920 x 1080 canvas drawn at 960 x 540.
  const std::vector<Case> cases = {
      {"not nested", 0, 3840, 2160, 1.0f, 960, 540},
      {"nested at full size", 7, 1920, 1080, 2.0f, 1920, 1080},
      {"nested small", 7, 1920, 1080, 0.2f, 480, 270},
      {"nested between steps", 7, 1920, 1080, 1.2f, 1440, 810},
      {"capped at 8192", 7, 4096, 4096, 20.0f, 8192, 8192},
  };
  for (const Case& c : cases) {
    ProgramLayer layer;
    layer.nestedOwnerClipId = c.owner;
    layer.nestedCanvasWidth = c.nestedWidth;
    layer.nestedCanvasHeight = c.nestedHeight;
    layer.nestedPlacement.scaleX = layer.nestedPlacement.scaleY = c.scale;
    const LayerRaster r = LayerRasterSize(layer, 960, 540, 1920, 1080);
    EXPECT_EQ(r.width, c.width) << c.name;
    EXPECT_EQ(r.height, c.height) << c.name;
  }
}

TEST(PlanRendererTest, ParticleLayersDrawOnAClearPlate) {
  Drawing d;
  ProgramFramePlan plan = Drawing::Plan(64, 48);
  ProgramLayer particles;
  particles.isParticle = 1;
  particles.compositeKind = LayerCompositeKind::Generated;
  particles.clip = rhv::project::testing::FrameClip(5, rhv::project::ClipKind::Video, 0, 50);
  particles.clip.motion.Reset(320, 240);
  plan.layers.push_back(particles);
  const RenderedPlan drawn = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(drawn.frame) << drawn.error;
  EXPECT_TRUE(drawn.error.empty());
  EXPECT_EQ(d.compositor.Counters().particleDraws, 1u);
}

TEST(PlanRendererTest, DecodeErrorSlatesAdviseByTheMediaTheyPlay) {
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  ProgramLayer layer = Drawing::MediaLayer(0);
  layer.media.name = u"Interview";
  const MediaSlate plain = MakeDecodeErrorSlate(plan, layer, "");
  EXPECT_EQ(plain.detail, "The media frame could not be decoded.");
  EXPECT_EQ(plain.name, u"Interview");
  layer.media.optimizedPath = u"/proxies/interview.mov";
  layer.media.optimizedState = rhv::project::OptimizedMediaState::Ready;
  const MediaSlate optimized = MakeDecodeErrorSlate(plan, layer, "Bad frame.");
  EXPECT_EQ(optimized.hint, u"Regenerate optimized media or use the original in the Project panel.");
  EXPECT_EQ(optimized.detail, "Bad frame.");
}

TEST(PlanRendererTest, SlowShutterBlendsTheFramesItsShutterSpans) {
  Drawing d;
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  plan.time = Frames(20);
  ProgramLayer layer = Drawing::MediaLayer(Frames(20));
  rhv::project::Effect shutter = rhv::project::MakeEffect(rhv::project::EffectType{9}, 77);
  auto set = [&](std::u16string_view name, double value) {
    rhv::project::EffectParam* param = shutter.FindParam(name);
    ASSERT_NE(param, nullptr);
    param->value.constant = value;
  };
  set(u"Mix", 100);
  set(u"Glow", 0);
  set(u"Shutter", 2);  // 1/8 s: three frames at 25 fps, ending at the shown one
  layer.clip.effects.push_back(shutter);
  plan.layers.push_back(layer);
  const RenderedPlan drawn = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(drawn.frame) << drawn.error;
  EXPECT_EQ(d.context.statistics.opens, 2u);  // the layer's decoder and the shutter's
  EXPECT_EQ(d.context.shutterSources.size(), 1u);
  const int number = d.Number(drawn);
  EXPECT_GE(number, 18);
  EXPECT_LE(number, 19);  // frames 18, 19 and 20 over each other
}

TEST(PlanRendererTest, ColourMattesFillTheirRasterAndKeepOnePlatePerClip) {
  Drawing d;
  ProgramFramePlan plan = Drawing::Plan(64, 48);
  plan.canvasWidth = 64;
  plan.canvasHeight = 48;
  ProgramLayer matte;
  matte.isColorMatte = 1;
  matte.color = {1.0f, 0.0f, 0.0f, 1.0f};
  matte.clip = rhv::project::testing::FrameClip(6, rhv::project::ClipKind::Video, 0, 50);
  matte.clip.motion.Reset(64, 48);
  plan.layers.push_back(matte);
  plan.compositionClass = CompositionClass::General;
  d.context.exact = true;
  const RenderedPlan drawn = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(drawn.frame) << drawn.error;
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(d.device->ReadBackBgra(
      std::static_pointer_cast<crl::gpu::soft::Resource>(drawn.frame->texture), 64, 48, pixels));
  for (const std::size_t at : {std::size_t{0}, std::size_t{(24 * 64 + 32) * 4}}) {
    EXPECT_LE(pixels[at], 2);       // blue
    EXPECT_LE(pixels[at + 1], 2);   // green
    EXPECT_GE(pixels[at + 2], 253);  // red
  }
  const void* plate = d.context.colorMattes.at(6).texture.get();
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.colorMattes.at(6).texture.get(), plate);
  plan.layers[0].color = {0.0f, 0.0f, 1.0f, 0.5f};
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_NE(d.context.colorMattes.at(6).texture.get(), plate);
  EXPECT_EQ(PremultipliedBgra({0.0f, 0.0f, 1.0f, 0.5f}), (std::array<std::uint8_t, 4>{128, 0, 0, 128}));
}

TEST(PlanRendererTest, SmartTransitionsRunTheirProgramOrFallBackToTheNearerSide) {
  Drawing d;
  auto side = [](std::int64_t frame) {
    auto plan = std::make_shared<ProgramFramePlan>(Drawing::Plan(320, 240));
    plan->isSubPlan = 1;
    plan->outputTransferCode = 4;
    plan->layers.push_back(Drawing::MediaLayer(Frames(frame)));
    return plan;
  };
  const std::string id = rhv::project::BuiltinTransitions().front().id;
  auto smart = std::make_shared<ProgramSmartTransitionPlan>();
  smart->packageId = id;
  smart->outgoingPlan = side(10);
  smart->incomingPlan = side(30);
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  ProgramLayer layer;
  layer.smartTransition = smart;
  plan.layers.push_back(layer);

  std::unique_ptr<rhv::gfx::SmartTransitionRuntime> runtime =
      rhv::gfx::CreateSmartTransitionRuntime();
  rhv::gfx::SetGraphicsDevice(runtime, d.device);
  d.context.transitions = runtime.get();
  smart->progress = 0.5f;
  const RenderedPlan run = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(run.frame) << run.error;
  EXPECT_TRUE(run.error.empty()) << run.error;

  // Without the program the nearer side stands in, and the frame says why.
  d.context.transitions = nullptr;
  for (const auto& [progress, number] : std::vector<std::pair<float, int>>{{0.3f, 10}, {0.7f, 30}}) {
    smart->progress = progress;
    const RenderedPlan fallback = RenderProgramFramePlan(d.context, plan, false, false);
    ASSERT_TRUE(fallback.frame) << progress;
    EXPECT_EQ(fallback.error.rfind("Smart Transition " + id + ": ", 0), 0u) << fallback.error;
    EXPECT_NEAR(d.Number(fallback), number, 1) << progress;  // via an 8-bit linear side
  }
  smart->packageId = "no such package";
  const RenderedPlan unknown = RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_FALSE(unknown.frame);
  EXPECT_TRUE(unknown.error.empty());
}

TEST(PlanRendererTest, ExportFramesFailWhenTheirBurnInCannotBeDrawn) {
  Drawing d;
  rhv::gfx::TitleRasterizer offline;  // no device: every raster fails
  d.context.titles = &offline;
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  plan.compositionClass = CompositionClass::General;
  ProgramLayer layer = Drawing::MediaLayer(Frames(4));
  layer.clip.effects.push_back(rhv::project::MakeEffect(rhv::project::EffectType{12}, 41));
  plan.layers.push_back(layer);
  const RenderedPlan preview = RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_TRUE(preview.frame) << preview.error;
  d.context.background = true;
  const RenderedPlan exported = RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_FALSE(exported.frame);
  EXPECT_EQ(exported.error.rfind("The Timecode overlay could not be drawn", 0), 0u)
      << exported.error;
}

// A title clip over a whole 64 x 48 frame with an opaque red plate behind its text.
ProgramLayer RedTitleLayer(std::uint64_t clipId) {
  ProgramLayer title;
  title.isTitle = 1;
  title.compositeKind = LayerCompositeKind::Generated;
  title.clip = rhv::project::testing::FrameClip(clipId, rhv::project::ClipKind::Title, 0, 250);
  title.clip.motion.Reset(64, 48);
  title.clip.title.text = u"A";
  title.clip.title.fontSize = 20;
  title.clip.title.boxWidth = 64;
  title.clip.title.boxHeight = 48;
  title.clip.title.backgroundEnabled = true;
  title.clip.title.backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
  return title;
}

TEST(PlanRendererTest, StillTitlesAreRasterisedOnceForTheirWholeDuration) {
  Drawing d;
  rhv::gfx::TitleRasterizer titles;
  titles.SetGraphicsDevice(d.device);
  d.context.titles = &titles;
  ProgramFramePlan plan = Drawing::Plan(64, 48);
  plan.canvasWidth = 64;
  plan.canvasHeight = 48;
  plan.layers.push_back(RedTitleLayer(7));
  for (int i = 0; i < 10; ++i) {
    plan.time = Frames(i * 25);
    ++d.context.frameSerial;
    const RenderedPlan drawn = RenderProgramFramePlan(d.context, plan, false, false);
    ASSERT_TRUE(drawn.frame) << drawn.error;
    if (i > 0) continue;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(d.device->ReadBackBgra(
        std::static_pointer_cast<crl::gpu::soft::Resource>(drawn.frame->texture), 64, 48, pixels));
    EXPECT_LE(pixels[(2 * 64 + 2) * 4], 2);       // blue
    EXPECT_GE(pixels[(2 * 64 + 2) * 4 + 2], 253);  // red
  }
  EXPECT_EQ(d.context.titleRasterizes, 1u);
  EXPECT_EQ(d.context.titleRasters.at(7).bytes, 64u * 48u * 4u);
  plan.layers[0].clip.title.text = u"B";
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.titleRasterizes, 2u);
}

TEST(PlanRendererTest, AFailedTitleLeavesItsLayerOutWithTheRasterisersReason) {
  Drawing d;
  rhv::gfx::TitleRasterizer offline;  // no device: every raster fails
  d.context.titles = &offline;
  ProgramFramePlan plan = Drawing::Plan(64, 48);
  plan.layers.push_back(RedTitleLayer(7));
  const RenderedPlan drawn = RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_FALSE(drawn.frame);
  EXPECT_FALSE(drawn.error.empty());
  EXPECT_FALSE(d.context.titleRasters.contains(7));
}

TEST(PlanRendererTest, AMissingTitleFamilyIsToldOnce) {
  Drawing d;
  rhv::gfx::TitleRasterizer titles;
  titles.SetGraphicsDevice(d.device);
  d.context.titles = &titles;
  std::vector<ProgramFontNotice> notices;
  d.context.fontNotice = [&notices](ProgramFontNotice notice) { notices.push_back(notice); };
  ProgramFramePlan plan = Drawing::Plan(64, 48);
  plan.layers.push_back(RedTitleLayer(7));
  plan.layers[0].clip.title.fontFamily = u"Nowhere Grotesk Seven";
  plan.layers.push_back(plan.layers[0]);
  plan.layers[1].clip.id = 8;
  RenderProgramFramePlan(d.context, plan, false, false);
  RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].missing, u"Nowhere Grotesk Seven");
  EXPECT_FALSE(notices[0].substitute.empty());
  EXPECT_TRUE(notices[0].flag);
}

ProgramLayer GraphicLayer(std::uint64_t clipId, const rhv::project::GraphicDefinition& definition) {
  ProgramLayer layer;
  layer.isGraphic = 1;
  layer.compositeKind = LayerCompositeKind::Generated;
  layer.clip = rhv::project::testing::FrameClip(clipId, rhv::project::ClipKind::Graphic, 0, 250);
  layer.clip.motion.Reset(64, 48);
  layer.clip.graphic = rhv::project::testing::InstanceOf(definition);
  return layer;
}

TEST(PlanRendererTest, GraphicsRenderFromThePlansDefinitionsOrRecordWhyNot) {
  Drawing d;
  rhv::gfx::GraphicRenderer graphics;
  graphics.SetGraphicsDevice(d.device);
  d.context.graphics = &graphics;
  const rhv::project::GraphicDefinition definition = rhv::project::testing::BasicGraphic();
  ProgramFramePlan plan = Drawing::Plan(64, 48);
  plan.layers.push_back(GraphicLayer(11, definition));

  RenderedPlan drawn = RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_FALSE(drawn.frame);
  EXPECT_EQ(drawn.error, "The Graphic definition snapshot is missing from the render plan.");

  plan.graphicDefinitions =
      std::make_shared<const std::vector<rhv::project::GraphicDefinition>>(1, definition);
  drawn = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(drawn.frame) << drawn.error;
  EXPECT_TRUE(drawn.slates.empty());
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.graphicRasterizes, 1u);
  plan.layers[0].sourceTime = Frames(3);
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.graphicRasterizes, 2u);

  rhv::gfx::GraphicRenderer offline;  // no device: every render fails
  d.context.graphics = &offline;
  d.context.graphicRasters.clear();
  drawn = RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_FALSE(drawn.frame);
  EXPECT_FALSE(drawn.error.empty());
  ASSERT_EQ(drawn.slates.size(), 1u);
  const MediaSlate& slate = drawn.slates[0];
  EXPECT_EQ(slate.kind, MediaSlateKind::GraphicUnavailable);
  EXPECT_EQ(slate.clipId, 11u);
  EXPECT_EQ(slate.heading, u"Package could not be drawn");
  EXPECT_EQ(slate.hint, u"Reinstall RHV or reapply the package. Its typeface or artwork is missing.");
  EXPECT_EQ(slate.detail, drawn.error);
}

TEST(PlanRendererTest, GraphicSlotMediaIsDecodedLikeAClipAndRetiredWithIt) {
  Drawing d;
  rhv::gfx::GraphicRenderer graphics;
  graphics.SetGraphicsDevice(d.device);
  d.context.graphics = &graphics;
  const rhv::project::GraphicDefinition definition = rhv::project::testing::BasicGraphic();
  ProgramFramePlan plan = Drawing::Plan(64, 48);
  plan.graphicDefinitions =
      std::make_shared<const std::vector<rhv::project::GraphicDefinition>>(1, definition);
  plan.layers.push_back(GraphicLayer(11, definition));
  GraphicSlotSource photo;
  photo.slot = "photo";
  photo.media = Drawing::MediaLayer(0).media;
  photo.sourceTime = Frames(6);
  GraphicSlotSource offline;
  offline.slot = "logo";
  offline.missing = 1;
  plan.layers[0].graphicSlotSources = {photo, offline};
  const RenderedPlan drawn = RenderProgramFramePlan(d.context, plan, false, false);
  ASSERT_TRUE(drawn.frame) << drawn.error;
  ASSERT_TRUE(d.context.slotSources.contains("11/photo"));
  EXPECT_FALSE(d.context.slotSources.contains("11/logo"));  // missing media opens nothing
  EXPECT_EQ(d.context.slotSources.at("11/photo")->position, Frames(7));
  // A new slot time renders again; a job without the graphic closes its slot decoders.
  plan.layers[0].graphicSlotSources[0].sourceTime = Frames(7);
  ++d.context.frameSerial;
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.graphicRasterizes, 2u);
  RetireUnusedSources(d.context);
  EXPECT_TRUE(d.context.slotSources.contains("11/photo"));
  ++d.context.frameSerial;
  RetireUnusedSources(d.context);
  EXPECT_TRUE(d.context.slotSources.empty());
}

TEST(PlanRendererTest, PrefetchedDecodersAreAdoptedForClipsInsideNestedPlansAndTransitions) {
  PlaybackPrefetch prefetch({}, {});
  for (const std::uint64_t clipId : {7u, 8u, 9u}) {
    auto state = NewSourceState();
    state->clipId = clipId;
    EXPECT_EQ(prefetch.List(std::make_unique<PrefetchedSourceState>(std::move(state), 0, nullptr),
                            prefetch.Generation()),
              nullptr);
  }
  ProgramLayer inNested = Drawing::MediaLayer(0);
  inNested.clip.id = 7;
  ProgramLayer inExtraFrame = Drawing::MediaLayer(0);
  inExtraFrame.clip.id = 8;
  auto nested = std::make_shared<ProgramFramePlan>(Drawing::Plan(320, 240));
  nested->layers.push_back(inNested);
  auto extra = std::make_shared<ProgramFramePlan>(Drawing::Plan(320, 240));
  extra->layers.push_back(inExtraFrame);
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  ProgramLayer nestedLayer;
  nestedLayer.clip = rhv::project::testing::FrameClip(20, rhv::project::ClipKind::Nested, 0, 50);
  nestedLayer.nestedPlan = nested;
  plan.layers.push_back(nestedLayer);
  ProgramLayer transition;
  transition.smartTransition = std::make_shared<ProgramSmartTransitionPlan>();
  transition.smartTransition->extraIncomingPlan = extra;
  plan.layers.push_back(transition);

  ProgramPlanRenderer renderer;
  renderer.AdoptPrefetched(plan, prefetch);
  EXPECT_EQ(prefetch.Counters().adoptions.load(), 2u);
  EXPECT_EQ(prefetch.ListedCount(), 1u) << "clip 9 is not in the frame";
}

rhv::project::Effect PlanBrightness(double brightness) {
  rhv::project::Effect effect = rhv::project::MakeEffect(rhv::project::EffectType{2}, 31);
  effect.FindParam(u"Brightness")->value.constant = brightness;
  return effect;
}

int PlanPixelDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

TEST(PlanRendererTest, ACachedEffectChainDrawsTheSamePictureAsTheChainItself) {
  Drawing d;
  ProgramFramePlan plan = Drawing::Plan(320, 240);
  plan.time = Frames(7);
  ProgramLayer layer = Drawing::MediaLayer(Frames(7));
  layer.clip.effects.push_back(PlanBrightness(40));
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
  EXPECT_LE(PlanPixelDifference(d.Pixels(baked), expected), 2);
  EXPECT_LE(PlanPixelDifference(d.Pixels(reused), expected), 2);

  // Another value of the effect is another result; a playing video never looks.
  plan.layers[0].clip.effects[0] = PlanBrightness(-30);
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.effectResultMisses, 2u);
  EXPECT_EQ(d.context.effectResults.size(), 2u);
  d.context.playing = true;
  RenderProgramFramePlan(d.context, plan, false, false);
  EXPECT_EQ(d.context.effectResultMisses + d.context.effectResultHits, 3u);
}

}  // namespace
}  // namespace rhv::engine
