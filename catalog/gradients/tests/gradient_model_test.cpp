#include "catalog/gradients/gradient_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "catalog/gradients/ready_made_gradients.h"

namespace rhv::project {
namespace {

using crl::color::GradientStopInterpolation;

// Colour stops 9 (offset 40), 2 (offset 40), 5 (offset 10); opacity stops 3 (80), 4 (20).
Gradient MixedGradient() {
  Gradient gradient;
  gradient.colorStops = {MakeGradientColorStop(9, 40, 0.1, 0.2, 0.3),
                         MakeGradientColorStop(2, 40, 0.4, 0.5, 0.6),
                         MakeGradientColorStop(5, 10, 0.7, 0.8, 0.9)};
  gradient.opacityStops = {MakeGradientOpacityStop(3, 80, 60), MakeGradientOpacityStop(4, 20, 30)};
  return gradient;
}

TEST(SampleGradient, DefaultGradientGivesDefaultRamp) {
  const crl::color::GradientRamp ramp = SampleGradient(Gradient{}, 12345);
  EXPECT_EQ(ramp, crl::color::GradientRamp{});
  EXPECT_TRUE(ramp.colorStops.empty());
  EXPECT_TRUE(ramp.opacityStops.empty());
  EXPECT_EQ(GradientParamDescriptors(Gradient{}, 0).size(), 5u);
}

TEST(SampleGradient, CopiesSettingsAndEvaluatesEveryCurveAtTheTick) {
  Gradient gradient = MixedGradient();
  gradient.shape = GradientShape::Diamond;
  gradient.repeat = GradientRepeat::Mirror;
  gradient.space = GradientColorSpace::Linear;
  gradient.reverse = true;
  gradient.dither = false;
  gradient.angle.SetKeyValue(0, 0, Interpolation::Linear);
  gradient.angle.SetKeyValue(100, 90, Interpolation::Linear);
  gradient.centerX = Curve(-10);
  gradient.centerY = Curve(250);
  gradient.scale = Curve(3);
  gradient.aspect = Curve(400);
  gradient.colorStops[1].red.SetKeyValue(0, 0, Interpolation::Linear);
  gradient.colorStops[1].red.SetKeyValue(100, 1, Interpolation::Linear);
  gradient.colorStops[0].interpolation = GradientStopInterpolation::Hold;
  gradient.opacityStops[1].midpoint = Curve(7);
  gradient.opacityStops[1].interpolation = GradientStopInterpolation::Smooth;

  const crl::color::GradientRamp ramp = SampleGradient(gradient, 50);
  EXPECT_EQ(ramp.shape, crl::color::GradientShape::Diamond);
  EXPECT_EQ(ramp.repeat, crl::color::GradientRepeat::Mirror);
  EXPECT_EQ(ramp.space, crl::color::GradientSpace::Linear);
  EXPECT_TRUE(ramp.reverse);
  EXPECT_FALSE(ramp.dither);
  EXPECT_DOUBLE_EQ(ramp.angle, 45);
  EXPECT_EQ(ramp.centerX, -10);
  EXPECT_EQ(ramp.centerY, 250);
  EXPECT_EQ(ramp.scale, 3);
  EXPECT_EQ(ramp.aspect, 400);
  // Vector order, unsorted and unclamped.
  using CS = crl::color::GradientRamp::ColorStop;
  using OS = crl::color::GradientRamp::OpacityStop;
  EXPECT_EQ(ramp.colorStops,
            (std::vector<CS>{{40, 0.1, 0.2, 0.3, 50, GradientStopInterpolation::Hold},
                             {40, 0.5, 0.5, 0.6, 50, GradientStopInterpolation::Linear},
                             {10, 0.7, 0.8, 0.9, 50, GradientStopInterpolation::Linear}}));
  EXPECT_EQ(ramp.opacityStops, (std::vector<OS>{{80, 60, 50, GradientStopInterpolation::Linear},
                                                {20, 30, 7, GradientStopInterpolation::Smooth}}));
}

TEST(GradientParamColorAt, ColourOfTheRampAtTheTickAndPosition) {
  // Black to a second stop whose red rises from 0 at tick 0 to 1 at tick 100, in sRGB so that
  // the blend is plain; opacity 100 % to 0 %.
  EffectParam param;
  param.kind = EffectParamKind::Gradient;
  param.gradient.space = GradientColorSpace::Srgb;
  param.gradient.repeat = GradientRepeat::Mirror;  // not applied: positions are used as given
  param.gradient.colorStops = {MakeGradientColorStop(1, 0, 0, 0, 0),
                               MakeGradientColorStop(2, 100, 0, 0, 0)};
  param.gradient.colorStops[1].red.SetKeyValue(0, 0, Interpolation::Linear);
  param.gradient.colorStops[1].red.SetKeyValue(100, 1, Interpolation::Linear);
  param.gradient.opacityStops = {MakeGradientOpacityStop(3, 0, 100),
                                 MakeGradientOpacityStop(4, 100, 0)};
  struct Case {
    std::int64_t tick;
    double position;
    double red;
    double alpha;
  };
  const Case cases[] = {
      {0, 0.5, 0.0, 0.5},   {100, 0.5, 0.5, 0.5}, {50, 0.5, 0.25, 0.5},
      {100, 1.0, 1.0, 0.0}, {100, 1.5, 1.0, 0.0},  // beyond the last stop: its colour
      {100, -1, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    const std::array<double, 4> color = GradientParamColorAt(param, c.tick, c.position);
    EXPECT_NEAR(color[0], c.red, 1e-9) << c.tick << " " << c.position;
    EXPECT_EQ(color[1], 0.0);
    EXPECT_NEAR(color[3], c.alpha, 1e-9) << c.tick << " " << c.position;
  }
  // A parameter without stops reads as opaque black.
  EXPECT_EQ(GradientParamColorAt(EffectParam{}, 0, 0.5), (std::array<double, 4>{0, 0, 0, 1}));
}

TEST(SampleGradient, OutOfTableSettingsPassThroughAsNumbers) {
  Gradient gradient;
  gradient.shape = static_cast<GradientShape>(9);
  gradient.space = static_cast<GradientColorSpace>(-3);
  const crl::color::GradientRamp ramp = SampleGradient(gradient, 0);
  EXPECT_EQ(static_cast<std::int32_t>(ramp.shape), 9);
  EXPECT_EQ(static_cast<std::int32_t>(ramp.space), -3);
}

TEST(SampleGradient, KeyedOffsetsComeInVectorOrderWhereTheyCrossAndMeet) {
  Gradient gradient;
  gradient.colorStops = {MakeGradientColorStop(1, 0, 0, 0, 0),
                         MakeGradientColorStop(2, 0, 0, 0, 0)};
  gradient.colorStops[0].offset.SetKeyValue(0, 0, Interpolation::Linear);
  gradient.colorStops[0].offset.SetKeyValue(100, 100, Interpolation::Linear);
  gradient.colorStops[1].offset.SetKeyValue(0, 100, Interpolation::Linear);
  gradient.colorStops[1].offset.SetKeyValue(100, 0, Interpolation::Linear);
  struct Case {
    std::int64_t tick;
    double first, second;
  };
  for (const Case& c : {Case{0, 0, 100}, Case{50, 50, 50}, Case{75, 75, 25}, Case{100, 100, 0}}) {
    const crl::color::GradientRamp ramp = SampleGradient(gradient, c.tick);
    ASSERT_EQ(ramp.colorStops.size(), 2u);
    EXPECT_DOUBLE_EQ(ramp.colorStops[0].offset, c.first) << c.tick;
    EXPECT_DOUBLE_EQ(ramp.colorStops[1].offset, c.second) << c.tick;
  }
  EXPECT_EQ(GradientColorStopOrder(gradient, 50), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(GradientColorStopOrder(gradient, 75), (std::vector<std::size_t>{1, 0}));
}

TEST(FindGradientStop, ByIdInItsOwnListOnly) {
  Gradient gradient = MixedGradient();
  EXPECT_EQ(FindGradientColorStop(gradient, 2), &gradient.colorStops[1]);
  EXPECT_EQ(FindGradientColorStop(gradient, 5), &gradient.colorStops[2]);
  EXPECT_EQ(FindGradientOpacityStop(gradient, 4), &gradient.opacityStops[1]);
  EXPECT_EQ(FindGradientColorStop(gradient, 0), nullptr);
  EXPECT_EQ(FindGradientOpacityStop(gradient, 0), nullptr);
  EXPECT_EQ(FindGradientColorStop(gradient, 3), nullptr);
  EXPECT_EQ(FindGradientOpacityStop(gradient, 9), nullptr);
  EXPECT_EQ(FindGradientColorStop(gradient, 77), nullptr);
  const Gradient& constant = gradient;
  EXPECT_EQ(FindGradientColorStop(constant, 9), &gradient.colorStops[0]);
  EXPECT_EQ(FindGradientOpacityStop(constant, 3), &gradient.opacityStops[0]);
  // A stop whose id is 0 is damaged, never found.
  gradient.colorStops[0].id = 0;
  EXPECT_EQ(FindGradientColorStop(gradient, 0), nullptr);
}

TEST(FindGradientCurve, PathsNameExactlyTheirCurve) {
  Gradient gradient = MixedGradient();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  gradient.colorStops.push_back(MakeGradientColorStop(kMax, 90, 0, 0, 0));
  gradient.opacityStops.push_back(MakeGradientOpacityStop(1, 50, 100));
  GradientColorStop& nine = gradient.colorStops[0];
  GradientOpacityStop& three = gradient.opacityStops[0];
  struct Case {
    std::u16string path;
    const Curve* expected;
  };
  const Case cases[] = {
      {u"Angle", &gradient.angle},
      {u"Center X", &gradient.centerX},
      {u"Center Y", &gradient.centerY},
      {u"Scale", &gradient.scale},
      {u"Aspect", &gradient.aspect},
      {u"Angle/", &gradient.angle},
      {u"Aspect/", &gradient.aspect},
      {u"Color Stop 9/Offset", &nine.offset},
      {u"Color Stop 9/Red", &nine.red},
      {u"Color Stop 9/Green", &nine.green},
      {u"Color Stop 9/Blue", &nine.blue},
      {u"Color Stop 9/Midpoint", &nine.midpoint},
      {u"Color Stop 09/Red", &nine.red},
      {u"Color Stop 0000000000000000000000009/Red", &nine.red},
      {u"Color Stop 18446744073709551615/Blue", &gradient.colorStops[3].blue},
      {u"Opacity Stop 3/Offset", &three.offset},
      {u"Opacity Stop 3/Opacity", &three.alpha},
      {u"Opacity Stop 3/Midpoint", &three.midpoint},
      {u"Opacity Stop 1/Opacity", &gradient.opacityStops[2].alpha},
      // Nothing else.
      {u"", nullptr},
      {u"/", nullptr},
      {u"angle", nullptr},
      {u"Angle ", nullptr},
      {u"Angle/Red", nullptr},
      {u"Center X/Offset", nullptr},
      {u"Color Stop 0/Red", nullptr},
      {u"Color Stop /Red", nullptr},
      {u"Color Stop 9x/Red", nullptr},
      {u"Color Stop +9/Red", nullptr},
      {u"Color Stop  9/Red", nullptr},
      {u"Color Stop 9 /Red", nullptr},
      {u"Color Stop \u0669/Red", nullptr},
      {u"color stop 9/Red", nullptr},
      {u"Color Stop 9/red", nullptr},
      {u"Color Stop 9/Opacity", nullptr},
      {u"Color Stop 9/Red/", nullptr},
      {u"Color Stop 9/", nullptr},
      {u"Color Stop 9", nullptr},
      {u"Color Stop 18446744073709551616/Red", nullptr},
      {u"Color Stop 99999999999999999999999/Red", nullptr},
      {u"Color Stop 3/Red", nullptr},
      {u"Color Stop 7/Red", nullptr},
      {u"Opacity Stop 9/Opacity", nullptr},
      {u"Opacity Stop 3/Alpha", nullptr},
      {u"Opacity Stop 3/Red", nullptr},
      {u"Opacity Stop 0/Opacity", nullptr},
      {u"Stop 3/Opacity", nullptr},
  };
  for (const Case& c : cases) {
    const std::string printable(c.path.begin(), c.path.end());
    EXPECT_EQ(FindGradientCurve(gradient, c.path), c.expected) << printable;
    EXPECT_EQ(FindGradientCurve(static_cast<const Gradient&>(gradient), c.path), c.expected)
        << printable;
  }
}

TEST(GradientStopOrder, SortsStablyByOffsetAtTheTick) {
  Gradient gradient = MixedGradient();
  EXPECT_EQ(GradientColorStopOrder(gradient, 0), (std::vector<std::size_t>{2, 0, 1}));
  EXPECT_EQ(GradientOpacityStopOrder(gradient, 0), (std::vector<std::size_t>{1, 0}));
  EXPECT_TRUE(GradientColorStopOrder(Gradient{}, 0).empty());
  EXPECT_TRUE(GradientOpacityStopOrder(Gradient{}, 0).empty());
}

TEST(GradientStopOrder, OffsetsThatAreNotNumbersComeLast) {
  Gradient gradient;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  gradient.colorStops = {
      MakeGradientColorStop(1, nan, 0, 0, 0), MakeGradientColorStop(2, 30, 0, 0, 0),
      MakeGradientColorStop(3, nan, 0, 0, 0),
      MakeGradientColorStop(4, -std::numeric_limits<double>::infinity(), 0, 0, 0),
      MakeGradientColorStop(5, 10, 0, 0, 0)};
  EXPECT_EQ(GradientColorStopOrder(gradient, 0), (std::vector<std::size_t>{3, 4, 1, 0, 2}));
}

TEST(GradientParamDescriptors, EqualOffsetsKeepVectorOrderAndKeysRenumber) {
  Gradient gradient;
  gradient.colorStops = {MakeGradientColorStop(9, 40, 0, 0, 0),
                         MakeGradientColorStop(2, 40, 0, 0, 0)};
  gradient.colorStops[1].offset.SetKeyValue(0, 40, Interpolation::Linear);
  gradient.colorStops[1].offset.SetKeyValue(1000, 20, Interpolation::Linear);

  const auto before = GradientParamDescriptors(gradient, 0);
  ASSERT_EQ(before.size(), 15u);
  EXPECT_EQ(before[5].path, u"Color Stop 9/Offset");
  EXPECT_EQ(before[5].label, u"Color 1 Offset");
  EXPECT_EQ(before[11].path, u"Color Stop 2/Red");
  EXPECT_EQ(before[11].label, u"Color 2 Red");

  const auto after = GradientParamDescriptors(gradient, 1000);
  ASSERT_EQ(after.size(), 15u);
  EXPECT_EQ(after[5].path, u"Color Stop 2/Offset");
  EXPECT_EQ(after[5].label, u"Color 1 Offset");
  EXPECT_EQ(after[11].path, u"Color Stop 9/Red");
  EXPECT_EQ(after[11].label, u"Color 2 Red");
}

TEST(GradientParamDescriptors, SecondStopAlongTheRampIsNumberedTwo) {
  Gradient gradient;
  gradient.colorStops = {MakeGradientColorStop(3, 80, 0, 0, 0),
                         MakeGradientColorStop(7, 50, 0, 0, 0),
                         MakeGradientColorStop(1, 10, 0, 0, 0)};
  const auto list = GradientParamDescriptors(gradient, 0);
  bool found = false;
  for (const GradientParamDescriptor& d : list) {
    if (d.path == u"Color Stop 7/Red") {
      EXPECT_EQ(d.label, u"Color 2 Red");
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

// The descriptor tables as data: every row's values, counts, unique paths and labels, ranges that
// hold their defaults, and paths that reach the curve they describe.
TEST(GradientParamDescriptors, TablesWalkedRowByRow) {
  Gradient gradient = MixedGradient();
  const auto list = GradientParamDescriptors(gradient, 0);
  ASSERT_EQ(list.size(), 5u + 3u * 5u + 2u * 3u);

  struct Row {
    std::u16string path, label;
    double minimum, maximum, defaultValue, step;
    bool percent, angle;
    const Curve* curve;
  };
  const GradientColorStop& c5 = gradient.colorStops[2];
  const GradientColorStop& c9 = gradient.colorStops[0];
  const GradientColorStop& c2 = gradient.colorStops[1];
  const GradientOpacityStop& o4 = gradient.opacityStops[1];
  const GradientOpacityStop& o3 = gradient.opacityStops[0];
  const Row rows[] = {
      {u"Angle", u"Angle", 0, 360, 0, 0.5, false, true, &gradient.angle},
      {u"Center X", u"Center X", -200, 300, 50, 0.3, true, false, &gradient.centerX},
      {u"Center Y", u"Center Y", -200, 300, 50, 0.3, true, false, &gradient.centerY},
      {u"Scale", u"Scale", 1, 400, 100, 0.4, true, false, &gradient.scale},
      {u"Aspect", u"Aspect", 10, 400, 100, 0.4, true, false, &gradient.aspect},
      {u"Color Stop 5/Offset", u"Color 1 Offset", 0, 100, 0, 0.3, true, false, &c5.offset},
      {u"Color Stop 5/Red", u"Color 1 Red", 0, 1, 1, 0.005, false, false, &c5.red},
      {u"Color Stop 5/Green", u"Color 1 Green", 0, 1, 1, 0.005, false, false, &c5.green},
      {u"Color Stop 5/Blue", u"Color 1 Blue", 0, 1, 1, 0.005, false, false, &c5.blue},
      {u"Color Stop 5/Midpoint", u"Color 1 Midpoint", 1, 99, 50, 0.3, true, false, &c5.midpoint},
      {u"Color Stop 9/Offset", u"Color 2 Offset", 0, 100, 0, 0.3, true, false, &c9.offset},
      {u"Color Stop 9/Red", u"Color 2 Red", 0, 1, 1, 0.005, false, false, &c9.red},
      {u"Color Stop 9/Green", u"Color 2 Green", 0, 1, 1, 0.005, false, false, &c9.green},
      {u"Color Stop 9/Blue", u"Color 2 Blue", 0, 1, 1, 0.005, false, false, &c9.blue},
      {u"Color Stop 9/Midpoint", u"Color 2 Midpoint", 1, 99, 50, 0.3, true, false, &c9.midpoint},
      {u"Color Stop 2/Offset", u"Color 3 Offset", 0, 100, 0, 0.3, true, false, &c2.offset},
      {u"Color Stop 2/Red", u"Color 3 Red", 0, 1, 1, 0.005, false, false, &c2.red},
      {u"Color Stop 2/Green", u"Color 3 Green", 0, 1, 1, 0.005, false, false, &c2.green},
      {u"Color Stop 2/Blue", u"Color 3 Blue", 0, 1, 1, 0.005, false, false, &c2.blue},
      {u"Color Stop 2/Midpoint", u"Color 3 Midpoint", 1, 99, 50, 0.3, true, false, &c2.midpoint},
      {u"Opacity Stop 4/Offset", u"Opacity 1 Offset", 0, 100, 0, 0.3, true, false, &o4.offset},
      {u"Opacity Stop 4/Opacity", u"Opacity 1 Opacity", 0, 100, 100, 0.4, true, false, &o4.alpha},
      {u"Opacity Stop 4/Midpoint", u"Opacity 1 Midpoint", 1, 99, 50, 0.3, true, false,
       &o4.midpoint},
      {u"Opacity Stop 3/Offset", u"Opacity 2 Offset", 0, 100, 0, 0.3, true, false, &o3.offset},
      {u"Opacity Stop 3/Opacity", u"Opacity 2 Opacity", 0, 100, 100, 0.4, true, false, &o3.alpha},
      {u"Opacity Stop 3/Midpoint", u"Opacity 2 Midpoint", 1, 99, 50, 0.3, true, false,
       &o3.midpoint},
  };
  ASSERT_EQ(std::size(rows), list.size());
  std::set<std::u16string> paths, labels;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const GradientParamDescriptor& d = list[i];
    const Row& r = rows[i];
    const std::string printable(r.path.begin(), r.path.end());
    EXPECT_EQ(d.path, r.path) << i;
    EXPECT_EQ(d.label, r.label) << printable;
    EXPECT_EQ(d.minimum, r.minimum) << printable;
    EXPECT_EQ(d.maximum, r.maximum) << printable;
    EXPECT_EQ(d.defaultValue, r.defaultValue) << printable;
    EXPECT_EQ(d.step, r.step) << printable;
    EXPECT_EQ(d.percent, r.percent) << printable;
    EXPECT_EQ(d.angle, r.angle) << printable;
    EXPECT_LT(d.minimum, d.maximum) << printable;
    EXPECT_GE(d.defaultValue, d.minimum) << printable;
    EXPECT_LE(d.defaultValue, d.maximum) << printable;
    EXPECT_GT(d.step, 0) << printable;
    EXPECT_FALSE(d.percent && d.angle) << printable;
    EXPECT_EQ(FindGradientCurve(gradient, d.path), r.curve) << printable;
    paths.insert(d.path);
    labels.insert(d.label);
  }
  EXPECT_EQ(paths.size(), list.size());
  EXPECT_EQ(labels.size(), list.size());
}

TEST(GradientParamDescriptors, LargeIdsAndPositionsAreWrittenInPlainDecimal) {
  Gradient gradient;
  for (std::uint64_t i = 0; i < 12; ++i)
    gradient.opacityStops.push_back(MakeGradientOpacityStop(
        i == 11 ? 18446744073709551615ull : 100 + i, static_cast<double>(i), 100));
  const auto list = GradientParamDescriptors(gradient, 0);
  ASSERT_EQ(list.size(), 5u + 12u * 3u);
  EXPECT_EQ(list.back().path, u"Opacity Stop 18446744073709551615/Midpoint");
  EXPECT_EQ(list.back().label, u"Opacity 12 Midpoint");
  EXPECT_EQ(list[5].path, u"Opacity Stop 100/Offset");
  for (const GradientParamDescriptor& d : list)
    EXPECT_NE(FindGradientCurve(gradient, d.path), nullptr);
}

TEST(NextGradientStopId, LargestPlusOneAndNeverZero) {
  Gradient gradient = MakeSolidGradient(0, 0, 0);
  EXPECT_EQ(NextGradientStopId(gradient), 5u);
  gradient.opacityStops.pop_back();
  EXPECT_EQ(NextGradientStopId(gradient), 4u);
  EXPECT_EQ(NextGradientStopId(Gradient{}), 1u);

  Gradient opacityOnly;
  opacityOnly.opacityStops = {MakeGradientOpacityStop(40, 0, 100)};
  EXPECT_EQ(NextGradientStopId(opacityOnly), 41u);

  // One past the largest 64-bit id would be 0: the smallest free id is used instead.
  Gradient full;
  full.colorStops = {MakeGradientColorStop(1, 0, 0, 0, 0),
                     MakeGradientColorStop(std::numeric_limits<std::uint64_t>::max(), 0, 0, 0, 0),
                     MakeGradientColorStop(3, 0, 0, 0, 0)};
  full.opacityStops = {MakeGradientOpacityStop(2, 0, 100), MakeGradientOpacityStop(2, 0, 100)};
  EXPECT_EQ(NextGradientStopId(full), 4u);
}

TEST(GradientStopIds, ColourStopsThenOpacityStopsInVectorOrder) {
  EXPECT_EQ(GradientStopIds(MixedGradient()), (std::vector<std::uint64_t>{9, 2, 5, 3, 4}));
  EXPECT_TRUE(GradientStopIds(Gradient{}).empty());
}

}  // namespace
}  // namespace rhv::project
