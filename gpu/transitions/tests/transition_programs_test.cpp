#include "gpu/transitions/transition_programs.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/transitions/legacy_transition_packages.h"
#include "catalog/transitions/transition_catalog.h"

namespace rhv::gfx {
namespace {

const BuiltinTransition& Package(std::string_view id) {
  return *rhv::project::FindTransitionPackage(id);
}

std::vector<float> Defaults(const BuiltinTransition& package) {
  std::vector<float> values;
  for (const auto& param : package.params)
    values.push_back(static_cast<float>(param.defaultValue));
  return values;
}

void Set(std::vector<float>& values, const BuiltinTransition& package, std::u16string_view name,
         float value) {
  for (std::size_t i = 0; i < package.params.size(); ++i) {
    if (package.params[i].name == name) values[i] = value;
  }
}

TransitionProgramContext Context(const BuiltinTransition& package, const std::vector<float>& values,
                                 double progress) {
  TransitionProgramContext context;
  context.package = &package;
  context.parameterValues = values;
  context.progress = progress;
  context.width = 1920;
  context.height = 1080;
  context.hasOutgoing = true;
  context.hasIncoming = true;
  return context;
}

TransitionPlan PlanOf(const TransitionProgramContext& context) {
  TransitionPlan plan;
  FindTransitionProgram(context.package->id)->Plan(context, plan);
  return plan;
}

TransitionConstants RecordOf(TransitionProgramContext context) {
  const TransitionPlan plan = PlanOf(context);
  context.plan = &plan;
  TransitionPassRecorder recorder{context.package, &plan, {}, {}};
  EXPECT_TRUE(FindTransitionProgram(context.package->id)->Record(context, recorder))
      << recorder.error;
  EXPECT_TRUE(FinishRecording(recorder)) << recorder.error;
  TransitionConstants block{};
  if (!recorder.passes.empty())
    std::memcpy(&block, recorder.passes[0].constants.data(), sizeof block);
  return block;
}

TEST(TransitionProgramsTest, TheRegistryFollowsTheCatalogueAndFindsTheRendererPackages) {
  const auto& registry = TransitionProgramRegistry();
  const auto& catalogue = rhv::project::BuiltinTransitions();
  ASSERT_EQ(registry.size(), catalogue.size());
  for (std::size_t i = 0; i < registry.size(); ++i)
    EXPECT_EQ(registry[i]->Id(), catalogue[i].id);
  EXPECT_NE(FindTransitionProgram("builtinKinetic"), nullptr);
  EXPECT_NE(FindTransitionProgram("builtinSpatial"), nullptr);
  EXPECT_EQ(FindTransitionProgram("dissolve"), registry[0]);
  EXPECT_EQ(FindTransitionProgram(""), nullptr);
  EXPECT_EQ(FindTransitionProgram("noSuchPackage"), nullptr);
  EXPECT_EQ(FindTransitionProgram("Dissolve"), nullptr) << "ids compare as bytes";
}

TEST(TransitionProgramsTest, ParametersComeFromValuesThenTheTransitionThenZero) {
  const BuiltinTransition& dissolve = Package("dissolve");
  std::vector<float> values = Defaults(dissolve);
  Set(values, dissolve, u"Hold", 60.0f);
  TransitionProgramContext context = Context(dissolve, values, 0.5);
  EXPECT_EQ(TransitionParameter(context, u"Hold"), 60.0);
  EXPECT_EQ(TransitionParameter(context, u"hold"), 0.0) << "names are case-sensitive";

  rhv::project::Transition transition =
      rhv::project::MakeTransition(rhv::project::kSmartTransition, 1);
  transition.package = "dissolve";
  rhv::project::RefreshTransitionParams(transition);
  std::vector<float> shorter(2, 9.0f);
  context.parameterValues = shorter;
  context.transition = &transition;
  EXPECT_EQ(TransitionParameter(context, u"Hold"), 30.0)
      << "the package's default through the transition";
  context.transition = nullptr;
  EXPECT_EQ(TransitionParameter(context, u"Intensity"), 0.0);
  EXPECT_EQ(MakeTransitionHeader(context).intensity, 0.0f);
}

TEST(TransitionProgramsTest, TheHeaderCarriesProgressAspectSeedAndPictures) {
  const BuiltinTransition& dissolve = Package("dissolve");
  const std::vector<float> values = Defaults(dissolve);
  TransitionProgramContext context = Context(dissolve, values, 1.25);
  context.seed = 0x12FFFFFFull;
  context.hasIncoming = false;
  const TransitionConstants header = MakeTransitionHeader(context);
  EXPECT_EQ(header.progress, 1.25f) << "not clamped";
  EXPECT_EQ(header.intensity, 1.0f);
  EXPECT_EQ(header.aspect, 1920.0f / 1080.0f);
  EXPECT_EQ(header.seed, 1.0f);
  EXPECT_EQ(header.hasOutgoing, 1.0f);
  EXPECT_EQ(header.hasIncoming, 0.0f);
  EXPECT_EQ(header.outputWidth, 1920.0f);
  context.height = 0;
  EXPECT_EQ(MakeTransitionHeader(context).aspect, 1.0f);
}

TEST(TransitionProgramsTest, PlansAskForThePicturesAtTheirTimes) {
  struct Case {
    std::string id;
    double progress;
    float steps;
    std::vector<TransitionInputRef> extra;
  };
  const Case cases[] = {
      {"catchCut", 0.05, 0, {{0, 2, 0.0}}},
      {"catchCut", 1.0, 0, {{0, 2, 1.0 - 0.08}}},
      {"rewindBridge", 0.3, 0, {{0, 2, 1.0 - 2.0 * 0.3}, {1, 1, 0.0}}},
      {"rewindBridge", 0.6, 0, {{0, 2, 0.0}, {1, 1, 0.0}}},
      {"timeSkip", 0.99, 4, {{0, 2, 0.75}, {1, 2, 0.75}}},
      {"timeSkip", 0.99, 20, {{0, 2, 11.0 / 12.0}, {1, 2, 11.0 / 12.0}}},
      {"colorBridge", 0.5, 0, {{0, 1, 0.0}, {1, 1, 0.0}}},
      {"freezeBeat", 0.5, 0, {{0, 2, 0.0}}},
      {"dissolve", 0.5, 0, {}},
  };
  for (const Case& c : cases) {
    const BuiltinTransition& package = Package(c.id);
    std::vector<float> values = Defaults(package);
    if (c.steps != 0) Set(values, package, u"Steps", c.steps);
    const TransitionPlan plan = PlanOf(Context(package, values, c.progress));
    std::vector<TransitionInputRef> expected = {{0, 0, 0.0}, {1, 0, 0.0}};
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(plan.inputs, expected) << c.id << " at " << c.progress;
    EXPECT_EQ(plan.passCount, 1);
  }
}

TEST(TransitionProgramsTest, PicturesThatAreMissingAreNotAskedFor) {
  const BuiltinTransition& package = Package("rewindBridge");
  const std::vector<float> values = Defaults(package);
  TransitionProgramContext context = Context(package, values, 0.2);
  context.hasOutgoing = false;
  EXPECT_EQ(PlanOf(context).inputs, (std::vector<TransitionInputRef>{{1, 0, 0.0}, {1, 1, 0.0}}));
}

TEST(TransitionProgramsTest, SlotsAreScaledAsTheTableSays) {
  const BuiltinTransition& wipe = Package("wipe");
  std::vector<float> values = Defaults(wipe);
  Set(values, wipe, u"Shape", 2.0f);
  Set(values, wipe, u"Angle", 90.0f);
  Set(values, wipe, u"Softness", 40.0f);
  Set(values, wipe, u"Border Color", 1.0f);
  TransitionConstants block = RecordOf(Context(wipe, values, 0.5));
  EXPECT_EQ(block.params0[0], 2.0f);
  EXPECT_FLOAT_EQ(block.params0[1], static_cast<float>(3.14159265358979323846 / 2.0));
  EXPECT_FLOAT_EQ(block.params0[2], 0.04f);
  EXPECT_EQ(block.params1[0], 0.0f) << "a black border";
  Set(values, wipe, u"Border Color", 0.0f);
  EXPECT_EQ(RecordOf(Context(wipe, values, 0.5)).params1[0], 1.0f);

  const BuiltinTransition& channel = Package("channelChange");
  EXPECT_FLOAT_EQ(RecordOf(Context(channel, Defaults(channel), 0.5)).params0[3], 0.45f)
      << "the package's cut point";

  const BuiltinTransition& glass = Package("raySweep");
  std::vector<float> glassValues = Defaults(glass);
  Set(glassValues, glass, u"Ray Length", 150.0f);
  const TransitionConstants editorial = RecordOf(Context(glass, glassValues, 0.5));
  EXPECT_EQ(editorial.params0[0], 60.0f) << "Softness, raw";
  EXPECT_EQ(editorial.params0[3], 3.0f) << "the variant";
  EXPECT_EQ(editorial.params1[0], 0.0f) << "no Embers in this package";
  EXPECT_EQ(editorial.params1[2], 150.0f);
}

TEST(TransitionProgramsTest, KineticConstantsFollowTheirFormulas) {
  const BuiltinTransition& push = Package("springPush");
  std::vector<float> values = Defaults(push);
  Set(values, push, u"Elasticity", 50.0f);
  Set(values, push, u"Softness", 40.0f);
  Set(values, push, u"Amount", 250.0f);
  Set(values, push, u"Direction", 180.0f);
  TransitionProgramContext context = Context(push, values, 0.25);
  const TransitionConstants both = RecordOf(context);
  const double g = 0.25;
  const double e = 0.5;
  const double o =
      std::clamp((g - 0.5 + (0.25 * 0.4 + 0.18)) / (2 * (0.25 * 0.4 + 0.18)), 0.0, 1.0);
  EXPECT_FLOAT_EQ(both.params0[0], static_cast<float>(3.14159265358979323846));
  EXPECT_EQ(both.params0[1], 2.0f) << "amount clamped to 2";
  EXPECT_FLOAT_EQ(both.params1[0], static_cast<float>((3 - 2 * g) * g * g));
  EXPECT_FLOAT_EQ(both.params1[1],
                  static_cast<float>(((1 + 1.7 * e) * (1 - g) - 1.7 * e) * (1 - g) * (1 - g)));
  EXPECT_FLOAT_EQ(both.params1[2], static_cast<float>((3 - 2 * o) * o * o));
  EXPECT_FLOAT_EQ(both.params1[3], static_cast<float>(16 * g * g * (1 - g) * (1 - g)));
  context.hasOutgoing = false;
  EXPECT_FLOAT_EQ(RecordOf(context).params1[2], static_cast<float>((3 - 2 * g) * g * g))
      << "only incoming: smooth";

  const BuiltinTransition& kinetic = Package("builtinKinetic");
  std::vector<float> kineticValues = Defaults(kinetic);
  Set(kineticValues, kinetic, u"Easing", 2.6f);
  const TransitionConstants eased = RecordOf(Context(kinetic, kineticValues, 0.5));
  EXPECT_FLOAT_EQ(eased.params1[0], 0.125f) << "easing 3 (ease in) at 0.5";
}

}  // namespace
}  // namespace rhv::gfx
