#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "catalog/gradients/gradient_ramp.h"
#include "catalog/gradients/tests/gradient_test_values.h"

namespace crl::color {
namespace {

using Interp = GradientStopInterpolation;
using ColorStop = GradientRamp::ColorStop;
using OpacityStop = GradientRamp::OpacityStop;

// A plain evaluation written straight from the rules, without preparation, walking or chunks: the
// answers every faster path must reproduce bit for bit.
double ReferenceExtend(const GradientRamp& ramp, double position) {
  double x = std::isfinite(position) ? position : 0;
  if (ramp.repeat == GradientRepeat::Clamp) {
    x = std::clamp(x, 0.0, 1.0);
  } else if (ramp.repeat == GradientRepeat::Repeat) {
    x -= std::floor(x);
  } else if (ramp.repeat == GradientRepeat::Mirror) {
    const double half = 0.5 * std::fabs(x);
    const double f = half - std::floor(half);
    x = f <= 0.5 ? 2 * f : 2 - 2 * f;
  }
  if (ramp.reverse) x = 1 - x;
  return std::clamp(x, 0.0, 1.0);
}

// The stops' order by offset, stable so that equal offsets keep their list order.
template <typename Stop>
std::vector<std::size_t> OffsetOrder(const std::vector<Stop>& stops) {
  std::vector<std::size_t> order(stops.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&stops](std::size_t a, std::size_t b) {
    return stops[a].offset < stops[b].offset;
  });
  return order;
}

// A ramp with its stops' orders found once: the row tests evaluate millions of pixels, and
// sorting for each of them made the reference, not the code under test, the cost of the test.
struct ReferenceRamp {
  explicit ReferenceRamp(const GradientRamp& of)
      : ramp(of),
        colorOrder(OffsetOrder(of.colorStops)),
        opacityOrder(OffsetOrder(of.opacityStops)) {}
  const GradientRamp& ramp;
  std::vector<std::size_t> colorOrder;
  std::vector<std::size_t> opacityOrder;
};

// The value of one list at x: `value(i)` gives stop i's value, `mix` the blend.
template <typename Stop, typename ValueOf, typename Mix>
auto ReferenceValue(const std::vector<Stop>& stops, const std::vector<std::size_t>& order, double x,
                    ValueOf value, Mix mix) {
  const std::size_t n = stops.size();
  const double first = stops[order[0]].offset / 100;
  const double last = stops[order[n - 1]].offset / 100;
  if (x <= first) return value(order[0]);
  if (x >= last) return value(order[n - 1]);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double a = stops[order[k]].offset / 100;
    const double b = stops[order[k + 1]].offset / 100;
    if (x > b) continue;
    const double t = b - a > 1e-9 ? (x - a) / (b - a) : 1;
    const Stop& left = stops[order[k]];
    return mix(value(order[k]), value(order[k + 1]),
               ShapeStopFraction(t, left.midpoint, left.interpolation));
  }
  return value(order[n - 1]);
}

std::array<double, 4> ReferenceColorAt(const ReferenceRamp& reference, double x) {
  const GradientRamp& ramp = reference.ramp;
  GradientSpaceColor color = ToGradientSpace(ramp.space, 0, 0, 0);
  const auto& cs = ramp.colorStops;
  const auto colorOf = [&](std::size_t i) {
    return ToGradientSpace(ramp.space, cs[i].red, cs[i].green, cs[i].blue);
  };
  if (cs.size() == 1) {
    color = colorOf(0);
  } else if (cs.size() > 1) {
    color = ReferenceValue(cs, reference.colorOrder, x, colorOf,
                           [](const GradientSpaceColor& a, const GradientSpaceColor& b, double f) {
                             return GradientSpaceColor{a[0] + (b[0] - a[0]) * f,
                                                       a[1] + (b[1] - a[1]) * f,
                                                       a[2] + (b[2] - a[2]) * f};
                           });
  }
  const auto& os = ramp.opacityStops;
  double alpha = 1;
  if (os.size() == 1) {
    alpha = os[0].alpha / 100;
  } else if (os.size() > 1) {
    alpha = ReferenceValue(
        os, reference.opacityOrder, x, [&os](std::size_t i) { return os[i].alpha / 100; },
        [](double a, double b, double f) { return a + (b - a) * f; });
  }
  const GradientSpaceColor rgb = FromGradientSpace(ramp.space, color);
  return {rgb[0], rgb[1], rgb[2], std::clamp(alpha, 0.0, 1.0)};
}

std::array<float, 4> Narrow(const std::array<double, 4>& c) {
  return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
          static_cast<float>(c[3])};
}

// Bits, so that -0 against 0 counts. Every NaN counts as one: the sign a NaN comes out with
// depends on how the compiler arranged a negated product, even for one and the same source.
template <typename T, std::size_t N>
auto Bits(const std::array<T, N>& values) {
  using Word = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  std::array<Word, N> bits{};
  for (std::size_t i = 0; i < N; ++i) {
    const T value = std::isnan(values[i]) ? std::numeric_limits<T>::quiet_NaN() : values[i];
    bits[i] = std::bit_cast<Word>(value);
  }
  return bits;
}

struct StopSet {
  std::string name;
  std::vector<ColorStop> colors;
  std::vector<OpacityStop> opacities;
};

ColorStop C(double offset, double r, double g, double b, double midpoint = 50,
            Interp interpolation = Interp::Linear) {
  return {offset, r, g, b, midpoint, interpolation};
}

OpacityStop O(double offset, double alpha, double midpoint = 50,
              Interp interpolation = Interp::Linear) {
  return {offset, alpha, midpoint, interpolation};
}

std::vector<StopSet> StopSets() {
  std::vector<StopSet> sets = {
      {"none", {}, {}},
      {"single", {C(30, 0.2, 0.5, 0.9)}, {O(70, 40)}},
      {"two", {C(0, 0, 0, 0), C(100, 1, 1, 1)}, {O(0, 100), O(100, 20, 60, Interp::Smooth)}},
      {"reversed input with midpoints",
       {C(100, 0.9, 0.1, 0.3, 25, Interp::Smooth), C(40, 0.2, 0.8, 0.6, 0.5),
        C(0, 0.4, 0.4, 0.1, 99.9, Interp::Smooth)},
       {O(90, 10, 0), O(10, 100, 100)}},
      {"hold smooth linear",
       {C(0, 1, 0, 0, 50, Interp::Hold), C(25, 0, 1, 0, 30, Interp::Smooth),
        C(50, 0, 0, 1, 70, Interp::Linear), C(75, 1, 1, 0, 50, Interp::Hold), C(100, 0, 1, 1)},
       {O(0, 100, 50, Interp::Hold), O(50, 0, 50, Interp::Smooth), O(100, 100)}},
      {"equal offsets keep list order",
       {C(100, 1, 1, 1), C(50, 0.3, 0.1, 0.2), C(0, 0, 0, 0), C(50, 0.7, 0.9, 0.8),
        C(50, 0.5, 0.5, 0.5, 50, Interp::Hold)},
       {O(50, 20), O(0, 100), O(50, 80), O(100, 0)}},
      {"nearly equal offsets",
       {C(0, 0, 0, 0), C(50, 0.3, 0.3, 0.3), C(50 + 1e-8, 0.7, 0.7, 0.7),
        C(50 + 2e-7, 0.1, 0.9, 0.4, 50, Interp::Smooth), C(100, 1, 1, 1)},
       {O(20, 0), O(20 + 1e-8, 100, 50, Interp::Smooth), O(20 + 1e-6, 50)}},
      {"beyond 0 and 100, values beyond 0..1",
       {C(-50, -0.5, 0.2, 1.5), C(30, 2, -1, 0.5, 10), C(150, 0.5, 0.5, -0.2)},
       {O(-20, -50), O(120, 250, 80)}},
      {"all at one offset", {C(40, 0.1, 0.2, 0.3), C(40, 0.9, 0.8, 0.7)}, {O(40, 30), O(40, 90)}},
      {"unknown interpolation",
       {C(0, 0.1, 0.1, 0.1, 40, static_cast<Interp>(9)), C(100, 0.8, 0.6, 0.4)},
       {O(0, 0, 60, static_cast<Interp>(9)), O(100, 100)}},
      {"not finite offsets",
       {C(kNaN, 1, 0, 0), C(20, 0, 1, 0), C(kNaN, 0, 0, 1, 50, Interp::Smooth), C(80, 1, 1, 0),
        C(60, 0.5, 0.5, 0.5)},
       {O(kInf, 0), O(-kInf, 100), O(50, 50)}},
      {"infinite offsets", {C(-kInf, 0, 0, 0), C(50, 0.5, 0.2, 0.1), C(kInf, 1, 1, 1)}, {}},
      {"not finite values",
       {C(0, kNaN, kInf, -0.0), C(100, 0.5, -kInf, 0.0)},
       {O(0, kNaN), O(100, 10)}},
      {"negative zero", {C(0, -0.0, -0.0, -0.0), C(-0.0, 0.0, 0.5, -0.0)}, {O(-0.0, -0.0)}},
  };
  // More stops than fit the inline order, given shuffled, with every interpolation.
  StopSet many{"twenty-three shuffled", {}, {}};
  for (int i = 0; i < 23; ++i) {
    const int place = (i * 7) % 23;
    many.colors.push_back(C(place * 100.0 / 22, place / 22.0, 1 - place / 22.0, (i % 5) / 4.0,
                            20.0 + 3 * i, static_cast<Interp>(i % 3)));
    many.opacities.push_back(O(place * 100.0 / 22, (i % 4) * 33.0, 50, static_cast<Interp>(i % 3)));
  }
  sets.push_back(many);
  return sets;
}

std::vector<GradientRamp> Ramps() {
  std::vector<GradientRamp> ramps;
  const GradientSpace spaces[] = {GradientSpace::Srgb, GradientSpace::Linear, GradientSpace::Oklab,
                                  static_cast<GradientSpace>(5)};
  const GradientRepeat repeats[] = {GradientRepeat::Clamp, GradientRepeat::Repeat,
                                    GradientRepeat::Mirror, static_cast<GradientRepeat>(7)};
  for (const StopSet& set : StopSets()) {
    for (GradientSpace space : spaces) {
      for (GradientRepeat repeat : repeats) {
        for (bool reverse : {false, true}) {
          GradientRamp ramp;
          ramp.space = space;
          ramp.repeat = repeat;
          ramp.reverse = reverse;
          ramp.colorStops = set.colors;
          ramp.opacityStops = set.opacities;
          ramps.push_back(ramp);
        }
      }
    }
  }
  return ramps;
}

std::string Describe(const GradientRamp& ramp) {
  return "space " + std::to_string(static_cast<int>(ramp.space)) + " repeat " +
         std::to_string(static_cast<int>(ramp.repeat)) + " reverse " +
         std::to_string(ramp.reverse) + " stops " + std::to_string(ramp.colorStops.size()) + "/" +
         std::to_string(ramp.opacityStops.size());
}

// Positions where rounding, folding and comparisons with offsets are most likely to slip.
std::vector<double> SpecialPositions() {
  std::vector<double> positions = {kNaN,
                                   kInf,
                                   -kInf,
                                   0.0,
                                   -0.0,
                                   1,
                                   -1,
                                   2,
                                   3,
                                   0.5,
                                   0.25,
                                   0.75,
                                   1e-310,
                                   -1e-310,
                                   1e-300,
                                   1.5,
                                   -0.25,
                                   1.25,
                                   1e300,
                                   -1e300,
                                   0x1p52,
                                   -0x1p52,
                                   0x1p52 - 0.5,
                                   -0x1p52 + 0.5,
                                   0x1p53 + 2,
                                   0x1p51 + 0.5,
                                   4503599627370495.5,
                                   -2.5,
                                   0.2,
                                   0.4,
                                   0.6};
  for (double offset : {0.0, 0.2, 0.25, 0.4, 0.5, 0.6, 0.75, 0.8, 1.0, 0.5 + 1e-10}) {
    positions.push_back(offset);
    positions.push_back(std::nextafter(offset, -kInf));
    positions.push_back(std::nextafter(offset, kInf));
  }
  return positions;
}

// The bench's row: 1.5 periods across 1920 pixels, so that the mirror folds once.
std::vector<double> PainterRow() {
  std::vector<double> positions(1920);
  for (int x = 0; x < 1920; ++x)
    positions[x] = 1.5 * (x + 0.5) / 1920;
  return positions;
}

TEST(PreparedGradientRampTest, ExtendMatchesForEveryModeAndSpecialPosition) {
  for (const GradientRamp& ramp : Ramps()) {
    if (!ramp.colorStops.empty()) continue;  // the stops play no part
    const PreparedGradientRamp prepared(ramp);
    for (double p : SpecialPositions()) {
      const double expected = ReferenceExtend(ramp, p);
      EXPECT_EQ(Bits(std::array{ramp.ApplyExtend(p)}), Bits(std::array{expected}))
          << Describe(ramp) << " at " << p;
      EXPECT_EQ(Bits(std::array{prepared.ApplyExtend(p)}), Bits(std::array{expected}))
          << Describe(ramp) << " at " << p;
    }
  }
}

TEST(PreparedGradientRampTest, PointEvaluationMatchesBitForBit) {
  std::vector<double> positions = SpecialPositions();
  for (int i = -40; i <= 140; ++i)
    positions.push_back(i / 100.0 + 0.003);
  for (const GradientRamp& ramp : Ramps()) {
    const PreparedGradientRamp prepared(ramp);
    const ReferenceRamp reference(ramp);
    for (double p : positions) {
      const auto expected = ReferenceColorAt(reference, p);
      EXPECT_EQ(Bits(ramp.ColorAt(p)), Bits(expected)) << Describe(ramp) << " at " << p;
      EXPECT_EQ(Bits(prepared.ColorAt(p)), Bits(expected)) << Describe(ramp) << " at " << p;
      EXPECT_EQ(Bits(ramp.ColorAtF(p)), Bits(Narrow(expected))) << Describe(ramp) << " at " << p;
      EXPECT_EQ(Bits(prepared.ColorAtF(p)), Bits(Narrow(expected)))
          << Describe(ramp) << " at " << p;
    }
  }
}

// Every pixel of a row equals the per-pixel path through ApplyExtend, for rows that run
// forwards, backwards, jump about and cross the evaluator's internal pieces.
TEST(PreparedGradientRampTest, RowsMatchPixelByPixel) {
  std::vector<std::vector<double>> rows = {PainterRow(), SpecialPositions()};
  std::vector<double> backwards = PainterRow();
  std::reverse(backwards.begin(), backwards.end());
  rows.push_back(backwards);
  std::vector<double> scattered;
  for (int i = 0; i < 600; ++i)
    scattered.push_back(std::fmod(i * 0.618033988749895, 3.0) - 1);
  rows.push_back(scattered);
  for (const GradientRamp& ramp : Ramps()) {
    const PreparedGradientRamp prepared(ramp);
    const ReferenceRamp reference(ramp);
    for (const std::vector<double>& positions : rows) {
      std::vector<std::array<float, 4>> out(positions.size());
      prepared.EvaluateRow(positions, out);
      for (std::size_t i = 0; i < positions.size(); ++i) {
        const auto expected =
            Narrow(ReferenceColorAt(reference, ReferenceExtend(ramp, positions[i])));
        ASSERT_EQ(Bits(out[i]), Bits(expected))
            << Describe(ramp) << " pixel " << i << " at " << positions[i];
      }
    }
  }
}

TEST(PreparedGradientRampTest, StepRowsMatchPixelByPixel) {
  struct Case {
    double start;
    double step;
    std::size_t count;
  };
  const Case cases[] = {
      {0, 1.0 / 999, 1000}, {-1.3, 0.0037, 700}, {2.2, -0.0041, 1100}, {0.5, 0, 300},
      {0.1, 1e-12, 64},     {kNaN, 0.1, 20},     {0, kInf, 5},         {0, 0, 0},
  };
  for (const GradientRamp& ramp : Ramps()) {
    const PreparedGradientRamp prepared(ramp);
    const ReferenceRamp reference(ramp);
    for (const Case& c : cases) {
      std::vector<std::array<float, 4>> out(c.count);
      prepared.EvaluateRow(c.start, c.step, out);
      for (std::size_t i = 0; i < c.count; ++i) {
        const double position = c.start + c.step * static_cast<double>(i);
        const auto expected = Narrow(ReferenceColorAt(reference, ReferenceExtend(ramp, position)));
        ASSERT_EQ(Bits(out[i]), Bits(expected))
            << Describe(ramp) << " start " << c.start << " step " << c.step << " pixel " << i;
      }
    }
  }
}

TEST(PreparedGradientRampTest, RowWritesOnlyAsManyPixelsAsBothSpansHold) {
  GradientRamp ramp;
  ramp.colorStops = {C(0, 0, 0, 0), C(100, 1, 1, 1)};
  const PreparedGradientRamp prepared(ramp);
  const std::array<float, 4> untouched{-7, -7, -7, -7};
  const std::vector<double> positions = {0.1, 0.2, 0.3};
  std::vector<std::array<float, 4>> longer(5, untouched);
  prepared.EvaluateRow(positions, longer);
  EXPECT_EQ(longer[2], ramp.ColorAtF(0.3));
  EXPECT_EQ(longer[3], untouched);
  EXPECT_EQ(longer[4], untouched);
  std::vector<std::array<float, 4>> shorter(2, untouched);
  prepared.EvaluateRow(positions, shorter);
  EXPECT_EQ(shorter[1], ramp.ColorAtF(0.2));
}

TEST(PreparedGradientRampTest, KeepsNoLinkToTheRamp) {
  GradientRamp ramp;
  ramp.space = GradientSpace::Srgb;
  ramp.colorStops = {C(0, 0, 0, 0), C(100, 1, 1, 1)};
  const PreparedGradientRamp prepared(ramp);
  ramp.colorStops[1].red = 0;
  ramp.repeat = GradientRepeat::Mirror;
  EXPECT_EQ(prepared.ColorAt(0.5)[0], 0.5);
  EXPECT_EQ(prepared.ApplyExtend(1.5), 1);
}

}  // namespace
}  // namespace crl::color
