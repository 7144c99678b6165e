#include "engine/previews/generated_clip_keys.h"

#include <gtest/gtest.h>

#include <functional>

#include "project/testing/document_fixtures.h"

namespace rhv::media {
namespace {

using rhv::project::Clip;
using rhv::project::ClipKind;
using rhv::project::Curve;
using rhv::project::testing::kSecond;

struct ThumbnailProject : rhv::project::testing::SmallProject {
  Clip Generated(ClipKind kind) {
    Clip clip = rhv::project::testing::FrameClip(project.NextId(), kind, 0, 50, 0);
    if (kind == ClipKind::Backdrop) {
      rhv::project::EffectParam colors;
      colors.name = u"Colors";
      colors.kind = rhv::project::EffectParamKind::Gradient;
      rhv::project::GradientOpacityStop stop;
      stop.id = 1;
      stop.alpha = Curve(100.0);
      colors.gradient.opacityStops.push_back(stop);
      clip.backdrop.params.push_back(colors);
    }
    return clip;
  }
};

TEST(GeneratedClipKey, EditsThatChangeThePictureChangeTheKey) {
  struct Edit {
    const char* what;
    ClipKind kind;
    std::function<void(Clip&)> apply;
    bool changes;
  };
  const Edit edits[] = {
      {"title word wrap", ClipKind::Title, [](Clip& c) { c.title.wordWrap = !c.title.wordWrap; },
       true},
      {"title text", ClipKind::Title, [](Clip& c) { c.title.text = u"Two"; }, true},
      {"title multiline, not folded", ClipKind::Title,
       [](Clip& c) { c.title.multiline = !c.title.multiline; }, false},
      {"title clip id, not folded", ClipKind::Title, [](Clip& c) { c.id += 1; }, false},
      {"backdrop clip id", ClipKind::Backdrop, [](Clip& c) { c.id += 1; }, true},
      {"blank colour", ClipKind::Blank, [](Clip& c) { c.blankColor.g = 0.5f; }, true},
      {"caption style id", ClipKind::Caption, [](Clip& c) { c.caption.style = 77; }, true},
      {"particle parameter", ClipKind::Particle,
       [](Clip& c) {
         rhv::project::EffectParam param;
         param.name = u"Rate";
         c.particle.params.push_back(param);
       },
       true},
      {"a backdrop gradient's opacity", ClipKind::Backdrop,
       [](Clip& c) { c.backdrop.params.at(0).gradient.opacityStops.at(0).alpha = Curve(40.0); },
       true},
      {"a graphic's sync offset", ClipKind::Graphic, [](Clip& c) { c.graphic.syncOffset = 5; },
       true},
  };
  for (const Edit& edit : edits) {
    ThumbnailProject fixture;
    Clip clip = fixture.Generated(edit.kind);
    const auto before = MakeGeneratedClipKey(clip, fixture.project, &fixture.Seq());
    edit.apply(clip);
    const auto after = MakeGeneratedClipKey(clip, fixture.project, &fixture.Seq());
    EXPECT_EQ(before != after, edit.changes) << edit.what;
    EXPECT_EQ(after.kind, static_cast<std::int32_t>(edit.kind)) << edit.what;
    EXPECT_EQ(after.height, 80) << edit.what;
  }
}

TEST(GeneratedClipKey, ATitleOnAnotherFrameSizeGetsAnotherKey) {
  ThumbnailProject fixture;
  const Clip title = fixture.Generated(ClipKind::Title);
  const std::uint64_t small =
      fixture.project
          .AddSequence(u"Small", {25, 1}, 1280, 720, 48000, rhv::project::SequenceKind::Timeline, 0)
          ->id;
  const auto* other = fixture.project.FindSequence(small);
  EXPECT_NE(MakeGeneratedClipKey(title, fixture.project, &fixture.Seq()),
            MakeGeneratedClipKey(title, fixture.project, other));
  EXPECT_EQ(MakeGeneratedClipKey(title, fixture.project, &fixture.Seq()),
            MakeGeneratedClipKey(title, fixture.project, &fixture.Seq()));
  // With a sequence, the job draws at its frame size.
  const auto job = MakeGeneratedClipJob(title, fixture.project, other);
  EXPECT_EQ(job.frameWidth, 1280);
  EXPECT_EQ(job.frameHeight, 720);
}

TEST(GeneratedClipKey, OrdersByKindThenHashThenHeight) {
  // Each key comes before the next one.
  const GeneratedClipKey ordered[] = {
      {2, 900, 120}, {2, 901, 10}, {2, 901, 80}, {6, 0, 0}, {6, 1, 80}, {11, 0, 80},
  };
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(ordered[i], ordered[i + 1]) << i;
    EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
  }
  EXPECT_FALSE(ordered[0] < ordered[0]);
}

TEST(GeneratedClipJob, ColoursAndCopiesByKind) {
  ThumbnailProject fixture;
  // A title's colour is its background when that is on, else its fill.
  Clip title = fixture.Generated(ClipKind::Title);
  title.title.fill = {0.1f, 0.2f, 0.3f, 1.0f};
  EXPECT_EQ(MakeGeneratedClipJob(title, fixture.project, nullptr).swatchColor,
            (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}));
  title.title.backgroundEnabled = true;
  title.title.backgroundColor = {0.5f, 0.5f, 0.5f, 0.5f};
  const auto titleJob = MakeGeneratedClipJob(title, fixture.project, nullptr);
  EXPECT_EQ(titleJob.swatchColor, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(titleJob.title, title.title);
  EXPECT_EQ(titleJob.clipId, title.id);

  // A backdrop without gradients gets the fixed backdrop colour.
  const Clip backdrop = fixture.Generated(ClipKind::Backdrop);
  EXPECT_EQ(MakeGeneratedClipJob(backdrop, fixture.project, nullptr).swatchColor,
            (std::array<float, 4>{0.18f, 0.2f, 0.24f, 1.0f}));

  // A graphic whose definition is gone: no source hash, no copy, the blank colour.
  Clip graphic = fixture.Generated(ClipKind::Graphic);
  graphic.graphic.definitionId = 4242;
  graphic.blankColor = {0.0f, 0.0f, 1.0f, 1.0f};
  const auto graphicJob = MakeGeneratedClipJob(graphic, fixture.project, nullptr);
  EXPECT_FALSE(graphicJob.hasGraphicDefinition);
  EXPECT_EQ(graphicJob.swatchColor, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(graphicJob.graphic.definitionId, 4242u);

  // A caption whose style is unknown and that has no sequence keeps the blank colour.
  Clip caption = fixture.Generated(ClipKind::Caption);
  caption.caption.style = 999;
  caption.blankColor = {0.3f, 0.3f, 0.3f, 1.0f};
  EXPECT_EQ(MakeGeneratedClipJob(caption, fixture.project, nullptr).swatchColor,
            (std::array<float, 4>{0.3f, 0.3f, 0.3f, 1.0f}));
  EXPECT_NE(MakeGeneratedClipKey(caption, fixture.project, nullptr),
            MakeGeneratedClipKey(caption, fixture.project, &fixture.Seq()))
      << "with a sequence, the resolved style's look is folded too";
}

TEST(GeneratedClipJob, GraphicThumbnailTimesAndColours) {
  struct Case {
    std::int64_t intro;
    std::int64_t length;
    std::optional<double> packageSeconds;
    std::int64_t shown;
  };
  const Case cases[] = {
      {0, 10 * kSecond, std::nullopt, 10 * kSecond / 4},
      {3 * kSecond, 10 * kSecond, std::nullopt, 2 * kSecond},
      {0, 0, std::nullopt, 0},
      {0, 10 * kSecond, 1.5, 3 * kSecond / 2},
      {0, 1 * kSecond, 1.5, 1 * kSecond},  // never past the graphic's length
      {0, 0, 1.5, 3 * kSecond / 2},
  };
  for (const Case& c : cases) {
    rhv::project::GraphicDefinition definition;
    definition.introDuration = c.intro;
    definition.defaultDuration = c.length;
    EXPECT_EQ(GraphicThumbnailTime(definition, c.packageSeconds), c.shown)
        << c.intro << " " << c.length;
  }

  rhv::project::GraphicDefinition definition;
  EXPECT_EQ(GraphicThumbnailColor(definition, 0), (std::array<float, 4>{0.16f, 0.16f, 0.2f, 1.0f}));
  rhv::project::GraphicNode hidden;
  hidden.visible = false;
  hidden.fill.kind = rhv::project::GraphicPaintKind::Solid;
  hidden.fill.color.red = Curve(0.0);
  rhv::project::GraphicNode solid;
  solid.fill.kind = rhv::project::GraphicPaintKind::Solid;
  solid.fill.color.red = Curve(2.0);  // clamped
  solid.fill.color.green = Curve(0.25);
  solid.fill.color.blue = Curve(0.0);
  definition.nodes = {hidden, solid};
  EXPECT_EQ(GraphicThumbnailColor(definition, 0), (std::array<float, 4>{1.0f, 0.25f, 0.0f, 1.0f}));
}

}  // namespace
}  // namespace rhv::media
