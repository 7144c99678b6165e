#include "catalog/transitions/transition_packages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/time/rational.h"

namespace rhv::project {
namespace {

constexpr std::string_view kIdsInOrder[] = {
    "dissolve",       "wipe",           "chromaBloom",   "melt",          "kaleidoscopeFold",
    "heatPass",       "colorBridge",    "lumaDissolve",  "channelChange", "crtCollapse",
    "uhfDialSpin",    "verticalRoll",   "signalDropout", "degaussSwap",   "slideCarousel",
    "lensRevolver",   "gateFlare",      "imageCircle",   "filterSlide",   "anamorphicPull",
    "catchCut",       "dualCanvas",     "exposureSlam",  "panelSpread",   "freezeBeat",
    "corridorFold",   "thresholdShift", "bureauStamp",   "stutterCut",    "rewindBridge",
    "facetFracture",  "lightBurn",      "doublePlate",   "spiralGate",    "strandDraw",
    "chapterSmash",   "safeCircle",     "fogFront",      "horrorFlash",   "timefall",
    "snapshotHold",   "concreteIris",   "timeSkip",      "springPush",    "glideSweep",
    "scaleRelay",     "scaleRetreat",   "elasticArc",    "tiltDissolve",  "stretchFlow",
    "squeezeRelease", "rippleDrift",    "lensDrift",     "cornerLift",    "ribbonFlow",
    "focusPull",      "veilSweep",      "contourFlow",   "frameBloom",    "prismSweep",
    "sliceCascade",   "glassSlide",     "glassDissolve", "silverBurn",    "raySweep",
    "dvSplice",       "tapeHandoff",    "phosphorVeil",  "archiveGate",   "projectorAdvance",
    "paperBurn",      "filmBurn",       "plasticBurn",
};

const std::set<std::string_view> kWithExtraTimes = {"colorBridge",  "catchCut",    "freezeBeat",
                                                    "rewindBridge", "horrorFlash", "snapshotHold",
                                                    "timeSkip"};


TEST(TransitionPackagesTest, CatalogueIsWellFormed) {
  const auto& packages = BuiltinTransitions();
  ASSERT_EQ(packages.size(), static_cast<std::size_t>(kBuiltinTransitionCount));
  ASSERT_EQ(std::size(kIdsInOrder), packages.size());
  std::set<std::string> ids;
  std::set<std::u16string> names;
  for (std::size_t i = 0; i < packages.size(); ++i) {
    const TransitionPackage& package = packages[i];
    EXPECT_EQ(package.id, kIdsInOrder[i]);
    EXPECT_TRUE(ids.insert(package.id).second) << package.id;
    EXPECT_TRUE(names.insert(package.name).second) << package.id;
    EXPECT_EQ(package.version, 1) << package.id;
    EXPECT_FALSE(package.category.empty()) << package.id;
    EXPECT_FALSE(package.description.empty()) << package.id;
    EXPECT_EQ(package.features, kWithExtraTimes.count(package.id) != 0 ? 128u : 0u) << package.id;
    if (i < 8) {
      EXPECT_EQ(package.preferredDuration, 0) << package.id;
    } else {
      EXPECT_GT(package.preferredDuration, 0) << package.id;
    }
    EXPECT_EQ(FindBuiltinTransition(package.id), &package);
    EXPECT_EQ(FindBuiltinTransitionByName(package.name), &package);

    ASSERT_FALSE(package.params.empty()) << package.id;
    const EffectParam& intensity = package.params.front();
    EXPECT_EQ(intensity.name, u"Intensity");
    EXPECT_EQ(intensity.defaultValue, 100.0);
    EXPECT_EQ(intensity.minimum, 0.0);
    EXPECT_EQ(intensity.maximum, 200.0);
    EXPECT_EQ(intensity.step, 0.4);
    EXPECT_TRUE(intensity.percent);
    std::set<std::u16string> paramNames;
    for (const EffectParam& param : package.params) {
      EXPECT_TRUE(paramNames.insert(param.name).second) << package.id;
      EXPECT_LE(param.minimum, param.defaultValue) << package.id;
      EXPECT_LE(param.defaultValue, param.maximum) << package.id;
      EXPECT_TRUE(param.value.keys.empty()) << package.id;
      EXPECT_EQ(param.value.constant, param.defaultValue) << package.id;
      EXPECT_FALSE(param.percent && param.degrees) << package.id;
      if (param.kind == EffectParamKind::Choice) {
        EXPECT_EQ(param.step, 0.05) << package.id;
        EXPECT_EQ(param.defaultValue, 0.0) << package.id;
        ASSERT_FALSE(param.options.empty()) << package.id;
        EXPECT_EQ(param.maximum, static_cast<double>(param.options.size() - 1)) << package.id;
      } else {
        EXPECT_EQ(param.kind, EffectParamKind::Number) << package.id;
        EXPECT_TRUE(param.options.empty()) << package.id;
      }
    }
  }
  EXPECT_EQ(&BuiltinTransitions(), &packages);
}

TEST(TransitionPackagesTest, Lookups) {
  const auto& packages = BuiltinTransitions();
  EXPECT_EQ(FindBuiltinTransition(""), nullptr);
  EXPECT_EQ(FindBuiltinTransition("Dissolve"), nullptr);
  EXPECT_EQ(FindBuiltinTransition("builtinKinetic"), nullptr);
  EXPECT_EQ(FindBuiltinTransition("builtinSpatial"), nullptr);
  EXPECT_EQ(FindBuiltinTransition("dissolve "), nullptr);
  EXPECT_EQ(FindBuiltinTransition("sliceCascade"), &packages[60]);
  EXPECT_EQ(FindBuiltinTransition("plasticBurn"), &packages[72]);
  EXPECT_EQ(FindBuiltinTransitionByName(u"Kinetic"), nullptr);
  EXPECT_TRUE(TransitionPackageParams("").empty());
  EXPECT_TRUE(TransitionPackageParams("nope").empty());
  EXPECT_EQ(BuiltinTransitionParams("melt").size(), 4u);
}

TEST(TransitionPackagesTest, WipeParameters) {
  const std::vector<EffectParam> params = TransitionPackageParams("wipe");
  ASSERT_EQ(params.size(), 6u);
  const std::u16string_view names[] = {u"Intensity", u"Shape",  u"Angle",
                                       u"Softness",  u"Border", u"Border Color"};
  for (std::size_t i = 0; i < params.size(); ++i) {
    EXPECT_EQ(params[i].name, names[i]);
    EXPECT_EQ(params[i].value.constant, params[i].defaultValue);
    EXPECT_TRUE(params[i].value.keys.empty());
  }
  EXPECT_EQ(params[1].options,
            (std::vector<std::u16string>{u"Linear", u"Barn Door", u"Iris", u"Clock"}));
  EXPECT_EQ(params[2].step, 0.5);
  EXPECT_TRUE(params[2].degrees);
  EXPECT_EQ(params[3].defaultValue, 4.0);
}

TEST(TransitionPackagesTest, DisplayNames) {
  EXPECT_EQ(TransitionTypeDisplayName(57, ""), u"Smart Transition");
  EXPECT_EQ(TransitionTypeDisplayName(57, "unknown"), u"Smart Transition");
  EXPECT_EQ(TransitionTypeDisplayName(57, "colorBridge"), u"Sampled Color Fade");
  EXPECT_EQ(TransitionTypeDisplayName(0, "colorBridge"), u"Dissolve");
  EXPECT_EQ(TransitionTypeDisplayName(99, ""), u"Transition");
}

TEST(TransitionPackagesTest, ParameterBuilders) {
  const EffectParam none = MakeTransitionChoiceParam(u"Empty", {}, 0);
  EXPECT_EQ(none.kind, EffectParamKind::Choice);
  EXPECT_EQ(none.maximum, 0.0);
  const EffectParam curve =
      MakeTransitionChoiceParam(u"Curve", {u"Linear", u"Film", u"Optical"}, 1);
  EXPECT_EQ(curve.maximum, 2.0);
  EXPECT_EQ(curve.step, 0.05);
  EXPECT_EQ(curve.defaultValue, 1.0);
  EXPECT_EQ(curve.value.constant, 1.0);
  EXPECT_FALSE(curve.percent);
  EXPECT_FALSE(curve.degrees);
  const EffectParam intensity = MakeIntensityParam(60);
  EXPECT_EQ(intensity.kind, EffectParamKind::Number);
  EXPECT_EQ(intensity.defaultValue, 60.0);
  EXPECT_EQ(intensity.value.constant, 60.0);
  EXPECT_FALSE(intensity.degrees);
}

struct PackageParamCase {
  std::string_view package;
  std::size_t index;
  std::u16string_view name;
  double defaultValue;
  double minimum;
  double maximum;
  double step;
  bool percent;
  bool degrees;
};

TEST(TransitionPackagesTest, ParameterValues) {
  const PackageParamCase cases[] = {
      {"dissolve", 4, u"Hold", 30, 0, 100, 0.4, true, false},
      {"kaleidoscopeFold", 1, u"Segments", 8, 2, 24, 0.05, false, false},
      {"kaleidoscopeFold", 2, u"Twist", 45, -360, 360, 0.6, false, true},
      {"channelChange", 4, u"Static Size", 3, 1, 12, 0.05, false, false},
      {"uhfDialSpin", 1, u"Stations", 5, 1, 12, 0.06, false, false},
      {"gateFlare", 3, u"Entry", 155, 0, 360, 0.5, false, true},
      {"catchCut", 1, u"Tighten", 12, 0, 40, 0.4, false, false},
      {"timeSkip", 1, u"Steps", 6, 3, 12, 0.4, false, false},
      {"elasticArc", 1, u"Direction", 315, 0, 360, 0.5, false, true},
      {"elasticArc", 2, u"Amount", 100, 0, 200, 0.4, true, false},
      {"squeezeRelease", 3, u"Elasticity", 70, 0, 100, 0.4, true, false},
      {"sliceCascade", 4, u"Softness", 45, 0, 100, 0.4, true, false},
      {"glassDissolve", 6, u"Refraction", 100, 0, 200, 0.4, true, false},
      {"silverBurn", 5, u"Burn Width", 100, 10, 250, 0.4, true, false},
      {"raySweep", 6, u"Ray Angle", 0, -180, 180, 0.5, false, true},
      {"dvSplice", 2, u"Texture", 30, 0, 100, 0.4, true, false},
      {"projectorAdvance", 4, u"Film Advance", 100, 0, 250, 0.4, true, false},
      {"paperBurn", 7, u"Charring", 100, 0, 200, 0.4, true, false},
      {"filmBurn", 7, u"Desaturation", 100, 0, 100, 0.4, true, false},
      {"plasticBurn", 5, u"Direction", 0, 0, 360, 0.5, false, true},
      {"plasticBurn", 7, u"Refraction", 100, 0, 200, 0.4, true, false},
  };
  for (const PackageParamCase& c : cases) {
    const TransitionPackage* package = FindBuiltinTransition(c.package);
    ASSERT_NE(package, nullptr) << c.package;
    ASSERT_LT(c.index, package->params.size()) << c.package;
    const EffectParam& param = package->params[c.index];
    EXPECT_EQ(param.name, c.name) << c.package;
    EXPECT_EQ(param.defaultValue, c.defaultValue) << c.package;
    EXPECT_EQ(param.minimum, c.minimum) << c.package;
    EXPECT_EQ(param.maximum, c.maximum) << c.package;
    EXPECT_EQ(param.step, c.step) << c.package;
    EXPECT_EQ(param.percent, c.percent) << c.package;
    EXPECT_EQ(param.degrees, c.degrees) << c.package;
  }
  EXPECT_EQ(FindBuiltinTransition("plasticBurn")->params.size(), 8u);
  EXPECT_EQ(FindBuiltinTransition("archiveGate")->params.size(), 7u);
  EXPECT_EQ(FindBuiltinTransition("dualCanvas")->params.size(), 2u);
}

struct DurationCase {
  std::string_view package;
  std::int64_t ticks;
};

TEST(TransitionPackagesTest, PreferredDurationsAreExact) {
  const DurationCase cases[] = {
      {"channelChange", crl::kTicksPerSecond * 3 / 4},  {"dvSplice", crl::kTicksPerSecond * 65 / 100},
      {"glideSweep", crl::kTicksPerSecond * 85 / 100},  {"uhfDialSpin", crl::kTicksPerSecond},
      {"horrorFlash", crl::kTicksPerSecond * 2 / 5},    {"plasticBurn", crl::kTicksPerSecond * 7 / 5},
      {"contourFlow", crl::kTicksPerSecond * 95 / 100}, {"dissolve", 0},
  };
  for (const DurationCase& c : cases)
    EXPECT_EQ(FindBuiltinTransition(c.package)->preferredDuration, c.ticks) << c.package;
}

TEST(TransitionPackagesTest, CutPointsLieInTheMiddleExceptForTheEarlyCuts) {
  const std::pair<std::string_view, double> cases[] = {
      {"channelChange", 0.45}, {"catchCut", 0.4}, {"dissolve", 0.5}, {"timeSkip", 0.5}};
  for (const auto& [package, cutPoint] : cases)
    EXPECT_EQ(FindBuiltinTransition(package)->defaultCutPoint, cutPoint) << package;
}

TEST(TransitionPackagesTest, QuotedDescriptions) {
  EXPECT_EQ(FindBuiltinTransition("colorBridge")->description,
            u"Dips through the color the two shots share rather than through black.");
  EXPECT_EQ(FindBuiltinTransition("paperBurn")->description,
            u"An irregular paper edge chars away with a faint amber glow and soft drifting "
            u"embers.");
  EXPECT_EQ(FindBuiltinTransition("horrorFlash")->name, u"Horror Flash");
  EXPECT_EQ(FindBuiltinTransition("timefall")->name, u"Rain Dissolve");
  EXPECT_EQ(FindBuiltinTransition("lightBurn")->category, u"Optical");
}

TEST(TransitionPackagesTest, ConcurrentFirstUseSeesOneList) {
  std::vector<const std::vector<TransitionPackage>*> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &BuiltinTransitions(); });
  for (std::thread& thread : threads)
    thread.join();
  for (const auto* list : seen)
    EXPECT_EQ(list, &BuiltinTransitions());
}

}  // namespace
}  // namespace rhv::project
