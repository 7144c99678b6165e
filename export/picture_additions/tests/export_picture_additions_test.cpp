#include "export/picture_additions/export_picture_additions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/builder/caption_layers.h"
#include "engine/builder/plan_builder.h"
#include "engine/render/plan_renderer.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "graphics/titles/title_rasterizer.h"
#include "platform/time/tick_math.h"
#include "project/clips/testing/clip_builders.h"
#include "project/model/project.h"

namespace rhv::exporting {
namespace {

constexpr std::int64_t kSecond = crl::kTicksPerSecond;

engine::ProgramFramePlan Plan(std::int32_t outW, std::int32_t outH, std::int32_t canvasW,
                              std::int32_t canvasH, size_t layers = 0) {
  engine::ProgramFramePlan plan;
  plan.outputWidth = outW;
  plan.outputHeight = outH;
  plan.canvasWidth = canvasW;
  plan.canvasHeight = canvasH;
  plan.layers.resize(layers);
  return plan;
}

TEST(ExportPictureAdditionsTest, ColourStageGradesOnlyTheLayersBeneathIt) {
  RenderSettings settings;
  settings.toneMapping = true;
  settings.toneMapMethod = 7;
  settings.toneMapExposure = 1.5;
  settings.toneMapHighlightSaturation = 40;
  settings.toneMapKnee = 80;
  engine::ProgramFramePlan plan = Plan(1920, 1080, 1920, 1080, 3);
  ApplyExportToneMapping(plan, settings);
  EXPECT_EQ(plan.toneMappingEnabled, 1);
  EXPECT_EQ(plan.toneMapping.method, 0);  // 7 is no method of the compositor
  EXPECT_FLOAT_EQ(plan.toneMapping.exposure, 1.5f);
  EXPECT_FLOAT_EQ(plan.toneMapping.highlightSaturation, 40.0f);
  EXPECT_FLOAT_EQ(plan.toneMapping.knee, 80.0f);
  EXPECT_EQ(plan.outputStageLayerIndex, 3);
  settings.toneMapMethod = 2;
  ApplyExportToneMapping(plan, settings);
  EXPECT_EQ(plan.toneMapping.method, 2);

  // A look name that matches no preset still moves the output stage.
  settings.look = true;
  settings.lookPresetName = u"No Such Look";
  plan.layers.resize(4);
  ApplyExportLook(plan, settings, nullptr);
  EXPECT_FALSE(plan.outputLook.has_value());
  EXPECT_EQ(plan.outputStageLayerIndex, 4);
  settings.lookPresetName = u"Teal and Orange";
  ApplyExportLook(plan, settings, nullptr);
  EXPECT_TRUE(plan.outputLook.has_value());
  auto lut = std::make_shared<const crl::color::CubeLut>();
  settings.lookKind = 1;
  engine::ProgramFramePlan lutPlan = Plan(1920, 1080, 1920, 1080, 2);
  ApplyExportLook(lutPlan, settings, lut);
  EXPECT_EQ(lutPlan.outputLut, lut);
  EXPECT_FALSE(lutPlan.outputLook.has_value());

  settings.sdrConform = true;
  settings.sdrBrightness = -10;
  settings.sdrContrast = 20;
  settings.sdrSoftKnee = 30;
  plan.layers.resize(5);
  ApplyExportSdrConform(plan, settings);
  EXPECT_EQ(plan.sdrConformEnabled, 1);
  EXPECT_FLOAT_EQ(plan.sdrConform.brightness, -10.0f);
  EXPECT_FLOAT_EQ(plan.sdrConform.contrast, 20.0f);
  EXPECT_FLOAT_EQ(plan.sdrConform.softKnee, 30.0f);
  EXPECT_EQ(plan.outputStageLayerIndex, 5);

  // Switched off, nothing is touched.
  engine::ProgramFramePlan untouched = Plan(1920, 1080, 1920, 1080, 2);
  RenderSettings off;
  ApplyExportToneMapping(untouched, off);
  ApplyExportLook(untouched, off, lut);
  ApplyExportSdrConform(untouched, off);
  EXPECT_FALSE(untouched.HasOutputTreatment());
  EXPECT_EQ(untouched.outputStageLayerIndex, 0);
}

TEST(ExportPictureAdditionsTest, ImageOverlayTouchesTheEdgeItsAnchorNames) {
  struct Case {
    const char* what;
    std::int32_t outW, outH, canvasW, canvasH, imageW, imageH;
    double size;
    std::int32_t anchor, x, y;
    bool exact;
    double positionX, positionY;  // canvas units
    bool uniform;
    double scale, scaleWidth;
  };
  const Case cases[] = {
      {"bottom right logo", 1920, 1080, 1920, 1080, 200, 100, 50, 8, 0, 0, false, 1870, 1055, true,
       50, 100},
      {"top left", 1920, 1080, 1920, 1080, 200, 100, 100, 0, 0, 0, false, 100, 50, true, 100, 100},
      {"unknown anchor places like top left", 1920, 1080, 1920, 1080, 200, 100, 100, 42, 10, -5,
       false, 110, 45, true, 100, 100},
      {"centre", 1920, 1080, 1920, 1080, 200, 100, 100, 4, 0, 0, false, 960, 540, true, 100, 100},
      {"canvas scaled by 1.5", 1920, 1080, 1280, 720, 200, 100, 100, 0, 0, 0, false, 100, 50,
       true, 100, 100},
      {"pixel exact keeps its pixel size", 1920, 1080, 1280, 720, 200, 100, 100, 0, 0, 0, true,
       100.0 / 1.5, 50.0 / 1.5, false, 100.0 / 1.5, 100.0 / 1.5},
      {"size clamped to 100", 1920, 1080, 1920, 1080, 200, 100, 250, 2, 0, 0, false, 1820, 50,
       true, 100, 100},
  };
  for (const Case& c : cases) {
    RenderSettings settings;
    settings.imageOverlay = true;
    settings.imageOverlaySize = c.size;
    settings.imageOverlayAnchor = c.anchor;
    settings.imageOverlayX = c.x;
    settings.imageOverlayY = c.y;
    settings.imageOverlayPixelExact = c.exact;
    settings.imageOverlayOpacity = 80;
    project::MediaItem logo;
    logo.width = c.imageW;
    logo.height = c.imageH;
    logo.videoStreams = 1;
    engine::ProgramFramePlan plan = Plan(c.outW, c.outH, c.canvasW, c.canvasH, 1);
    AddImageOverlayLayer(plan, settings, &logo);
    ASSERT_EQ(plan.layers.size(), 2u) << c.what;
    const project::Clip& clip = plan.layers.back().clip;
    EXPECT_EQ(clip.id, static_cast<std::uint64_t>(-4)) << c.what;
    EXPECT_EQ(clip.sourceId, static_cast<std::uint64_t>(-4)) << c.what;
    EXPECT_EQ(clip.name, u"Image Overlay") << c.what;
    EXPECT_NEAR(clip.motion.positionX.constant, c.positionX, 1e-9) << c.what;
    EXPECT_NEAR(clip.motion.positionY.constant, c.positionY, 1e-9) << c.what;
    EXPECT_EQ(clip.motion.anchorX.constant, c.imageW * 0.5) << c.what;
    EXPECT_EQ(clip.motion.anchorY.constant, c.imageH * 0.5) << c.what;
    EXPECT_EQ(clip.motion.uniformScale, c.uniform) << c.what;
    EXPECT_NEAR(clip.motion.scale.constant, c.scale, 1e-9) << c.what;
    if (!c.uniform) EXPECT_NEAR(clip.motion.scaleWidth.constant, c.scaleWidth, 1e-9) << c.what;
    EXPECT_EQ(clip.opacity.opacity.constant, 80.0) << c.what;
  }

  // Nothing without an image with a picture, or when switched off.
  RenderSettings settings;
  settings.imageOverlay = true;
  project::MediaItem sound;
  sound.width = 200;
  sound.height = 100;
  project::MediaItem empty;
  empty.videoStreams = 1;
  engine::ProgramFramePlan plan = Plan(1920, 1080, 1920, 1080);
  AddImageOverlayLayer(plan, settings, nullptr);
  AddImageOverlayLayer(plan, settings, &sound);
  AddImageOverlayLayer(plan, settings, &empty);
  settings.imageOverlay = false;
  sound.videoStreams = 1;
  AddImageOverlayLayer(plan, settings, &sound);
  EXPECT_TRUE(plan.layers.empty());
}

TEST(ExportPictureAdditionsTest, OverlayLabelGeometry) {
  struct Case {
    std::int32_t outH;
    double size;
    std::int32_t anchor;
    double font, paddingX, paddingY, margin;
  };
  const Case cases[] = {
      {1080, 5, 6, 54, 18.9, 9.72, 37.8},
      {360, 1, 6, 8, 4, 2, 12.6},      // the smallest font; paddings at their minimum
      {360, 150, 0, 360, 126, 64.8, 12.6},  // never above the frame height
      {100, 5, 4, 8, 4, 2, 4},          // the smallest margin
  };
  for (const Case& c : cases) {
    const std::int32_t outW = c.outH * 16 / 9;
    engine::ProgramFramePlan plan = Plan(outW, c.outH, outW, c.outH);
    plan.time = 5 * kSecond;
    const std::u16string text = u"Cut 3";
    std::optional<engine::ProgramLayer> layer =
        BuildOverlayLabel(plan, text, c.anchor, 0, 0, c.size, 150, 60, -3);
    ASSERT_TRUE(layer) << c.outH << " " << c.size;
    EXPECT_EQ(layer->isTitle, 1);
    const project::TitleText& t = layer->clip.title;
    EXPECT_NEAR(t.fontSize, c.font, 1e-9);
    EXPECT_NEAR(t.paddingLeft, c.paddingX, 1e-9);
    EXPECT_NEAR(t.paddingRight, c.paddingX, 1e-9);
    EXPECT_NEAR(t.paddingTop, c.paddingY, 1e-9);
    EXPECT_NEAR(t.paddingBottom, c.paddingY, 1e-9);
    const double width = std::min(5 * c.font * 0.68 + 2 * c.paddingX, std::max(outW - 2 * c.margin, 1.0));
    const double height = std::min(2 * c.paddingY + c.font * 1.45, static_cast<double>(c.outH));
    EXPECT_NEAR(t.boxWidth, width, 1e-9);
    EXPECT_NEAR(t.boxHeight, height, 1e-9);
    if (c.anchor == 6) {
      EXPECT_NEAR(t.boxX, c.margin, 1e-9);
      EXPECT_NEAR(t.boxY + t.boxHeight, c.outH - c.margin, 1e-9);
    } else if (c.anchor == 4) {
      EXPECT_NEAR(t.boxX, (outW - width) / 2, 1e-9);
      EXPECT_NEAR(t.boxY, (c.outH - height) / 2, 1e-9);
    } else {
      EXPECT_NEAR(t.boxX, c.margin, 1e-9);
      EXPECT_NEAR(t.boxY, c.margin, 1e-9);
    }
    EXPECT_EQ(t.text, text);
    EXPECT_EQ(t.align, project::TextAlign::Center);
    EXPECT_EQ(t.verticalAlign, project::VerticalAlign::Middle);
    EXPECT_EQ(t.fill, (crl::Color{1, 1, 1, 1}));
    EXPECT_FALSE(t.multiline);
    EXPECT_FALSE(t.wordWrap);
    EXPECT_TRUE(t.backgroundEnabled);
    EXPECT_EQ(t.backgroundColor, (crl::Color{0, 0, 0, 1}));  // 150 percent held at 100
    EXPECT_NEAR(t.backgroundRadius, 0.12 * c.font, 1e-9);
    EXPECT_EQ(layer->clip.opacity.opacity.constant, 60.0);
    EXPECT_EQ(layer->clip.id, static_cast<std::uint64_t>(-3));
  }
  engine::ProgramFramePlan plan = Plan(1920, 1080, 1920, 1080);
  EXPECT_FALSE(BuildOverlayLabel(plan, u"", 0, 0, 0, 5, 75, 100, -3));
  EXPECT_FALSE(BuildOverlayLabel(Plan(0, 0, 0, 0), u"x", 0, 0, 0, 5, 75, 100, -3));
  // Offsets move the box; a plan without an output size uses its canvas.
  std::optional<engine::ProgramLayer> moved =
      BuildOverlayLabel(Plan(0, 0, 1920, 1080), u"x", 0, 10, -20, 5, 75, 100, -3);
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->clip.title.boxX, 37.8 + 10, 1e-9);
  EXPECT_NEAR(moved->clip.title.boxY, 37.8 - 20, 1e-9);
}

TEST(ExportPictureAdditionsTest, NameOverlayTakesItsNameByFormat) {
  struct Case {
    std::int32_t format;
    std::u16string want;
  };
  const Case cases[] = {
      {0, u"[  ]"},
      {1, u"[ Edit v2.rhv ]"},
      {2, u"[ Edit v2 ]"},
      {3, u"[ Promo.final.mp4 ]"},
      {4, u"[ Promo.final ]"},
      {9, u"[  ]"},
  };
  for (const Case& c : cases) {
    RenderSettings settings;
    settings.nameOverlay = true;
    settings.nameOverlayFormat = c.format;
    settings.nameOverlayPrefix = u"[ ";
    settings.nameOverlaySuffix = u" ]";
    engine::ProgramFramePlan plan = Plan(1920, 1080, 1920, 1080);
    AddNameOverlayLayer(plan, settings, u"/projects/Edit v2.rhv", u"/out/Promo.final.mp4");
    ASSERT_EQ(plan.layers.size(), 1u) << c.format;
    EXPECT_EQ(plan.layers[0].clip.title.text, c.want) << c.format;
    EXPECT_EQ(plan.layers[0].clip.opacity.opacity.constant, 100.0);
    EXPECT_EQ(plan.layers[0].clip.title.backgroundColor.a, 0.75f);
    EXPECT_EQ(plan.layers[0].clip.id, static_cast<std::uint64_t>(-3));
  }
}

TEST(ExportPictureAdditionsTest, ALongNameWrapsAndItsBoxGrows) {
  RenderSettings settings;
  settings.nameOverlay = true;
  settings.nameOverlayFormat = 0;
  settings.nameOverlayAnchor = 6;
  settings.nameOverlaySize = 10;  // font 108 on 1080 lines
  settings.nameOverlayPrefix =
      u"A rather long programme name that cannot possibly fit on a single line of the frame";
  engine::ProgramFramePlan plan = Plan(1920, 1080, 1920, 1080);
  AddNameOverlayLayer(plan, settings, u"", u"");
  ASSERT_EQ(plan.layers.size(), 1u);
  const project::TitleText& t = plan.layers[0].clip.title;
  const double f = 108, m = 37.8, aw = 1920 - 2 * m;
  EXPECT_TRUE(t.multiline);
  EXPECT_TRUE(t.wordWrap);
  EXPECT_NEAR(t.boxWidth, aw, 1e-9);
  const std::int64_t per_line =
      static_cast<std::int64_t>(std::floor((aw - 2 * t.paddingLeft) / (f * 0.68)));
  const std::int64_t lines = WrappedLineCount(settings.nameOverlayPrefix, per_line);
  EXPECT_GT(lines, 1);
  EXPECT_NEAR(t.boxHeight, std::min(f * 1.35 * lines + 2 * t.paddingTop, 1080 - 2 * m), 1e-9);
  EXPECT_NEAR(t.boxX, m, 1e-9);
  EXPECT_NEAR(t.boxY + t.boxHeight, 1080 - m, 1e-9);

  // A line feed always wraps; a very long text is never taller than the frame less margins.
  settings.nameOverlayPrefix = u"Line one\nLine two";
  engine::ProgramFramePlan two = Plan(1920, 1080, 1920, 1080);
  AddNameOverlayLayer(two, settings, u"", u"");
  EXPECT_TRUE(two.layers[0].clip.title.wordWrap);
  settings.nameOverlayPrefix = std::u16string(4000, u'x');
  engine::ProgramFramePlan tall = Plan(1920, 1080, 1920, 1080);
  AddNameOverlayLayer(tall, settings, u"", u"");
  EXPECT_NEAR(tall.layers[0].clip.title.boxHeight, 1080 - 2 * m, 1e-9);
}

TEST(ExportPictureAdditionsTest, WrappedLineCounts) {
  struct Case {
    std::u16string text;
    std::int64_t perLine;
    std::int64_t lines;
  };
  const Case cases[] = {
      {u"", 10, 1},
      {u"one two three", 20, 1},
      {u"one two three", 7, 2},      // "one two" / "three"
      {u"one two three", 3, 4},      // "three" breaks over two lines
      {u"abcdefghij", 4, 3},         // a long word over three lines
      {u"ab abcdefghij", 4, 4},      // "ab", then the word on lines of its own
      {u"abcdefghij x", 4, 3},       // the last piece "ij" takes "x" along
      {u"abcdefghij xyz", 4, 4},
      {u"one\ntwo", 20, 2},
      {u"one\n\ntwo", 20, 3},
      {u"  spaced\tout  ", 6, 2},
      {u"x", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrappedLineCount(c.text, c.perLine), c.lines)
        << std::string(c.text.begin(), c.text.end()) << " / " << c.perLine;
  }
}

TEST(ExportPictureAdditionsTest, TimecodeOverlayCountsFromItsSource) {
  struct Case {
    const char* what;
    std::int32_t source;
    crl::Rational generatedRate;
    std::int64_t generatedStart, offset, frameTick, rangeStart;
    crl::Rational sequenceRate, outputRate;
    std::u16string want;
  };
  const Case cases[] = {
      {"generated starts at the range", 1, {25, 1}, 0, 0, 90 * kSecond, 90 * kSecond, {25, 1},
       {25, 1}, u"00:00:00:00"},
      {"frame offset", 1, {25, 1}, 0, 25, 90 * kSecond, 90 * kSecond, {25, 1}, {25, 1},
       u"00:00:01:00"},
      {"generated start", 1, {25, 1}, 3600 * kSecond, 0, 91 * kSecond, 90 * kSecond, {25, 1},
       {25, 1}, u"01:00:01:00"},
      {"sequence time", 0, {0, 1}, 0, 0, 61 * kSecond + kSecond / 25 * 3, 0, {25, 1}, {50, 1},
       u"00:01:01:03"},
      {"drop frame", 0, {0, 1}, 0, 0, kSecond / 30000 * 1001 * 1800, 0, {30000, 1001}, {30000, 1001},
       u"00:01:00;02"},
      {"no usable generated rate: the output's", 1, {0, 0}, 0, 0, 2 * kSecond, kSecond, {25, 1},
       {50, 1}, u"00:00:01:00"},
      {"no rate anywhere: 24", 0, {0, 1}, 0, 0, kSecond, 0, {0, 1}, {0, 1}, u"00:00:01:00"},
      {"negative", 1, {25, 1}, 0, -25, 0, 0, {25, 1}, {25, 1}, u"-00:00:01:00"},
  };
  for (const Case& c : cases) {
    RenderSettings settings;
    settings.timecodeOverlay = true;
    settings.timecodeSource = c.source;
    settings.generatedTimecodeRate = c.generatedRate;
    settings.generatedTimecodeStart = c.generatedStart;
    settings.timecodeFrameOffset = c.offset;
    settings.timecodeOverlayOpacity = 90;
    engine::ProgramFramePlan plan = Plan(1920, 1080, 1920, 1080);
    AddTimecodeOverlayLayer(plan, settings, c.frameTick, c.rangeStart, c.sequenceRate,
                            c.outputRate);
    ASSERT_EQ(plan.layers.size(), 1u) << c.what;
    EXPECT_EQ(plan.layers[0].clip.title.text, c.want) << c.what;
    EXPECT_EQ(plan.layers[0].clip.id, static_cast<std::uint64_t>(-2)) << c.what;
    EXPECT_EQ(plan.layers[0].clip.opacity.opacity.constant, 90.0) << c.what;
    EXPECT_EQ(plan.layers[0].clip.title.backgroundColor.a, 0.75f) << c.what;
  }
}

TEST(ExportPictureAdditionsTest, BurnedInCaptionsShowTheCuesAtTheFrame) {
  CaptionTrack track;
  track.cues = {{0, 2 * kSecond, u"First"},
                {kSecond, 3 * kSecond, u"Second"},
                {5 * kSecond, 6 * kSecond, u"Later"}};
  struct Case {
    std::int32_t mode;
    std::int64_t tick;
    std::u16string text;  // empty: no layer
    std::int64_t start, end;
    std::int32_t canvasW = 1280;
  };
  const Case cases[] = {
      {1, kSecond / 2, u"First", 0, 2 * kSecond},
      {1, kSecond + 1, u"First\nSecond", kSecond, 2 * kSecond},  // their overlap
      {1, 4 * kSecond, u"", 0, 0},
      {0, kSecond / 2, u"", 0, 0},
      {2, kSecond / 2, u"", 0, 0},
      {1, kSecond / 2, u"", 0, 0, -1},  // a frame without a width has no room for it
  };
  for (const Case& c : cases) {
    engine::ProgramFramePlan plan = Plan(c.canvasW, 1080, c.canvasW, 720);
    AddBurnedInCaptionLayer(plan, c.mode, track, c.tick);
    if (c.text.empty()) {
      EXPECT_TRUE(plan.layers.empty()) << c.tick;
      continue;
    }
    ASSERT_EQ(plan.layers.size(), 1u) << c.tick;
    const engine::ProgramLayer& layer = plan.layers[0];
    EXPECT_EQ(layer.isTitle, 1);
    // A layer the renderer draws: title layers without an id of their own are passed over.
    EXPECT_EQ(layer.clip.id, engine::kCaptionLayerClipId);
    EXPECT_EQ(layer.clip.title.text, c.text);
    EXPECT_EQ(layer.clip.timelineStart, c.start);
    EXPECT_EQ(layer.clip.timelineDuration, c.end - c.start);
  }
}

// The software device with a compositor and title rasterizer, and one plan renderer context
// that lives across frames as an export worker's does.
struct BurnInRenderer {
  static constexpr std::int32_t kWidth = 640;
  static constexpr std::int32_t kHeight = 360;

  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, false, 0);
  gfx::VideoCompositor compositor;
  gfx::TitleRasterizer titles;
  engine::PlanRendererContext context;

  BurnInRenderer() {
    compositor.SetGraphicsDevice(device);
    titles.SetGraphicsDevice(device);
    context.device = device.get();
    context.compositor = &compositor;
    context.titles = &titles;
  }

  // Where the frame is lit (anything but black): how many pixels and their bounding box.
  struct Lit {
    int pixels = 0;
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
  };

  Lit Draw(const engine::ProgramFramePlan& plan) {
    ++context.frameSerial;
    const engine::RenderedPlan drawn = engine::RenderProgramFramePlan(context, plan, true, false);
    Lit lit;
    EXPECT_TRUE(drawn.frame) << drawn.error;
    if (!drawn.frame) return lit;
    std::vector<std::uint8_t> bgra;
    EXPECT_TRUE(device->ReadBackBgra(
        std::static_pointer_cast<crl::gpu::soft::Resource>(drawn.frame->texture), kWidth, kHeight,
        bgra));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        if (std::max({p[0], p[1], p[2]}) < 48) continue;
        ++lit.pixels;
        lit.left = std::min(lit.left, x);
        lit.right = std::max(lit.right, x);
        lit.top = std::min(lit.top, y);
        lit.bottom = std::max(lit.bottom, y);
      }
    }
    return lit;
  }
};

TEST(ExportPictureAdditionsTest, BurnedInCaptionsAreDrawnInsideTheirCuesOnly) {
  using project::testing::Frames;
  CaptionTrack track;
  track.cues = {{Frames(10), Frames(20), u"one"},
                {Frames(20), Frames(30), u"three more words"},
                {Frames(40), Frames(50), u"one"}};
  BurnInRenderer renderer;
  const auto draw = [&](std::int64_t frame) {
    engine::ProgramFramePlan plan = Plan(BurnInRenderer::kWidth, BurnInRenderer::kHeight,
                                         BurnInRenderer::kWidth, BurnInRenderer::kHeight);
    plan.time = Frames(frame);
    AddBurnedInCaptionLayer(plan, 1, track, plan.time);
    std::optional<project::TitleText> title;
    if (!plan.layers.empty()) title = plan.layers.back().clip.title;
    const std::uint32_t before = renderer.context.titleRasterizes;
    const BurnInRenderer::Lit lit = renderer.Draw(plan);
    return std::tuple(lit, title, renderer.context.titleRasterizes - before);
  };

  // Outside every cue the frame stays black.
  for (const std::int64_t frame : {5, 35, 55}) {
    EXPECT_EQ(std::get<0>(draw(frame)).pixels, 0) << frame;
  }

  const auto [first, firstTitle, firstRasters] = draw(15);
  ASSERT_TRUE(firstTitle);
  EXPECT_EQ(firstRasters, 1u);
  ASSERT_GT(first.pixels, 50);
  // Inside its own box: the title's box is in canvas units, here output pixels too.
  EXPECT_GE(first.left, static_cast<int>(firstTitle->boxX) - 1);
  EXPECT_GE(first.top, static_cast<int>(firstTitle->boxY) - 1);
  EXPECT_LE(first.right, static_cast<int>(firstTitle->boxX + firstTitle->boxWidth) + 1);
  EXPECT_LE(first.bottom, static_cast<int>(firstTitle->boxY + firstTitle->boxHeight) + 1);

  // The next cue has the same layer id and a longer text: it is laid out again, not the
  // previous cue's picture shown once more.
  const auto [second, secondTitle, secondRasters] = draw(25);
  ASSERT_TRUE(secondTitle);
  EXPECT_EQ(secondRasters, 1u);
  EXPECT_GT(second.right - second.left, first.right - first.left + 20);
  // And back to the short text at a later cue.
  const auto [third, thirdTitle, thirdRasters] = draw(45);
  EXPECT_EQ(thirdRasters, 1u);
  EXPECT_EQ(third.left, first.left);
  EXPECT_EQ(third.right, first.right);
}

// A sequence whose transcript says "spoken" over its first second, with captions switched on.
struct CaptionedExportSequence {
  project::Project project;
  std::uint64_t sequenceId = 0;

  CaptionedExportSequence() {
    using project::testing::Frames;
    sequenceId =
        project
            .AddSequence(u"Captioned", project::testing::kFps25, BurnInRenderer::kWidth,
                         BurnInRenderer::kHeight, 48000, project::SequenceKind::Timeline, 0)
            ->id;
    const std::uint64_t trackId = project.NextId();
    project.MutableSequence(sequenceId)->AddTranscriptTrack(trackId, u"T1");
    project::Clip clip =
        project::testing::FrameClip(project.NextId(), project::ClipKind::Transcript, 0, 100);
    clip.transcript.words = {{0, Frames(25), u"spoken"}};
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(trackId)->InsertClip(clip));
    project.MutableSequence(sequenceId)->Detach().captions.enabled = true;
  }

  engine::ProgramFramePlan Plan(std::int64_t time, bool includeCaptions) const {
    engine::PlanBuildOptions options;
    options.includeCaptions = includeCaptions;
    return engine::BuildProgramFramePlan(project, *project.FindSequence(sequenceId), time, options);
  }
};

TEST(ExportPictureAdditionsTest, CaptionsAreNeverBurnedInTwice) {
  const CaptionedExportSequence captioned;
  CaptionTrack track;
  track.cues = {{0, kSecond, u"from the file"}};
  const std::int64_t time = kSecond / 2;
  const auto captionTexts = [](const engine::ProgramFramePlan& plan) {
    std::vector<std::u16string> texts;
    for (const engine::ProgramLayer& layer : plan.layers) {
      if (layer.isTitle != 0) texts.push_back(layer.clip.title.text);
    }
    return texts;
  };

  // The sequence's own captions are in the plan: the caption track adds nothing over them,
  // also when another overlay was appended above them first.
  engine::ProgramFramePlan withSequence = captioned.Plan(time, true);
  RenderSettings settings;
  settings.timecodeOverlay = true;
  AddTimecodeOverlayLayer(withSequence, settings, time, 0, {25, 1}, {25, 1});
  AddBurnedInCaptionLayer(withSequence, 1, track, time);
  const std::vector<std::u16string> sequenceTexts = captionTexts(withSequence);
  ASSERT_EQ(sequenceTexts.size(), 2u);
  EXPECT_EQ(sequenceTexts[0], u"spoken");
  EXPECT_EQ(withSequence.layers[0].clip.id, engine::kCaptionLayerClipId);

  // Without them the track's caption is the one drawn.
  engine::ProgramFramePlan withoutSequence = captioned.Plan(time, false);
  AddBurnedInCaptionLayer(withoutSequence, 1, track, time);
  EXPECT_EQ(captionTexts(withoutSequence), std::vector<std::u16string>{u"from the file"});

  // Drawn, a frame offered both shows exactly what the sequence's caption alone shows.
  BurnInRenderer renderer;
  const BurnInRenderer::Lit fromSequence = renderer.Draw(captioned.Plan(time, true));
  engine::ProgramFramePlan sequenceThenTrack = captioned.Plan(time, true);
  AddBurnedInCaptionLayer(sequenceThenTrack, 1, track, time);
  const BurnInRenderer::Lit both = renderer.Draw(sequenceThenTrack);
  EXPECT_GT(fromSequence.pixels, 50);
  EXPECT_EQ(both.pixels, fromSequence.pixels);
}

}  // namespace
}  // namespace rhv::exporting
