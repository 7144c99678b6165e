#include "engine/plans/plan_queries.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/effect_families/effect_family_defaults.h"
#include "catalog/effects/make_effect.h"
#include "engine/plans/program_frame_plan.h"

namespace rhv::engine {
namespace {

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;

// One full-frame media clip with identity motion, opacity 100 and no effects.
ProgramFramePlan FullFrameClipPlan() {
  ProgramFramePlan plan;
  plan.canvasWidth = plan.outputWidth = kWidth;
  plan.canvasHeight = plan.outputHeight = kHeight;
  ProgramLayer layer;
  layer.clip.id = 7;
  layer.clip.timelineDuration = 1000;
  layer.clip.motion.Reset(kWidth, kHeight);
  layer.media.id = 70;
  plan.layers.push_back(layer);
  return plan;
}

ProgramLayer TitleLayer() {
  ProgramLayer layer;
  layer.clip.id = 9;
  layer.isTitle = 1;
  layer.compositeKind = LayerCompositeKind::Generated;
  return layer;
}

TEST(ProgramFramePlanTest, DefaultsDrawNothingSpecial) {
  const ProgramLayer layer;
  EXPECT_EQ(layer.transitionOpacity, 1.0f);
  EXPECT_EQ(layer.transitionMode, LayerTransitionMode::Plain);
  EXPECT_EQ(layer.transitionProgress, 1.0f);
  EXPECT_EQ(layer.color, (crl::Color{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(layer.compositeKind, LayerCompositeKind::Media);
  EXPECT_EQ(layer.nestedPlacement, (LayerPlacement{0, 0, 0, 0, 1, 1, 0}));
  EXPECT_STREQ(LayerKindName(layer), "video");

  const ProgramFramePlan plan;
  EXPECT_EQ(plan.compositionClass, CompositionClass::General);
  EXPECT_EQ(plan.frameRate, (crl::Rational{24, 1}));
  EXPECT_EQ(plan.bitsPerComponent, 8);
  EXPECT_EQ(plan.outputTransferCode, 2);
  EXPECT_EQ(ClassifyPlan(plan), CompositionClass::General);

  const ProgramSmartTransitionPlan smart;
  EXPECT_EQ(smart.outgoingRequest.side, 0);
  EXPECT_EQ(smart.outgoingRequest.kind, 1);
  EXPECT_EQ(smart.incomingRequest.side, 1);
  EXPECT_EQ(smart.incomingRequest.kind, 1);
  EXPECT_EQ(smart.outgoingOverride.present, 0);
  EXPECT_EQ(smart.incomingOverride.present, 0);
}

TEST(ProgramFramePlanTest, KindNamesFollowTheFirstFlagThatApplies) {
  const std::vector<std::pair<std::function<void(ProgramLayer&)>, std::string>> cases = {
      {[](ProgramLayer& l) { l.isAdjustment = l.isTitle = 1; }, "adjustment"},
      {[](ProgramLayer& l) { l.isTitle = l.isGraphic = 1; }, "title"},
      {[](ProgramLayer& l) { l.isGraphic = l.isBackdrop = 1; }, "graphic"},
      {[](ProgramLayer& l) { l.isBackdrop = l.isParticle = 1; }, "backdrop"},
      {[](ProgramLayer& l) { l.isParticle = l.isVisualization = 1; }, "particle"},
      {[](ProgramLayer& l) { l.isVisualization = l.isColorMatte = 1; }, "visualization"},
      {[](ProgramLayer& l) { l.isColorMatte = l.isFill = 1; }, "blank"},
      {[](ProgramLayer& l) { l.isFill = 1; l.nestedPlan = std::make_shared<ProgramFramePlan>(); },
       "solid"},
      {[](ProgramLayer& l) { l.nestedPlan = std::make_shared<ProgramFramePlan>(); }, "nested"},
      {[](ProgramLayer& l) { l.smartTransition = std::make_shared<ProgramSmartTransitionPlan>(); },
       "video"},
  };
  for (const auto& [change, name] : cases) {
    ProgramLayer layer;
    change(layer);
    EXPECT_EQ(LayerKindName(layer), name);
  }
}

TEST(PlanQueriesTest, ClassifiesEachPlan) {
  ASSERT_TRUE(rhv::project::RegisterEffectFamilyDefaults());  // Zoom Blur is a family's type
  struct Case {
    const char* name;
    std::function<void(ProgramFramePlan&)> change;
    CompositionClass expected;
  };
  auto first = [](ProgramFramePlan& plan) -> ProgramLayer& { return plan.layers.front(); };
  const std::vector<Case> cases = {
      {"full-frame clip", [](ProgramFramePlan&) {}, CompositionClass::AsDecoded},
      {"at 99.9 % opacity",
       [&](ProgramFramePlan& p) { first(p).clip.opacity.opacity.constant = 99.9; },
       CompositionClass::Processed},
      {"scaled", [&](ProgramFramePlan& p) { first(p).clip.motion.scale.constant = 50; },
       CompositionClass::Processed},
      {"cropped", [&](ProgramFramePlan& p) { first(p).clip.crop.left.constant = 10; },
       CompositionClass::Processed},
      {"UV transform", [&](ProgramFramePlan& p) { first(p).clip.motion.uv.enabled = true; },
       CompositionClass::Processed},
      {"title over it", [](ProgramFramePlan& p) { p.layers.push_back(TitleLayer()); },
       CompositionClass::AsDecoded},
      {"only a title",
       [](ProgramFramePlan& p) { p.layers = {TitleLayer()}; }, CompositionClass::General},
      {"adjustment over it",
       [](ProgramFramePlan& p) {
         ProgramLayer adjustment;
         adjustment.isAdjustment = 1;
         p.layers.push_back(adjustment);
       },
       CompositionClass::General},
      {"two clips", [](ProgramFramePlan& p) { p.layers.push_back(p.layers.front()); },
       CompositionClass::General},
      {"masked", [&](ProgramFramePlan& p) { first(p).clip.masks.emplace_back(); },
       CompositionClass::General},
      {"effect limited by a mask",
       [&](ProgramFramePlan& p) {
         rhv::project::Effect effect = rhv::project::MakeEffect(rhv::project::EffectType{100}, 1);
         effect.maskId = 3;
         first(p).clip.effects.push_back(effect);
       },
       CompositionClass::General},
      {"zoom blur at work",
       [&](ProgramFramePlan& p) {
         rhv::project::Effect effect = rhv::project::MakeEffect(rhv::project::EffectType{100}, 1);
         effect.FindParam(u"Amount")->value.constant = effect.FindParam(u"Amount")->maximum;
         first(p).clip.effects.push_back(effect);
       },
       CompositionClass::General},
      {"the same effect switched off",
       [&](ProgramFramePlan& p) {
         rhv::project::Effect effect = rhv::project::MakeEffect(rhv::project::EffectType{100}, 1);
         effect.FindParam(u"Amount")->value.constant = effect.FindParam(u"Amount")->maximum;
         effect.enabled = false;
         first(p).clip.effects.push_back(effect);
       },
       CompositionClass::AsDecoded},
      {"in a dissolve", [&](ProgramFramePlan& p) { first(p).transitionOpacity = 0.5f; },
       CompositionClass::General},
      {"in a wipe",
       [&](ProgramFramePlan& p) { first(p).transitionMode = LayerTransitionMode::WipeLeft; },
       CompositionClass::General},
      {"with a slate", [&](ProgramFramePlan& p) { first(p).slate = MediaSlate{}; },
       CompositionClass::General},
      {"rotated output", [](ProgramFramePlan& p) { p.outputRotationDegrees = 90; },
       CompositionClass::General},
      {"turned full circle", [](ProgramFramePlan& p) { p.outputRotationDegrees = -360; },
       CompositionClass::AsDecoded},
      {"tone mapped", [](ProgramFramePlan& p) { p.toneMappingEnabled = 1; },
       CompositionClass::General},
      {"SDR conformed", [](ProgramFramePlan& p) { p.sdrConformEnabled = 1; },
       CompositionClass::General},
      {"with a look", [](ProgramFramePlan& p) { p.outputLook = rhv::project::Effect{}; },
       CompositionClass::General},
      {"with a LUT",
       [](ProgramFramePlan& p) { p.outputLut = std::make_shared<crl::color::CubeLut>(); },
       CompositionClass::General},
      {"frame blended", [](ProgramFramePlan& p) { p.frameBlending = 1; },
       CompositionClass::General},
      {"effect on trial", [](ProgramFramePlan& p) { p.effectPreview = rhv::project::Effect{}; },
       CompositionClass::General},
      {"no layers", [](ProgramFramePlan& p) { p.layers.clear(); }, CompositionClass::General},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFramePlan plan = FullFrameClipPlan();
    c.change(plan);
    EXPECT_EQ(ClassifyPlan(plan), c.expected);
  }
}

TEST(PlanQueriesTest, GeneratedLayersAndSimplePlans) {
  ProgramFramePlan plan = FullFrameClipPlan();
  plan.layers.push_back(TitleLayer());
  EXPECT_TRUE(GeneratedLayersOnTop(plan));
  EXPECT_TRUE(IsSimplePlan(plan));
  plan.layers.push_back(plan.layers.front());
  EXPECT_FALSE(GeneratedLayersOnTop(plan));
  EXPECT_FALSE(IsSimplePlan(plan));
  plan.layers = {TitleLayer()};
  EXPECT_TRUE(IsSimplePlan(plan));
  plan.layers.clear();
  EXPECT_FALSE(IsSimplePlan(plan));
  EXPECT_TRUE(GeneratedLayersOnTop(plan));
}

// A nested plan shared with another plan must stay as the other plan knows it.
TEST(PlanQueriesTest, RewritesOfNestedPlansLeaveSharedCopiesAlone) {
  auto nested = std::make_shared<ProgramFramePlan>(FullFrameClipPlan());
  nested->layers.push_back(TitleLayer());
  ProgramFramePlan outer = FullFrameClipPlan();
  outer.layers.push_back(TitleLayer());
  ProgramLayer nestedLayer;
  nestedLayer.clip.id = 11;
  nestedLayer.nestedPlan = nested;
  outer.layers.push_back(nestedLayer);
  const ProgramFramePlan other = outer;  // shares the nested plan

  EXPECT_EQ(RemoveGeneratedLayers(outer), CompositionClass::General);
  ASSERT_EQ(outer.layers.size(), 2u);
  EXPECT_EQ(outer.layers[1].nestedPlan->layers.size(), 1u);
  EXPECT_EQ(nested->layers.size(), 2u);
  EXPECT_EQ(other.layers[2].nestedPlan, nested);

  ProgramFramePlan blended = other;
  SetPlanFrameBlending(blended, true);
  SetPlanCompositorSwitch(blended, 3);
  const ProgramFramePlan& inner = *blended.layers[2].nestedPlan;
  EXPECT_EQ(inner.frameBlending, 1);
  EXPECT_EQ(inner.compositorSwitch, 3);
  EXPECT_EQ(inner.compositionClass, CompositionClass::General);
  EXPECT_EQ(blended.compositionClass, CompositionClass::General);
  EXPECT_EQ(nested->frameBlending, 0);
  EXPECT_EQ(nested->compositorSwitch, 0);
}

TEST(PlanQueriesTest, CollectsEachDecodedClipOnceThroughNestedAndSmartPlans) {
  auto side = std::make_shared<ProgramFramePlan>(FullFrameClipPlan());
  side->layers.front().clip.id = 21;
  auto smart = std::make_shared<ProgramSmartTransitionPlan>();
  smart->outgoingPlan = side;
  smart->incomingPlan = std::make_shared<ProgramFramePlan>(FullFrameClipPlan());
  ProgramFramePlan plan = FullFrameClipPlan();
  ProgramLayer smartLayer;
  smartLayer.clip.id = 30;
  smartLayer.smartTransition = smart;
  plan.layers.push_back(smartLayer);
  plan.layers.push_back(TitleLayer());
  ProgramLayer fill;
  fill.clip.id = 31;
  fill.isFill = 1;
  plan.layers.push_back(fill);
  std::vector<std::uint64_t> ids{5};
  CollectMediaClipIds(plan, ids);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{5, 7, 21}));
}

TEST(PlanQueriesTest, DirectDrawingNeedsTheSourceToFitUnmoved) {
  struct Case {
    const char* name;
    std::function<void(ProgramLayer&)> change;
    bool direct;
  };
  const std::vector<Case> cases = {
      {"same size", [](ProgramLayer&) {}, true},
      {"larger source, unscaled", [](ProgramLayer& l) { l.media.width = 3840; }, false},
      {"larger source fitted",
       [](ProgramLayer& l) {
         l.media.width = 3840;
         l.clip.motion.scaleMode = rhv::project::ScaleMode::AspectFit;
       },
       true},
      {"filling with another aspect",
       [](ProgramLayer& l) {
         l.media.width = 1080;
         l.clip.motion.scaleMode = rhv::project::ScaleMode::AspectFill;
       },
       false},
      {"turned a quarter", [](ProgramLayer& l) { l.media.rotationDegrees = 90; }, false},
      {"turned a quarter and told not to",
       [](ProgramLayer& l) {
         l.media.rotationDegrees = 90;
         l.media.interpretation.rotation = rhv::project::InterpretRotation::None;
       },
       true},
      {"moved", [](ProgramLayer& l) { l.clip.motion.positionX.constant += 1; }, false},
      {"with a Border", [](ProgramLayer& l) {
         l.clip.effects.emplace_back().type = rhv::project::EffectType{41};
       },
       false},
      {"a fill", [](ProgramLayer& l) { l.isFill = 1; }, false},
      {"a still title", [](ProgramLayer& l) { l.isTitle = 1; }, true},
      {"an animated title",
       [](ProgramLayer& l) {
         l.isTitle = 1;
         l.clip.title.animation.enabled = true;
       },
       false},
      {"taken from a nested sequence of another size",
       [](ProgramLayer& l) {
         l.nestedOwnerClipId = 4;
         l.nestedCanvasWidth = 1280;
         l.nestedCanvasHeight = 720;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramLayer layer = FullFrameClipPlan().layers.front();
    layer.media.width = kWidth;
    layer.media.height = kHeight;
    c.change(layer);
    EXPECT_EQ(CanDrawLayerDirectly(layer, kWidth, kHeight), c.direct);
  }
}

TEST(PlanQueriesTest, APreviewFrameTakesTheLiveGeneratedLayersOverIt) {
  ProgramFramePlan preview;
  ProgramLayer& cached = preview.layers.emplace_back();
  cached.clip.id = 99;
  cached.compositeKind = LayerCompositeKind::Generated;
  ProgramFramePlan live = FullFrameClipPlan();
  live.layers.push_back(TitleLayer());
  OverlayGeneratedLayers(preview, live);
  ASSERT_EQ(preview.layers.size(), 2u);
  EXPECT_EQ(preview.layers[0].clip.id, 99u);
  EXPECT_EQ(preview.layers[0].compositeKind, LayerCompositeKind::Media);
  EXPECT_EQ(preview.layers[0].clip.motion.scaleMode, rhv::project::ScaleMode::Stretch);
  EXPECT_EQ(preview.layers[1].isTitle, 1);
  EXPECT_EQ(preview.canvasWidth, kWidth);

  ProgramFramePlan empty;
  OverlayGeneratedLayers(empty, live);
  EXPECT_EQ(empty.layers.size(), live.layers.size());
}

TEST(PlanQueriesTest, DecodeSourcesNameEachFileOnce) {
  ProgramFramePlan plan = FullFrameClipPlan();
  plan.layers[0].media.path = u"/media/a.mov";
  plan.layers[0].media.optimizedPath = u"/cache/a.mov";
  plan.layers[0].media.optimizedState = rhv::project::OptimizedMediaState::Ready;
  plan.layers[0].sourceTime = 500;
  plan.layers.push_back(plan.layers[0]);  // the same clip again
  ProgramLayer pathless = plan.layers[0];
  pathless.clip.id = 8;
  pathless.media.path.clear();
  pathless.media.optimizedState = rhv::project::OptimizedMediaState::Queued;
  plan.layers.push_back(pathless);
  std::vector<DecodeSource> sources;
  CollectDecodeSources(plan, 40, {7}, sources);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].clipId, 7u);
  EXPECT_EQ(sources[0].sourceTime, 500);
  EXPECT_EQ(sources[0].planTime, 40);
  EXPECT_EQ(sources[0].clipTime, 40);
  EXPECT_EQ(sources[0].width, kWidth);
  EXPECT_EQ(sources[0].planClipIds, (std::vector<std::uint64_t>{7}));
}

}  // namespace
}  // namespace rhv::engine
