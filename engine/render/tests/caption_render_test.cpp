#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/builder/caption_layers.h"
#include "engine/builder/plan_builder.h"
#include "engine/render/plan_renderer.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "graphics/titles/title_rasterizer.h"
#include "project/clips/testing/clip_builders.h"
#include "project/model/project.h"

namespace rhv::engine {
namespace {

using rhv::project::testing::Frames;

constexpr std::int32_t kCaptionWidth = 320;
constexpr std::int32_t kCaptionHeight = 180;

// A 320 x 180 sequence whose only content is its captions: "one" is said over frames 10..20 and
// "two" over frames 20..30, drawn on a red box with the spoken word in green.
struct CaptionedSequence {
  rhv::project::Project project;
  std::uint64_t sequenceId = 0;

  CaptionedSequence() {
    sequenceId = project
                     .AddSequence(u"Captioned", rhv::project::testing::kFps25, kCaptionWidth,
                                  kCaptionHeight, 48000, rhv::project::SequenceKind::Timeline, 0)
                     ->id;
    const std::uint64_t trackId = project.NextId();
    project.MutableSequence(sequenceId)->AddTranscriptTrack(trackId, u"T1");
    rhv::project::Clip clip = rhv::project::testing::FrameClip(
        project.NextId(), rhv::project::ClipKind::Transcript, 0, 100);
    clip.transcript.words = {{Frames(10), Frames(20), u"one"}, {Frames(20), Frames(30), u"two"}};
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(trackId)->InsertClip(clip));

    rhv::project::CaptionStyle style;
    style.id = project.NextId();
    style.fontSizeFraction = 0.25;
    style.placement.heightFraction = 0.45;
    style.look.fill = {1, 1, 1, 1};
    style.look.backgroundEnabled = true;
    style.look.backgroundColor = {1, 0, 0, 1};
    style.highlight.enabled = true;
    style.highlight.spokenFill = {0, 1, 0, 1};
    style.highlight.saidFill = {1, 1, 1, 1};
    project.AddCaptionStyle(style);
    rhv::project::SequenceCaptions& captions =
        project.MutableSequence(sequenceId)->Detach().captions;
    captions.enabled = true;
    captions.style = style.id;
  }

  ProgramFramePlan Plan(std::int64_t frame) const {
    return BuildProgramFramePlan(project, *project.FindSequence(sequenceId), Frames(frame), {});
  }
};

struct CaptionPixels {
  int red = 0;
  int green = 0;
  double greenX = 0;  // mean column of the green pixels
};

TEST(CaptionRenderTest, ASequencesCaptionShowsAtItsCueWithTheSpokenWordLit) {
  const CaptionedSequence captioned;
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, false, 0);
  rhv::gfx::VideoCompositor compositor;
  compositor.SetGraphicsDevice(device);
  rhv::gfx::TitleRasterizer titles;
  titles.SetGraphicsDevice(device);
  PlanRendererContext context;
  context.device = device.get();
  context.compositor = &compositor;
  context.titles = &titles;
  context.frameSerial = 1;

  const auto draw = [&](std::int64_t frame) {
    const ProgramFramePlan plan = captioned.Plan(frame);
    CaptionPixels counted;
    if (plan.layers.empty()) return counted;
    ++context.frameSerial;
    const RenderedPlan drawn = RenderProgramFramePlan(context, plan, false, false);
    EXPECT_TRUE(drawn.frame) << drawn.error;
    if (!drawn.frame) return counted;
    std::vector<std::uint8_t> bgra;
    EXPECT_TRUE(device->ReadBackBgra(
        std::static_pointer_cast<crl::gpu::soft::Resource>(drawn.frame->texture), kCaptionWidth,
        kCaptionHeight, bgra));
    double xs = 0;
    for (std::int32_t y = 0; y < kCaptionHeight; ++y) {
      for (std::int32_t x = 0; x < kCaptionWidth; ++x) {
        const std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * kCaptionWidth + x) * 4];
        if (p[2] > 200 && p[1] < 60 && p[0] < 60) ++counted.red;
        if (p[1] > 200 && p[2] < 80 && p[0] < 80) {
          ++counted.green;
          xs += x;
        }
      }
    }
    if (counted.green > 0) counted.greenX = xs / counted.green;
    return counted;
  };

  // Before the first word and after the cue there is nothing to draw.
  EXPECT_TRUE(captioned.Plan(5).layers.empty());
  EXPECT_TRUE(captioned.Plan(60).layers.empty());
  const CaptionPixels first = draw(13);
  const CaptionPixels second = draw(25);
  EXPECT_GT(first.red, 1000);
  EXPECT_GT(second.red, 1000);
  ASSERT_GT(first.green, 0);
  ASSERT_GT(second.green, 0);
  // The lit word moves from "one" on the left to "two" on the right.
  EXPECT_LT(first.greenX + 20, second.greenX);
}

}  // namespace
}  // namespace rhv::engine
