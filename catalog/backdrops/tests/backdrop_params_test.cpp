#include "catalog/backdrops/backdrop_params.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalog/backdrops/backdrop_catalog.h"
#include "catalog/effects/make_effect.h"

namespace rhv::project {
namespace {

std::string Utf8(std::u16string_view text) {
  return std::string(text.begin(), text.end());  // the names are ASCII
}

std::vector<std::u16string> Names(const std::vector<EffectParam>& params) {
  std::vector<std::u16string> names;
  for (const EffectParam& p : params)
    names.push_back(p.name);
  return names;
}

const EffectParam* Find(const std::vector<EffectParam>& params, std::u16string_view name) {
  for (const EffectParam& p : params) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

bool SameStops(const Gradient& a, const Gradient& b) {
  if (a.colorStops.size() != b.colorStops.size()) return false;
  for (std::size_t i = 0; i < a.colorStops.size(); ++i) {
    const GradientColorStop& x = a.colorStops[i];
    const GradientColorStop& y = b.colorStops[i];
    if (x.id != y.id || x.offset != y.offset || x.red != y.red || x.green != y.green ||
        x.blue != y.blue)
      return false;
  }
  return a.StopIds() == b.StopIds();
}

const std::vector<std::u16string> kCommonNames{u"Blend Mode", u"Opacity",  u"Speed",   u"Scale",
                                               u"Rotation",   u"Offset X", u"Offset Y"};
const std::vector<std::u16string> kClosingNames{u"Seed", u"Detail", u"Ramp Source", u"Gradient"};

TEST(BackdropParams, EveryBackdropHasAWellFormedList) {
  for (const BackdropRow& row : BackdropTable()) {
    const std::string label = Utf8(row.name);
    const std::vector<EffectParam> params = BackdropEffectParams(row.type);
    const std::size_t expected = row.kind == BackdropKind::Plain     ? 11
                                 : row.kind == BackdropKind::Overlay ? 17
                                                                     : 16;
    ASSERT_EQ(params.size(), expected) << label;
    const std::vector<std::u16string> names = Names(params);
    EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + 7), kCommonNames) << label;
    EXPECT_EQ(std::vector<std::u16string>(names.end() - 4, names.end()), kClosingNames) << label;
    EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()).size(), names.size()) << label;
    for (const EffectParam& p : params) {
      const std::string what = label + " / " + Utf8(p.name);
      EXPECT_EQ(p.appliesToChoiceMask, 0u) << what;
      EXPECT_FALSE(p.gating) << what;
      EXPECT_LE(p.minimum, p.defaultValue) << what;
      EXPECT_LE(p.defaultValue, p.maximum) << what;
      EXPECT_EQ(p.value.constant, p.defaultValue) << what;
      EXPECT_TRUE(p.value.keys.empty()) << what;
      EXPECT_GT(p.step, 0) << what;
      if (p.kind == EffectParamKind::Choice) {
        EXPECT_EQ(p.maximum + 1, static_cast<double>(p.options.size())) << what;
      }
    }
    const EffectParam& gradient = params.back();
    EXPECT_EQ(gradient.kind, EffectParamKind::Gradient) << label;
    EXPECT_TRUE(SameStops(gradient.gradient, BackdropDefaultGradient(row.type))) << label;
    if (row.kind == BackdropKind::Authored) {
      EXPECT_EQ(params[7].name, u"Quiet Area") << label;
      EXPECT_EQ(params[7].defaultValue, row.quietArea) << label;
      EXPECT_EQ(params[8].name, u"Quiet Size") << label;
    }
  }
  EXPECT_TRUE(BackdropEffectParams(ToEffectType(0)).empty());
  EXPECT_TRUE(BackdropEffectParams(ToEffectType(70)).empty());
  EXPECT_TRUE(BackdropEffectParams(ToEffectType(172)).empty());
}

TEST(BackdropParams, CommonAndClosingParameters) {
  const std::vector<EffectParam> params = BackdropEffectParams(ToEffectType(46));
  struct Case {
    std::u16string_view name;
    double defaultValue, minimum, maximum, step;
    bool percent, angle;
  };
  const Case cases[] = {
      {u"Blend Mode", 0, 0, 13, 1, false, false},    {u"Opacity", 100, 0, 100, 0.4, true, false},
      {u"Speed", 100, 0, 400, 0.4, true, false},     {u"Scale", 100, 10, 400, 0.4, true, false},
      {u"Rotation", 0, -360, 360, 0.4, false, true}, {u"Offset X", 0, -200, 200, 0.4, true, false},
      {u"Offset Y", 0, -200, 200, 0.4, true, false}, {u"Seed", 0, 0, 999, 1, false, false},
      {u"Detail", 0, 0, 3, 1, false, false},         {u"Ramp Source", 0, 0, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    const EffectParam* p = Find(params, c.name);
    ASSERT_NE(p, nullptr) << Utf8(c.name);
    EXPECT_EQ(p->defaultValue, c.defaultValue) << Utf8(c.name);
    EXPECT_EQ(p->minimum, c.minimum) << Utf8(c.name);
    EXPECT_EQ(p->maximum, c.maximum) << Utf8(c.name);
    EXPECT_EQ(p->step, c.step) << Utf8(c.name);
    EXPECT_EQ(p->percent, c.percent) << Utf8(c.name);
    EXPECT_EQ(p->degrees, c.angle) << Utf8(c.name);
  }
  EXPECT_EQ(Find(params, u"Ramp Source")->options,
            (std::vector<std::u16string>{u"Pattern", u"Position"}));
  EXPECT_EQ(Find(params, u"Detail")->options,
            (std::vector<std::u16string>{u"Auto", u"Full", u"Half", u"Quarter"}));
  EXPECT_EQ(Find(params, u"Blend Mode")->options.size(), 14u);
  EXPECT_EQ(QuietAreaChoices().size(), 5u);
  EXPECT_EQ(BackdropDetailChoices().size(), 4u);
  EXPECT_EQ(BackdropRampSourceChoices().size(), 2u);
}

TEST(BackdropParams, OwnParametersOfTheDesigns) {
  struct Case {
    std::uint32_t type;
    std::u16string_view name;
    double defaultValue, minimum, maximum, step;
    bool percent;
    std::u16string_view unit;
    std::size_t choices;  // 0 for a number
  };
  const Case cases[] = {
      {72, u"Layout", 1, 0, 2, 1, false, u"", 3},
      {72, u"Inset", 5, 2, 14, 0.2, true, u"", 0},
      {72, u"Line Weight", 2, 1, 8, 0.2, false, u"px", 0},
      {72, u"Meter Activity", 48, 0, 100, 0.4, true, u"", 0},
      {73, u"Breathing Rate", 10, 4, 24, 0.2, false, u"cpm", 0},
      {73, u"Lens Glint", 25, 0, 100, 0.4, true, u"", 0},
      {74, u"Camera Number", 1, 1, 99, 1, false, u"", 0},
      {74, u"Detection Boxes", 1, 0, 2, 1, false, u"", 3},
      {75, u"Nodes", 10, 4, 24, 1, false, u"", 0},
      {75, u"Pulse Width", 10, 2, 30, 0.4, true, u"", 0},
      {76, u"Stroke", 6, 2, 16, 0.2, false, u"px", 0},
      {76, u"Hold", 40, 0, 90, 0.4, true, u"", 0},
      {76, u"Motion", 0, 0, 2, 1, false, u"", 3},
      {77, u"Line Weight", 2.5, 1, 8, 0.2, false, u"px", 0},
      {86, u"Quiet Area", 1, 0, 4, 1, false, u"", 5},
      {86, u"Quiet Size", 100, 50, 125, 0.4, true, u"", 0},
      {87, u"Panels", 3, 1, 5, 1, false, u"", 0},
      {88, u"Hold", 55, 0, 100, 0.4, true, u"", 0},
      {89, u"Quiet Area", 3, 0, 4, 1, false, u"", 5},
      {90, u"Registration", 1.5, 0, 2, 0.1, false, u"px", 0},
      {91, u"Columns", 6, 2, 10, 1, false, u"", 0},
      {92, u"Light Spread", 65, 0, 100, 0.4, true, u"", 0},
  };
  for (const Case& c : cases) {
    const std::vector<EffectParam> params = BackdropEffectParams(ToEffectType(c.type));
    const EffectParam* p = Find(params, c.name);
    const std::string label = std::to_string(c.type) + " " + Utf8(c.name);
    ASSERT_NE(p, nullptr) << label;
    EXPECT_EQ(p->defaultValue, c.defaultValue) << label;
    EXPECT_EQ(p->minimum, c.minimum) << label;
    EXPECT_EQ(p->maximum, c.maximum) << label;
    EXPECT_EQ(p->step, c.step) << label;
    EXPECT_EQ(p->percent, c.percent) << label;
    EXPECT_EQ(p->unit, c.unit) << label;
    EXPECT_EQ(p->options.size(), c.choices) << label;
  }
  const std::vector<EffectParam> recorder = BackdropEffectParams(ToEffectType(72));
  const EffectParam* meters = Find(recorder, u"Audio Meters");
  ASSERT_NE(meters, nullptr);
  EXPECT_TRUE(meters->toggle);
  EXPECT_EQ(meters->defaultValue, 1);
  EXPECT_EQ(Names(BackdropEffectParams(ToEffectType(77))),
            (std::vector<std::u16string>{u"Blend Mode", u"Opacity", u"Speed", u"Scale", u"Rotation",
                                         u"Offset X", u"Offset Y", u"Ornament", u"Coverage",
                                         u"Density", u"Line Weight", u"Leaf Motion", u"Shimmer",
                                         u"Seed", u"Detail", u"Ramp Source", u"Gradient"}));
}

TEST(BackdropParams, MakeEffectBuildsEveryBackdropOnceRegistered) {
  ASSERT_TRUE(RegisterBackdropDefaults());
  EXPECT_TRUE(RegisterBackdropDefaults());
  for (EffectType type : AllBackdropTypes()) {
    const Effect effect = MakeEffect(type, 3);
    EXPECT_EQ(effect.id, 3u);
    EXPECT_EQ(Names(effect.params), Names(BackdropEffectParams(type)))
        << static_cast<std::uint32_t>(type);
  }
  // A withdrawn type still builds, so a project that holds one keeps it.
  EXPECT_EQ(MakeEffect(ToEffectType(74), 0).params.size(), 17u);
  EXPECT_EQ(MakeEffect(ToEffectType(164), 0).params.back().gradient.colorStops.size(), 3u);
  EXPECT_TRUE(MakeEffect(ToEffectType(70), 0).params.size() != 11u);
  EXPECT_TRUE(MakeEffect(ToEffectType(93), 0).params.empty());  // not this library's
}

}  // namespace
}  // namespace rhv::project
