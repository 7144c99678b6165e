#include "catalog/transitions/legacy_transition_packages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalog/transitions/transition_catalog.h"

namespace rhv::project {
namespace {

std::vector<float> F(std::initializer_list<double> values) {
  std::vector<float> out;
  for (double v : values)
    out.push_back(static_cast<float>(v));
  return out;
}

void ExpectWellFormed(const TransitionPackage& package, std::size_t count) {
  EXPECT_EQ(package.version, 1);
  EXPECT_EQ(package.features, 0u);
  EXPECT_EQ(package.preferredDuration, 0);
  ASSERT_EQ(package.params.size(), count);
  EXPECT_EQ(package.params.front().name, u"Intensity");
  std::set<std::u16string> names;
  for (const EffectParam& param : package.params) {
    EXPECT_TRUE(names.insert(param.name).second);
    EXPECT_EQ(param.kind, EffectParamKind::Number);
    EXPECT_LE(param.minimum, param.defaultValue);
    EXPECT_LE(param.defaultValue, param.maximum);
    EXPECT_EQ(param.value.constant, param.defaultValue);
  }
}

TEST(LegacyTransitionPackagesTest, RendererPackages) {
  const TransitionPackage* kinetic = FindTransitionPackage("builtinKinetic");
  const TransitionPackage* spatial = FindTransitionPackage("builtinSpatial");
  ASSERT_NE(kinetic, nullptr);
  ASSERT_NE(spatial, nullptr);
  EXPECT_EQ(kinetic->name, u"Kinetic");
  EXPECT_EQ(kinetic->category, u"Kinetic");
  EXPECT_EQ(kinetic->description, u"Two-input renderer for existing kinetic transitions.");
  EXPECT_EQ(spatial->name, u"Spatial");
  EXPECT_EQ(spatial->category, u"3D");
  ExpectWellFormed(*kinetic, 6);
  ExpectWellFormed(*spatial, 8);
  EXPECT_EQ(kinetic->params[1].name, u"Variant");
  EXPECT_EQ(kinetic->params[1].maximum, 5.0);
  EXPECT_EQ(kinetic->params[1].step, 1.0);
  EXPECT_EQ(kinetic->params[3].step, 0.5);
  EXPECT_TRUE(kinetic->params[3].degrees);
  EXPECT_EQ(kinetic->params[5].defaultValue, 30.0);
  EXPECT_EQ(spatial->params[1].maximum, 2.0);
  EXPECT_EQ(spatial->params[7].name, u"Center Y");

  EXPECT_EQ(FindTransitionPackage("dissolve"), FindBuiltinTransition("dissolve"));
  EXPECT_EQ(FindTransitionPackage(""), nullptr);
  EXPECT_EQ(FindTransitionPackage("builtinkinetic"), nullptr);
  EXPECT_EQ(FindBuiltinTransition("builtinKinetic"), nullptr);
  EXPECT_EQ(FindTransitionPackage("builtinKinetic"), kinetic);  // one static

  TransitionPackage fresh;
  MakeBuiltinSpatialPackage(fresh);
  EXPECT_EQ(fresh.id, "builtinSpatial");
  EXPECT_EQ(fresh.params.size(), 8u);
}

TEST(LegacyTransitionPackagesTest, KineticTypes) {
  const PackageValues push = LegacyTransitionPackage(11, nullptr, 0);
  EXPECT_EQ(push.package, FindTransitionPackage("builtinKinetic"));
  EXPECT_EQ(push.values, F({100, 2, 100, 180, 1, 20}));
  const PackageValues glide = LegacyTransitionPackage(14, nullptr, 0);
  EXPECT_EQ(glide.values, F({100, 5, 8, 90, 1, 0}));

  Transition dolly = MakeTransition(9, 1);
  FindTransitionParam(dolly, u"Amount")->value.SetKeyValue(0, 0.0, Interpolation::Linear);
  FindTransitionParam(dolly, u"Amount")->value.SetKeyValue(10, 100.0, Interpolation::Linear);
  dolly.params.pop_back();  // no "Motion Blur": the type's default
  EXPECT_EQ(LegacyTransitionPackage(9, &dolly, 5).values, F({100, 0, 50, 0, 2, 25}));
}

TEST(LegacyTransitionPackagesTest, SpatialTypes) {
  EXPECT_EQ(LegacyTransitionPackage(6, nullptr, 0).values, F({100, 0, 100, 100, 100, 100, 50, 50}));
  EXPECT_EQ(LegacyTransitionPackage(8, nullptr, 0).values, F({100, 2, 100, 100, 100, 100, 50, 50}));

  Transition sphere = MakeTransition(7, 1);
  sphere.params.clear();
  sphere.params.push_back(MakeNumberParam(u"Perspective", 10, 0, 200, 0.4, true, false));
  sphere.params.push_back(MakeNumberParam(u"Shading", 20, 0, 200, 0.4, true, false));
  sphere.params.push_back(MakeNumberParam(u"Edge Softness", 30, 0, 200, 0.4, true, false));
  sphere.params.push_back(MakeNumberParam(u"Center X", 40, 0, 100, 0.4, true, false));
  const PackageValues values = LegacyTransitionPackage(7, &sphere, 0);
  EXPECT_EQ(values.package, FindTransitionPackage("builtinSpatial"));
  // No "Refraction" (Perspective is not read for a sphere) and no "Center Y".
  EXPECT_EQ(values.values, F({100, 1, 100, 20, 100, 30, 40, 50}));

  Transition box = MakeTransition(6, 2);
  FindTransitionParam(box, u"Perspective")->value.constant = 77;
  EXPECT_EQ(LegacyTransitionPackage(6, &box, 0).values[2], 77.0f);
}

TEST(LegacyTransitionPackagesTest, CatalogueTypes) {
  const TransitionPackage* wipe = FindBuiltinTransition("wipe");
  const PackageValues left = LegacyTransitionPackage(4, nullptr, 0);
  EXPECT_EQ(left.package, wipe);
  EXPECT_EQ(left.values, F({100, 0, 180, 2, 0, 0}));
  EXPECT_EQ(LegacyTransitionPackage(5, nullptr, 0).values, F({100, 0, 0, 2, 0, 0}));

  Transition t = MakeTransition(4, 1);
  FindTransitionParam(t, u"Angle")->value.constant = 30;
  FindTransitionParam(t, u"Border Color")->value.constant = 1;
  EXPECT_EQ(LegacyTransitionPackage(4, &t, 0).values, F({100, 0, 30, 2, 0, 1}));

  const PackageValues optical = LegacyTransitionPackage(3, nullptr, 0);
  EXPECT_EQ(optical.package, FindBuiltinTransition("dissolve"));
  EXPECT_EQ(optical.values, F({100, 2, 0, 0, 30}));
  EXPECT_EQ(LegacyTransitionPackage(0, nullptr, 0).values, F({100, 0, 0, 0, 30}));

  const PackageValues comic = LegacyTransitionPackage(18, nullptr, 0);
  EXPECT_EQ(comic.package, FindBuiltinTransition("panelSpread"));
  EXPECT_EQ(comic.values, F({100, 18, 50}));

  for (TransitionType empty : {1, 2, 15, 55, 56, 57, 99, -1}) {
    const PackageValues none = LegacyTransitionPackage(empty, nullptr, 0);
    EXPECT_EQ(none.package, nullptr) << empty;
    EXPECT_TRUE(none.values.empty()) << empty;
  }
}

}  // namespace
}  // namespace rhv::project
