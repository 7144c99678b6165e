#include "media/cutout/cutout_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "catalog/effects/make_effect.h"
#include "catalog/gradients/ready_made_gradients.h"

namespace rhv::media {
namespace {

using project::Curve;
using project::Effect;

constexpr project::EffectType kCutoutType{70};

void Set(Effect& effect, std::u16string_view name, double value) {
  project::EffectParam* param = effect.FindParam(name);
  ASSERT_NE(param, nullptr) << std::string(name.begin(), name.end());
  param->value = Curve(value);
}

TEST(ReadCutoutParamsTest, ReadsEveryParameterIntoRange) {
  struct Case {
    const char* label;
    std::function<void(Effect&)> change;
    bool viewAllowed;
    CutoutParams expected;
  };
  const CutoutParams defaults{0.42f, 0.08f, 0.0f, false, 1.0f, 0, 0, 0.0f, 0.0f, 0.0f};
  auto with = [&](std::function<void(CutoutParams&)> edit) {
    CutoutParams p = defaults;
    edit(p);
    return p;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"defaults", [](Effect&) {}, true, defaults},
      {"above range",
       [](Effect& e) {
         Set(e, u"Threshold", 150);
         Set(e, u"Feather", 101);
         Set(e, u"Choke", 300);
         Set(e, u"Mix", 250);
       },
       true, with([](CutoutParams& p) { p.threshold = p.feather = p.choke = p.mix = 1.0f; })},
      {"below range",
       [](Effect& e) {
         Set(e, u"Threshold", -1);
         Set(e, u"Choke", -300);
         Set(e, u"Mix", -5);
       },
       true, with([](CutoutParams& p) { p.threshold = 0, p.choke = -1, p.mix = 0; })},
      {"invert from one half", [](Effect& e) { Set(e, u"Invert", 0.5); }, true,
       with([](CutoutParams& p) { p.invert = true; })},
      {"invert below one half", [](Effect& e) { Set(e, u"Invert", 0.49); }, true, defaults},
      {"view rounded half away from zero", [](Effect& e) { Set(e, u"View", 1.5); }, true,
       with([](CutoutParams& p) { p.view = 2; })},
      {"view not allowed", [](Effect& e) { Set(e, u"View", 2); }, false, defaults},
      {"fill rounded", [](Effect& e) { Set(e, u"Fill", 0.5); }, true,
       with([](CutoutParams& p) { p.fill = 1; })},
      {"huge choice stays in range", [](Effect& e) { Set(e, u"Fill", 1e300); }, true,
       with([](CutoutParams& p) { p.fill = std::numeric_limits<std::int32_t>::max(); })},
      {"not a number reads as missing",
       [nan](Effect& e) {
         Set(e, u"Threshold", nan);
         Set(e, u"View", nan);
       },
       true, with([](CutoutParams& p) { p.threshold = 0; })},
      {"fill colour from the middle of its gradient",
       [](Effect& e) {
         e.FindParam(u"Fill Color")->gradient = project::MakeSolidGradient(1, 0.5, 0);
       },
       true, with([](CutoutParams& p) { p.fillRed = 1, p.fillGreen = 0.5f, p.fillBlue = 0; })},
      {"missing fill colour stays black",
       [](Effect& e) {
         e.FindParam(u"Fill Color")->name = u"Retired";
         e.FindParam(u"Retired")->gradient = project::MakeSolidGradient(1, 1, 1);
       },
       true, defaults},
  };
  for (const Case& c : cases) {
    Effect effect = project::MakeEffect(kCutoutType, 1);
    c.change(effect);
    const CutoutParams read = ReadCutoutParams(effect, 0, c.viewAllowed);
    EXPECT_FLOAT_EQ(read.threshold, c.expected.threshold) << c.label;
    EXPECT_FLOAT_EQ(read.feather, c.expected.feather) << c.label;
    EXPECT_FLOAT_EQ(read.choke, c.expected.choke) << c.label;
    EXPECT_EQ(read.invert, c.expected.invert) << c.label;
    EXPECT_FLOAT_EQ(read.mix, c.expected.mix) << c.label;
    EXPECT_EQ(read.view, c.expected.view) << c.label;
    EXPECT_EQ(read.fill, c.expected.fill) << c.label;
    EXPECT_NEAR(read.fillRed, c.expected.fillRed, 1e-6) << c.label;
    EXPECT_NEAR(read.fillGreen, c.expected.fillGreen, 1e-6) << c.label;
    EXPECT_NEAR(read.fillBlue, c.expected.fillBlue, 1e-6) << c.label;
  }
}

TEST(ReadCutoutParamsTest, ValuesAreTakenAtTheTick) {
  Effect effect = project::MakeEffect(kCutoutType, 1);
  effect.FindParam(u"Threshold")->value.SetKeyValue(0, 0, project::Interpolation::Linear);
  effect.FindParam(u"Threshold")->value.SetKeyValue(100, 100, project::Interpolation::Linear);
  EXPECT_FLOAT_EQ(ReadCutoutParams(effect, 50, true).threshold, 0.5f);

  // An effect without any of the parameters reads zeros and leaves the fill black.
  const CutoutParams empty = ReadCutoutParams(Effect{}, 0, true);
  EXPECT_EQ(empty.threshold, 0.0f);
  EXPECT_EQ(empty.mix, 0.0f);
  EXPECT_EQ(empty.fillRed, 0.0f);
}

}  // namespace
}  // namespace rhv::media
