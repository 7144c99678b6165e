#include "export/job/export_pass_through.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "project/testing/document_fixtures.h"

namespace rhv::exporting {
namespace {

using project::testing::Frames;

constexpr std::int32_t kPassWidth = 320;
constexpr std::int32_t kPassHeight = 240;

// One 320 x 240 progressive video clip, full frame on a canvas of the output's size.
engine::ProgramFramePlan PassThroughPlan() {
  engine::ProgramFramePlan plan;
  plan.canvasWidth = plan.outputWidth = kPassWidth;
  plan.canvasHeight = plan.outputHeight = kPassHeight;
  engine::ProgramLayer layer;
  layer.clip.id = 7;
  layer.clip.timelineDuration = Frames(50);
  layer.clip.motion.Reset(kPassWidth, kPassHeight);
  layer.media.id = 70;
  layer.media.path = u"/clips/a.mp4";
  layer.media.width = kPassWidth;
  layer.media.height = kPassHeight;
  layer.media.frameRate = {25, 1};
  layer.media.videoStreams = 1;
  plan.layers.push_back(layer);
  return plan;
}

engine::ProgramLayer GeneratedLayer() {
  engine::ProgramLayer layer;
  layer.clip.id = 9;
  layer.isTitle = 1;
  layer.compositeKind = engine::LayerCompositeKind::Generated;
  return layer;
}

TEST(ExportPassThroughTest, OnlyOneUnalteredSourceFramePassesThrough) {
  struct Case {
    const char* name;
    std::function<void(engine::ProgramFramePlan&)> change;
    bool passes;
  };
  auto first = [](engine::ProgramFramePlan& plan) -> engine::ProgramLayer& {
    return plan.layers.front();
  };
  auto media = [&](engine::ProgramFramePlan& plan) -> project::MediaItem& {
    return first(plan).media;
  };
  const std::vector<Case> cases = {
      {"full-frame clip", [](engine::ProgramFramePlan&) {}, true},
      {"interpreted as unrotated",
       [&](engine::ProgramFramePlan& p) {
         media(p).rotationDegrees = 90;
         media(p).interpretation.rotation = project::InterpretRotation::None;
       },
       true},
      {"interpreted as square pixels",
       [&](engine::ProgramFramePlan& p) {
         media(p).pixelAspect = {4, 3};
         media(p).interpretation.pixelAspect = {1, 1};
       },
       true},
      {"an effect switched off",
       [&](engine::ProgramFramePlan& p) {
         project::Effect effect;
         effect.type = project::EffectType{1};
         effect.enabled = false;
         first(p).clip.effects.push_back(effect);
       },
       true},
      {"an effect, however mild",
       [&](engine::ProgramFramePlan& p) {
         project::Effect effect;
         effect.type = project::EffectType{1};
         first(p).clip.effects.push_back(effect);
       },
       false},
      {"at 99.9 % opacity",
       [&](engine::ProgramFramePlan& p) { first(p).clip.opacity.opacity.constant = 99.9; }, false},
      {"blended",
       [&](engine::ProgramFramePlan& p) {
         first(p).clip.opacity.blendMode = project::BlendMode::Screen;
       },
       false},
      {"scaled", [&](engine::ProgramFramePlan& p) { first(p).clip.motion.scale.constant = 50; },
       false},
      {"cropped", [&](engine::ProgramFramePlan& p) { first(p).clip.crop.left.constant = 10; },
       false},
      {"UV transform", [&](engine::ProgramFramePlan& p) { first(p).clip.motion.uv.enabled = true; },
       false},
      {"masked", [&](engine::ProgramFramePlan& p) { first(p).clip.masks.emplace_back(); }, false},
      {"in a dissolve", [&](engine::ProgramFramePlan& p) { first(p).transitionOpacity = 0.5f; },
       false},
      {"in a wipe",
       [&](engine::ProgramFramePlan& p) {
         first(p).transitionMode = engine::LayerTransitionMode::WipeLeft;
       },
       false},
      {"motion blurred", [&](engine::ProgramFramePlan& p) { first(p).motionBlur = 0.5f; }, false},
      {"a title, caption or overlay layer over it",
       [](engine::ProgramFramePlan& p) { p.layers.push_back(GeneratedLayer()); }, false},
      {"a caption burned onto the clip",
       [&](engine::ProgramFramePlan& p) { first(p).captionOverlays.emplace_back(); }, false},
      {"two clips", [](engine::ProgramFramePlan& p) { p.layers.push_back(p.layers.front()); },
       false},
      {"a colour matte", [&](engine::ProgramFramePlan& p) { first(p).isColorMatte = 1; }, false},
      {"a visualization", [&](engine::ProgramFramePlan& p) { first(p).isVisualization = 1; },
       false},
      {"with a slate", [&](engine::ProgramFramePlan& p) { first(p).slate = engine::MediaSlate{}; },
       false},
      {"from a nested sequence",
       [&](engine::ProgramFramePlan& p) { first(p).nestedOwnerClipId = 3; }, false},
      {"tone mapped", [](engine::ProgramFramePlan& p) { p.toneMappingEnabled = 1; }, false},
      {"SDR conformed", [](engine::ProgramFramePlan& p) { p.sdrConformEnabled = 1; }, false},
      {"with a look", [](engine::ProgramFramePlan& p) { p.outputLook = project::Effect{}; },
       false},
      {"rotated output", [](engine::ProgramFramePlan& p) { p.outputRotationDegrees = 90; },
       false},
      {"frame blended", [](engine::ProgramFramePlan& p) { p.frameBlending = 1; }, false},
      {"export size other than the sequence's",
       [](engine::ProgramFramePlan& p) {
         p.outputWidth = 640;
         p.outputHeight = 480;
       },
       false},
      {"media smaller than the frame",
       [&](engine::ProgramFramePlan& p) {
         media(p).width = 160;
         media(p).height = 120;
         first(p).clip.motion.Reset(kPassWidth, kPassHeight);
       },
       false},
      {"anamorphic pixels", [&](engine::ProgramFramePlan& p) { media(p).pixelAspect = {4, 3}; },
       false},
      {"rotated by its file", [&](engine::ProgramFramePlan& p) { media(p).rotationDegrees = 180; },
       false},
      {"interlaced",
       [&](engine::ProgramFramePlan& p) { media(p).fieldOrder = project::FieldOrder::UpperFirst; },
       false},
      {"a still image", [&](engine::ProgramFramePlan& p) { media(p).stillImage = true; }, false},
      {"played backwards", [&](engine::ProgramFramePlan& p) { first(p).clip.speed.reverse = true; },
       false},
      {"no layers", [](engine::ProgramFramePlan& p) { p.layers.clear(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ProgramFramePlan plan = PassThroughPlan();
    c.change(plan);
    EXPECT_EQ(ExportPlanPassesThrough(plan), c.passes);
  }
}

// 10 frames of 320 x 240 at 10 fps, each a flat picture of luma 16 + 20 × its number; made once
// per process.
const std::filesystem::path& PassThroughClip() {
  static const crl::platform::testing::TempFolder folder("rhv-pass-through");
  static const std::filesystem::path clip = [] {
    const std::filesystem::path path = folder.path() / "ten.mp4";
    const bool made = media::testing::RunFfmpeg(
        {"-f", "lavfi", "-i",
         "color=black:size=320x240:rate=10:duration=1,format=yuv420p,"
         "geq=lum='16+20*N':cb=128:cr=128",
         "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-g", "4", path.string()});
    return made ? path : std::filesystem::path();
  }();
  return clip;
}

int CentreLuma(const media::VideoFrame& frame) {
  const AVFrame* planes = media::DecoderPlanes(frame);
  if (planes == nullptr) return -1;
  return planes->data[0][planes->linesize[0] * (planes->height / 2) + planes->width / 2];
}

// The reader answers each export frame with the source frame covering its time: a frame twice
// over where the export's rate is above the source's, forwards without seeking, after a jump
// back by seeking, and the last frame just past the end.
TEST(ExportPassThroughTest, ReaderGivesTheSourceFrameOfEachExportFrame) {
  ASSERT_FALSE(PassThroughClip().empty());
  engine::ProgramLayer layer = PassThroughPlan().layers.front();
  layer.media.path = PassThroughClip().u16string();
  layer.media.frameRate = {10, 1};
  layer.media.duration = layer.media.videoDuration = project::testing::kSecond;
  ExportPassThroughReader reader(nullptr);
  const std::atomic<bool> cancel{false};
  struct Step {
    std::int64_t sourceTime;
    int number;  // the source frame expected
  };
  const std::int64_t tenth = project::testing::kSecond / 10;
  const std::vector<Step> steps = {{0, 0},         {tenth / 2, 0}, {tenth, 1},
                                   {3 * tenth, 3}, {tenth, 1},     {9 * tenth, 9},
                                   {10 * tenth, 9}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    layer.sourceTime = steps[i].sourceTime;
    reader.Request(static_cast<std::int64_t>(i), layer);
    const std::optional<ExportPassThroughReader::Answer> answer = reader.Wait(cancel);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->index, static_cast<std::int64_t>(i));
    ASSERT_TRUE(answer->frame);
    const AVFrame* planes = media::DecoderPlanes(*answer->frame);
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(planes->width, kPassWidth);
    EXPECT_EQ(CentreLuma(*answer->frame), 16 + 20 * steps[i].number);
    const media::ColorDescription color = DecodedFrameColor(*answer->frame);
    EXPECT_EQ(color.range, 1);
    // The preview's picture: the same grey, in full range.
    const std::optional<media::VideoFrame> preview = DecodedFrameAsBgra(*answer->frame);
    ASSERT_TRUE(preview);
    const media::BgraFrameCheck check = media::CheckBgraFrame(*preview);
    ASSERT_TRUE(check.ok);
    const std::uint8_t* centre =
        preview->pixels->data() + (kPassHeight / 2) * check.stride + (kPassWidth / 2) * 4;
    const double grey = 20.0 * steps[i].number * 255.0 / 219.0;
    for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(centre[channel], grey, 2.0);
    EXPECT_EQ(centre[3], 255);
  }
}

// A file that cannot be read answers "render it instead", and a raised cancel flag stops the wait.
TEST(ExportPassThroughTest, AnUnreadableFileIsRenderedAndCancelStopsTheWait) {
  crl::platform::testing::TempFolder folder("rhv-pass-through-bad");
  engine::ProgramLayer layer = PassThroughPlan().layers.front();
  layer.media.path = (folder.path() / "missing.mp4").u16string();
  ExportPassThroughReader reader(nullptr);
  const std::atomic<bool> running{false};
  reader.Request(0, layer);
  const std::optional<ExportPassThroughReader::Answer> answer = reader.Wait(running);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->frame);

  const std::atomic<bool> canceled{true};
  EXPECT_FALSE(reader.Wait(canceled));
}

}  // namespace
}  // namespace rhv::exporting
