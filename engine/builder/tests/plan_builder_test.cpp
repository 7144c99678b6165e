#include "engine/builder/plan_builder.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/effect_families/effect_family_defaults.h"
#include "catalog/effects/make_effect.h"
#include "engine/plans/plan_queries.h"
#include "project/testing/document_fixtures.h"

namespace rhv::engine {
namespace {

using rhv::project::ClipKind;
using rhv::project::testing::Frames;

// The small project's sequence: clip A of frames 0..100 on the video track, and whatever a test
// adds.
struct Fixture : rhv::project::testing::SmallProject {
  ProgramFramePlan Build(std::int64_t frame, PlanBuildOptions options = {}) const {
    return BuildProgramFramePlan(project, Seq(), Frames(frame), options);
  }
  rhv::project::Track& VideoTrack() {
    return *project.MutableSequence(sequenceId)->MutableTrack(videoTrackId);
  }
  std::uint64_t AddTrackAbove() {
    const std::uint64_t id = project.NextId();
    project.MutableSequence(sequenceId)->AddVideoTrack(id, u"V2");
    return id;
  }
  // A transition of the type over the cut at frame `cut`, ten frames long, centred, between the
  // given clip ids (0 for none), put straight into the track.
  void AddTransition(std::uint64_t trackId, std::int32_t type, std::int64_t cut,
                     std::uint64_t outgoing, std::uint64_t incoming, std::string package = {}) {
    rhv::project::Transition transition;
    transition.id = project.NextId();
    transition.type = type;
    transition.cutPoint = Frames(cut);
    transition.duration = Frames(10);
    transition.outgoingClipId = outgoing;
    transition.incomingClipId = incoming;
    transition.package = std::move(package);
    project.MutableSequence(sequenceId)->MutableTrack(trackId)->DetachTransitions().push_back(
        transition);
  }
  rhv::project::MediaItem& Media() {
    return project.MutableMediaAt(0);
  }
};

TEST(PlanBuilderTest, AMediaClipBecomesOneLayerWithItsSourceTime) {
  Fixture f;
  const ProgramFramePlan plan = f.Build(40);
  EXPECT_EQ(plan.sequenceId, f.sequenceId);
  EXPECT_EQ(plan.time, Frames(40));
  EXPECT_EQ(plan.canvasWidth, 1920);
  EXPECT_EQ(plan.outputHeight, 1080);
  ASSERT_EQ(plan.layers.size(), 1u);
  const ProgramLayer& layer = plan.layers[0];
  EXPECT_EQ(layer.clip.id, f.clipId);
  EXPECT_EQ(layer.media.id, f.mediaId);
  EXPECT_EQ(layer.sourceTime, Frames(40));
  EXPECT_EQ(layer.compositeKind, LayerCompositeKind::Media);
  EXPECT_FALSE(layer.slate);
  EXPECT_TRUE(f.Build(150).layers.empty());
  PlanBuildOptions excluded;
  excluded.excludedClipId = f.clipId;
  EXPECT_TRUE(f.Build(40, excluded).layers.empty());
  f.VideoTrack().Detach().enabled = false;
  EXPECT_TRUE(f.Build(40).layers.empty());
}

TEST(PlanBuilderTest, UnusableMediaGetsItsSlate) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> change;
    std::u16string heading;
    std::u16string name16;
  };
  const std::vector<Case> cases = {
      {"offline and without video: offline first",
       [](Fixture& f) {
         f.Media().offline = true;
         f.Media().videoStreams = 0;
       },
       u"MEDIA OFFLINE", u"a.mov"},
      {"no video", [](Fixture& f) { f.Media().videoStreams = 0; }, u"NO VIDEO STREAM", u"a.mov"},
      {"missing",
       [](Fixture& f) { f.VideoTrack().MutableClip(f.clipId)->sourceId = 7777; },
       u"MEDIA MISSING", u"Media 7777"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.change(f);
    const ProgramFramePlan plan = f.Build(10);
    ASSERT_EQ(plan.layers.size(), 1u);
    ASSERT_TRUE(plan.layers[0].slate);
    EXPECT_EQ(plan.layers[0].slate->heading, c.heading);
    EXPECT_EQ(plan.layers[0].slate->name, c.name16);
    EXPECT_EQ(plan.layers[0].slate->clipId, f.clipId);
  }
}

TEST(PlanBuilderTest, NothingShowsPastTheVideoStreamOrForAStillBeyondItsTime) {
  Fixture f;
  f.Media().videoDuration = Frames(30);
  f.Media().frameRate = {25, 1};
  EXPECT_EQ(f.Build(30).layers.size(), 1u);  // within the last frame's length
  EXPECT_TRUE(f.Build(31).layers.empty());
  f.Media().stillImage = true;
  const ProgramFramePlan still = f.Build(80);
  ASSERT_EQ(still.layers.size(), 1u);
  EXPECT_EQ(still.layers[0].sourceTime, 0);
}

TEST(PlanBuilderTest, FadeToBlackOverNothingDrawsTheFillBetweenTheSides) {
  Fixture f;
  const std::uint64_t incoming = f.AddClip(f.videoTrackId, 100, 50);
  f.AddTransition(f.videoTrackId, 1, 100, f.clipId, incoming);
  const ProgramFramePlan plan = f.Build(100);  // halfway
  ASSERT_EQ(plan.layers.size(), 2u);
  EXPECT_EQ(plan.layers[0].clip.id, f.clipId);
  EXPECT_EQ(plan.layers[0].transitionOpacity, 1.0f);
  EXPECT_EQ(plan.layers[1].isFill, 1);
  EXPECT_EQ(plan.layers[1].color, (crl::Color{0, 0, 0, 1}));
  EXPECT_EQ(plan.layers[1].transitionOpacity, 1.0f);
}

TEST(PlanBuilderTest, MissingSidesFillOnlyOverNothing) {
  Fixture f;
  const std::uint64_t above = f.AddTrackAbove();
  f.AddTransition(above, 20, 40, 0, 0);  // a catalogue transition drawn as classic layers
  const ProgramFramePlan covered = f.Build(40);
  ASSERT_EQ(covered.layers.size(), 1u);  // the clip below, and no fills over it
  f.VideoTrack().Detach().enabled = false;
  const ProgramFramePlan bare = f.Build(40);
  ASSERT_EQ(bare.layers.size(), 2u);
  EXPECT_EQ(bare.layers[0].isFill, 1);
  EXPECT_EQ(bare.layers[1].isFill, 1);
  EXPECT_EQ(bare.layers[1].transitionMode, static_cast<LayerTransitionMode>(8));
  EXPECT_FLOAT_EQ(bare.layers[1].transitionProgress, 0.5f);
}

TEST(PlanBuilderTest, SmartTransitionsCarryBothSidesAsPlansOfTheirOwn) {
  Fixture f;
  const std::uint64_t incoming = f.AddClip(f.videoTrackId, 100, 50);
  f.AddTransition(f.videoTrackId, 0, 100, f.clipId, incoming);  // a dissolve
  const ProgramFramePlan plan = f.Build(100);
  ASSERT_EQ(plan.layers.size(), 1u);
  ASSERT_TRUE(plan.layers[0].smartTransition);
  const ProgramSmartTransitionPlan& smart = *plan.layers[0].smartTransition;
  EXPECT_EQ(smart.packageId, "dissolve");
  EXPECT_FLOAT_EQ(smart.progress, 0.5f);
  ASSERT_TRUE(smart.outgoingPlan && smart.incomingPlan);
  EXPECT_EQ(smart.outgoingPlan->layers.at(0).clip.id, f.clipId);
  EXPECT_EQ(smart.incomingPlan->layers.at(0).clip.id, incoming);
  EXPECT_EQ(smart.incomingPlan->isSubPlan, 1);
  EXPECT_EQ(smart.incomingPlan->bitsPerComponent, 16);
  EXPECT_EQ(smart.incomingPlan->outputTransferCode, 4);
}

TEST(PlanBuilderTest, AnUnknownSmartPackageCutsAtTheMiddle) {
  Fixture f;
  const std::uint64_t incoming = f.AddClip(f.videoTrackId, 100, 50);
  f.AddTransition(f.videoTrackId, 57, 100, f.clipId, incoming, "noSuchPackage");
  ASSERT_EQ(f.Build(100).layers.size(), 1u);
  EXPECT_EQ(f.Build(100).layers[0].clip.id, incoming);
  EXPECT_EQ(f.Build(98).layers[0].clip.id, f.clipId);
}

// The small project's sequence nested for a second at the start of an outer one.
struct Nesting : Fixture {
  std::uint64_t outer = rhv::project::testing::AddPlainSequence(project, u"Outer");
  std::uint64_t nestedClip = rhv::project::testing::AppendClip(
      project, outer, rhv::project::testing::VideoTrackOf(project, outer), ClipKind::Nested,
      sequenceId);
  Nesting() { NestedClip().motion.Reset(1920, 1080); }
  rhv::project::Clip& NestedClip() {
    return *project.MutableSequence(outer)->MutableClip(nestedClip);
  }
  ProgramFramePlan BuildOuter(std::int64_t frame, PlanBuildOptions options = {}) const {
    return BuildProgramFramePlan(project, *project.FindSequence(outer), Frames(frame), options);
  }
};

TEST(PlanBuilderTest, ANestedFrameThatNeedsNothingOfItsOwnIsMerged) {
  Nesting f;
  const ProgramFramePlan merged = f.BuildOuter(10);
  ASSERT_EQ(merged.layers.size(), 1u);
  const ProgramLayer& layer = merged.layers[0];
  EXPECT_EQ(layer.clip.id, f.clipId);
  EXPECT_EQ(layer.nestedOwnerClipId, f.nestedClip);
  EXPECT_EQ(layer.inheritedOpacity, 1.0f);
  EXPECT_EQ(layer.nestedCanvasWidth, 1920);
  EXPECT_EQ(layer.nestedMotionIsIdentity, 1);
  EXPECT_EQ(layer.sourceTime, Frames(10));
  EXPECT_FALSE(layer.nestedPlan);

  PlanBuildOptions separate;
  separate.forceNestedSubPlans = true;
  const ProgramFramePlan forced = f.BuildOuter(10, separate);
  ASSERT_EQ(forced.layers.size(), 1u);
  ASSERT_TRUE(forced.layers[0].nestedPlan);
  EXPECT_EQ(forced.layers[0].compositeKind, LayerCompositeKind::NestedPlan);
  EXPECT_EQ(forced.layers[0].nestedPlan->layers.at(0).clip.id, f.clipId);

  // A visible effect on the nested clip keeps the frame a plan of its own.
  ASSERT_TRUE(rhv::project::RegisterEffectFamilyDefaults());
  rhv::project::Effect blur = rhv::project::MakeEffect(rhv::project::EffectType{100}, 1);
  blur.FindParam(u"Amount")->value.constant = blur.FindParam(u"Amount")->maximum;
  f.NestedClip().effects.push_back(blur);
  const ProgramFramePlan blurred = f.BuildOuter(10);
  ASSERT_EQ(blurred.layers.size(), 1u);
  EXPECT_TRUE(blurred.layers[0].nestedPlan);
}

TEST(PlanBuilderTest, CyclesShowASlateAndTimesPastTheNestedEndShowNothing) {
  Nesting f;
  // The inner sequence nests the outer one: the cycle closes inside.
  rhv::project::testing::AppendClip(f.project, f.sequenceId, f.AddTrackAbove(), ClipKind::Nested,
                                    f.outer);
  const ProgramFramePlan plan = f.BuildOuter(10);
  ASSERT_EQ(plan.layers.size(), 2u);
  EXPECT_FALSE(plan.layers[0].slate);
  ASSERT_TRUE(plan.layers[1].slate);
  EXPECT_EQ(plan.layers[1].slate->heading, u"SEQUENCE UNAVAILABLE");

  Nesting late;
  late.NestedClip().sourceIn = Frames(120);
  late.NestedClip().sourceOut = Frames(145);
  EXPECT_TRUE(late.BuildOuter(10).layers.empty());
}

}  // namespace
}  // namespace rhv::engine
