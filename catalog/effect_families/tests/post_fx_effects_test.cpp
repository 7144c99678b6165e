#include "catalog/effect_families/post_fx_effects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "catalog/effects/effect_types.h"
#include "catalog/testing/param_checks.h"

namespace rhv::project {
namespace {

using testing::ParamIsShown;
using testing::ExpectWellFormed;
using testing::Names;
using testing::Param;

// Every row of the Post FX table becomes "Amount", its used specs in row order, "Mix".
TEST(PostFxEffects, EveryRowBecomesAmountSpecsMix) {
  ASSERT_EQ(PostFxTable().size(), static_cast<std::size_t>(kPostFxCount));
  for (const PostFxRow& row : PostFxTable()) {
    const std::vector<EffectParam> params = PostFxEffectParams(row.type);
    ExpectWellFormed(params, testing::Utf8(row.name));
    std::vector<std::u16string> expected{u"Amount"};
    for (const PostFxParamSpec& spec : row.specs) {
      if (spec.name != nullptr) expected.emplace_back(spec.name);
    }
    expected.emplace_back(u"Mix");
    EXPECT_EQ(Names(params), expected) << testing::Utf8(row.name);
    EXPECT_EQ(PostFxEffectParamSpecs(row.type).size(), params.size());

    const EffectParam& amount = params.front();
    EXPECT_EQ(amount.defaultValue, 100);
    EXPECT_EQ(amount.maximum, 100);
    EXPECT_EQ(amount.step, 0.4);
    EXPECT_TRUE(amount.percent);
    EXPECT_EQ(params.back().defaultValue, 100);
    EXPECT_TRUE(params.back().percent);

    for (std::size_t i = 1; i + 1 < params.size(); ++i) {
      const EffectParam& p = params[i];
      const PostFxParamSpec* spec = nullptr;
      for (const PostFxParamSpec& s : row.specs) {
        if (s.name != nullptr && p.name == s.name) spec = &s;
      }
      ASSERT_NE(spec, nullptr);
      EXPECT_EQ(p.defaultValue, spec->defaultValue) << testing::Utf8(p.name);
      EXPECT_EQ(p.minimum, spec->minimum) << testing::Utf8(p.name);
      EXPECT_EQ(p.maximum, spec->maximum) << testing::Utf8(p.name);
      EXPECT_FALSE(p.percent) << testing::Utf8(p.name);
      if (p.kind == EffectParamKind::Choice) continue;
      const bool byName =
          p.name == u"Levels" || p.name == u"Segments" || p.name == u"Seed" || p.name == u"Aspect";
      if (!byName) {
        EXPECT_EQ(p.step, p.maximum <= 24 ? 0.1 : 0.4) << testing::Utf8(p.name);
      }
      EXPECT_EQ(p.degrees, p.name == u"Angle" || p.name == u"Rotation" || p.name == u"Direction")
          << testing::Utf8(p.name);
      EXPECT_EQ(p.hue, p.name.find(u"Hue") != std::u16string::npos) << testing::Utf8(p.name);
    }
  }
  EXPECT_TRUE(PostFxEffectParams(ToEffectType(92)).empty());
  EXPECT_TRUE(PostFxEffectParams(ToEffectType(123)).empty());
}

TEST(PostFxEffects, ToneMapCurveIsAChoiceThatGatesWhitePoint) {
  const std::vector<EffectParam> params = PostFxEffectParams(ToEffectType(104));
  EXPECT_EQ(Names(params), (std::vector<std::u16string>{u"Amount", u"Curve", u"Exposure",
                                                        u"White Point", u"Mix"}));
  const EffectParam curve = Param(params, u"Curve");
  EXPECT_EQ(curve.kind, EffectParamKind::Choice);
  EXPECT_EQ(curve.options, (std::vector<std::u16string>{u"Reinhard", u"Filmic", u"Soft Clip"}));
  EXPECT_EQ(curve.defaultValue, 1);
  EXPECT_EQ(curve.maximum, 2);
  EXPECT_EQ(ToneMapCurveChoices().size(), 3u);
  EXPECT_EQ(Param(params, u"Exposure").step, 0.1);
  const EffectParam white = Param(params, u"White Point");
  EXPECT_EQ(white.step, 0.1);
  EXPECT_EQ(white.appliesToChoiceMask, 5u);

  // Hidden under the default Filmic curve, shown for Reinhard and Soft Clip.
  for (int choice = 0; choice < 3; ++choice) {
    std::vector<EffectParam> set = params;
    set[1].value = Curve(choice);
    EXPECT_EQ(ParamIsShown(set, set[3]), choice != 1) << choice;
  }
}

TEST(PostFxEffects, StepsAndFlagsByName) {
  struct Case {
    std::uint32_t type;
    std::u16string_view name;
    double step;
    bool angle, hue;
  };
  const Case cases[] = {
      {94, u"Levels", 1, false, false},          {101, u"Size", 0.4, false, false},
      {120, u"Aspect", 0.01, false, false},      {117, u"Segments", 1, false, false},
      {107, u"Seed", 1, false, false},           {109, u"Shadow Hue", 0.4, false, true},
      {109, u"Highlight Hue", 0.4, false, true}, {109, u"Saturation", 0.4, false, false},
      {122, u"Hue", 0.4, false, true},           {98, u"Angle", 0.4, true, false},
      {103, u"Angle", 0.4, true, false},         {114, u"Direction", 0.4, true, false},
      {117, u"Rotation", 0.4, true, false},      {115, u"Rotation", 0.1, true, false},
      {99, u"Angle", 0.4, true, false},          {119, u"Threshold", 0.1, false, false},
      {93, u"Radius", 0.4, false, false},        {102, u"Width", 0.1, false, false},
  };
  for (const Case& c : cases) {
    const EffectParam p = Param(PostFxEffectParams(ToEffectType(c.type)), c.name);
    EXPECT_EQ(p.step, c.step) << c.type << " " << testing::Utf8(c.name);
    EXPECT_EQ(p.degrees, c.angle) << c.type << " " << testing::Utf8(c.name);
    EXPECT_EQ(p.hue, c.hue) << c.type << " " << testing::Utf8(c.name);
    EXPECT_EQ(p.appliesToChoiceMask, 0u);
  }
}

TEST(PostFxEffects, ColorInvertHasOnlyAmountAndMix) {
  EXPECT_EQ(Names(PostFxEffectParams(ToEffectType(111))),
            (std::vector<std::u16string>{u"Amount", u"Mix"}));
}

TEST(PostFxEffects, FirstUseFromManyThreadsAgrees) {
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (const PostFxRow& row : PostFxTable()) {
        if (PostFxEffectParamSpecs(row.type).data() != PostFxEffectParamSpecs(row.type).data())
          ++mismatches;
        if (PostFxEffectParams(row.type).empty()) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace rhv::project
