#include "gpu/transitions/transition_plan.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace rhv::gfx {
namespace {

BuiltinTransition Package(std::uint32_t flags) {
  BuiltinTransition package;
  package.id = "sample";
  package.features = flags;
  return package;
}

TEST(TransitionPlanTest, PlansAreRefusedByTheFirstRuleTheyBreak) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    std::uint32_t flags;
    std::function<void(TransitionPlan&)> change;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"default", 0, [](TransitionPlan&) {}, ""},
      {"no passes", 0, [](TransitionPlan& p) { p.passCount = 0; },
       "planned 0 passes, and the limit is 8."},
      {"nine passes", 0, [](TransitionPlan& p) { p.passCount = 9; },
       "planned 9 passes, and the limit is 8."},
      {"seven surfaces", 0,
       [](TransitionPlan& p) {
         for (int i = 0; i < 7; ++i)
           p.surfaces.push_back({i, 8, 8, 0});
       },
       "asked for more surfaces than the limit of 6."},
      {"ids 0 and 2", 0,
       [](TransitionPlan& p) {
         p.surfaces = {{0, 8, 8, 0}, {2, 8, 8, 0}};
       },
       "declared surfaces out of order; ids are dense from zero."},
      {"empty surface", 0,
       [](TransitionPlan& p) {
         p.surfaces = {{0, 8, 0, 0}};
       },
       "declared a surface with no size."},
      {"undeclared depth", 0, [](TransitionPlan& p) { p.depth = true; },
       "asked for depth without declaring it."},
      {"undeclared light rig", 0x1, [](TransitionPlan& p) { p.lightRig = true; },
       "asked for the light rig without declaring it."},
      {"shadow map without depth", 0x4, [](TransitionPlan& p) { p.shadowMapSize = 512; },
       "asked for a shadow map without depth, which leaves it nothing to test against."},
      {"undeclared shadow map", 0x0, [](TransitionPlan& p) { p.shadowMapSize = 512; },
       "asked for a shadow map without declaring it."},
      {"undeclared geometry", 0x1, [](TransitionPlan& p) { p.geometry = 2; },
       "asked for geometry without declaring it."},
      {"five inputs", 0x80,
       [](TransitionPlan& p) {
         p.inputs.assign(5, {0, 0, 0.0});
       },
       "asked for more than four input frames."},
      {"unknown role", 0,
       [](TransitionPlan& p) {
         p.inputs = {{2, 0, 0.0}};
       },
       "asked for an unknown input frame."},
      {"unknown time kind", 0x80,
       [](TransitionPlan& p) {
         p.inputs = {{0, 3, 0.0}};
       },
       "asked for an unknown input frame."},
      {"undeclared other time", 0,
       [](TransitionPlan& p) {
         p.inputs = {{0, 1, 0.0}};
       },
       "asked for a frame at another time without declaring extra input times."},
      {"sample at NaN", 0x80,
       [nan](TransitionPlan& p) {
         p.inputs = {{0, 2, nan}};
       },
       "asked for a sample outside its span."},
      {"sample below", 0x80,
       [](TransitionPlan& p) {
         p.inputs = {{0, 2, -0.01}};
       },
       "asked for a sample outside its span."},
      {"sample above", 0x80,
       [](TransitionPlan& p) {
         p.inputs = {{0, 2, 1.01}};
       },
       "asked for a sample outside its span."},
      {"samples at the ends", 0x80,
       [](TransitionPlan& p) {
         p.inputs = {{0, 2, 0.0}, {1, 2, 1.0}};
       },
       ""},
      {"boundary and sample of one role", 0x80,
       [](TransitionPlan& p) {
         p.inputs = {{0, 1, 0.0}, {0, 2, 0.5}};
       },
       "asked for two frames in one input register."},
      {"now and a sample of one role", 0x80,
       [](TransitionPlan& p) {
         p.inputs = {{0, 0, 0.0}, {0, 2, 0.5}};
       },
       ""},
      {"supersample 3", 0x8, [](TransitionPlan& p) { p.supersampleFactor = 3; },
       "asked for a supersample factor that is neither 1 nor 2."},
      {"supersample without geometry", 0x8, [](TransitionPlan& p) { p.supersampleFactor = 2; },
       "asked to supersample a pass with no geometry, where it buys nothing."},
      {"over the memory budget", 0,
       [](TransitionPlan& p) {
         for (int i = 0; i < 6; ++i)
           p.surfaces.push_back({i, 3840, 2160, 0});
       },
       "asked for 442 MiB, and the budget is 256 MiB."},
  };
  for (const Case& c : cases) {
    TransitionPlan plan;
    c.change(plan);
    std::string error;
    const bool valid = ValidatePlan(Package(c.flags), plan, 3840, 2160, &error);
    EXPECT_EQ(valid, c.error.empty()) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(error, "Package sample " + c.error) << c.name;
    }
  }
}

TEST(TransitionPlanTest, TheEstimateCountsSurfacesDepthShadowAndTheOutput) {
  TransitionPlan plan;
  plan.surfaces = {{0, 10, 10, 0}, {1, 10, 10, 1}, {2, 10, 10, 2}, {3, 10, 0, 0}, {4, 10, 10, 7}};
  EXPECT_EQ(EstimatePlanBytes(plan, 0, 0), 800u + 400u + 100u + 800u);
  plan.depth = true;
  plan.supersampleFactor = 2;
  plan.shadowMapSize = 16;
  EXPECT_EQ(EstimatePlanBytes(plan, 4, 5), 2100u + 4u * 5u * 4u * 4u + 256u * 4u + 4u * 5u * 8u);
  const TransitionPlan big = [] {
    TransitionPlan p;
    for (int i = 0; i < 6; ++i)
      p.surfaces.push_back({i, 3840, 2160, 0});
    return p;
  }();
  EXPECT_EQ(EstimatePlanBytes(big, 3840, 2160), 7ull * 3840 * 2160 * 8);
}

TransitionPass PassTo(std::int32_t target) {
  TransitionPass pass;
  pass.target = target;
  return pass;
}

TEST(TransitionPlanTest, PassesAreCheckedAgainstTheirPlan) {
  TransitionPlan plan;
  plan.surfaces = {{0, 8, 8, 0}, {1, 8, 8, 0}};
  plan.inputs = {{0, 0, 0.0}};
  plan.passCount = 3;
  struct Case {
    std::string name;
    std::function<void(TransitionPass&)> change;
    std::string error;
  };
  const Case cases[] = {
      {"to the output", [](TransitionPass&) {}, ""},
      {"to an undeclared surface", [](TransitionPass& p) { p.target = 2; },
       "drew to a surface it never declared."},
      {"depth without depth", [](TransitionPass& p) { p.depthPass = true; },
       "recorded a depth pass its own plan did not ask for depth for."},
      {"shadow without a map", [](TransitionPass& p) { p.shadowPass = true; },
       "recorded a shadow pass with no shadow map planned."},
      {"five bindings",
       [](TransitionPass& p) {
         p.bindings.assign(5, {0, {}, 0});
       },
       "bound more inputs to one pass than the limit of 4."},
      {"an unplanned frame",
       [](TransitionPass& p) {
         p.bindings = {{1, {1, 0, 0.0}, 0}};
       },
       "sampled a frame its plan did not ask for."},
      {"an undeclared surface",
       [](TransitionPass& p) {
         p.bindings = {{0, {}, 5}};
       },
       "sampled a surface it never declared."},
      {"its own target",
       [](TransitionPass& p) {
         p.target = 1;
         p.bindings = {{0, {}, 1}};
       },
       "sampled the surface it is drawing to."},
      {"foreign geometry", [](TransitionPass& p) { p.geometry = 3; },
       "drew geometry its plan did not build."},
      {"too many constants", [](TransitionPass& p) { p.constantCount = 513; },
       "uploaded more constants than one pass may carry."},
      {"a negative shader", [](TransitionPass& p) { p.shaderIndex = -1; },
       "named a shader by a negative index."},
  };
  for (const Case& c : cases) {
    TransitionPass pass = PassTo(-1);
    c.change(pass);
    std::string error;
    EXPECT_EQ(ValidatePass(Package(0), plan, pass, &error), c.error.empty()) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(error, "Package sample " + c.error) << c.name;
    }
  }
}

TEST(TransitionPlanTest, ARecorderKeepsItsFirstErrorAndChecksTheEnd) {
  const BuiltinTransition package = Package(0);
  TransitionPlan plan;
  plan.passCount = 2;
  plan.surfaces = {{0, 8, 8, 0}};
  {
    TransitionPassRecorder recorder{&package, &plan, {}, {}};
    EXPECT_FALSE(RecordPass(recorder, PassTo(7)));
    EXPECT_FALSE(RecordPass(recorder, PassTo(-1))) << "dropped after an error";
    EXPECT_FALSE(FinishRecording(recorder));
    EXPECT_EQ(recorder.error, "Package sample drew to a surface it never declared.");
  }
  {
    TransitionPassRecorder recorder{&package, &plan, {}, {}};
    EXPECT_TRUE(RecordPass(recorder, PassTo(0)));
    EXPECT_FALSE(FinishRecording(recorder));
    EXPECT_EQ(recorder.error, "Package sample planned 2 passes and recorded 1.");
  }
  {
    TransitionPassRecorder recorder{&package, &plan, {}, {}};
    EXPECT_TRUE(RecordPass(recorder, PassTo(-1)));
    EXPECT_TRUE(RecordPass(recorder, PassTo(0)));
    EXPECT_FALSE(RecordPass(recorder, PassTo(-1)));
    EXPECT_EQ(recorder.error, "Package sample recorded more passes than it planned.");
  }
  {
    TransitionPlan one;
    one.surfaces = {{0, 8, 8, 0}};
    TransitionPassRecorder recorder{&package, &one, {}, {}};
    EXPECT_TRUE(RecordPass(recorder, PassTo(0)));
    EXPECT_FALSE(FinishRecording(recorder));
    EXPECT_EQ(recorder.error,
              "Package sample finished on an intermediate surface rather than on its output.");
  }
}

}  // namespace
}  // namespace rhv::gfx
