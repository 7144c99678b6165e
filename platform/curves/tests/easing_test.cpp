#include "platform/curves/easing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace crl::platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Easing kAllEasings[] = {Easing::Linear,        Easing::Smooth,     Easing::EaseOut,
                              Easing::EaseIn,        Easing::Anticipate, Easing::Overshoot,
                              static_cast<Easing>(9)};

TEST(EasingTest, ValuesAtGivenPoints) {
  const struct {
    Easing easing;
    double progress;
    double expected;
  } cases[] = {
      {Easing::Linear, 0.25, 0.25},
      {Easing::Smooth, 0.25, 0.15625},
      {Easing::EaseOut, 0.5, 0.875},
      {Easing::EaseIn, 0.5, 0.125},
      {Easing::Anticipate, 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},
      {Easing::Overshoot, 0.5, 1.0 + 0.25 * (2.70158 * -0.5 + 1.70158)},
      {static_cast<Easing>(9), 0.25, 0.15625},
      {static_cast<Easing>(-1), 0.75, 0.84375},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ApplyEasing(c.progress, c.easing), c.expected)
        << static_cast<int>(c.easing) << " at " << c.progress;
  }
}

TEST(EasingTest, EndsAreExactAndProgressIsClamped) {
  for (Easing easing : kAllEasings) {
    SCOPED_TRACE(static_cast<int>(easing));
    // Exact, although the curves' rounded constants do not cancel exactly there.
    EXPECT_EQ(ApplyEasing(0.0, easing), 0.0);
    EXPECT_EQ(ApplyEasing(1.0, easing), 1.0);
    EXPECT_EQ(ApplyEasing(-0.5, easing), 0.0);
    EXPECT_EQ(ApplyEasing(-kInf, easing), 0.0);
    EXPECT_EQ(ApplyEasing(7.0, easing), 1.0);
    EXPECT_EQ(ApplyEasing(kInf, easing), 1.0);
    EXPECT_EQ(ApplyEasing(kNaN, easing), 0.0);
    for (double p : {-1.0, 0.0, 1.0, 2.0, kInf, -kInf, kNaN}) {
      EXPECT_EQ(EasingSlope(p, easing), 0.0) << p;
    }
  }
}

TEST(EasingTest, AnticipateDipsAndOvershootRises) {
  double lowest = 1.0;
  double lowest_at = 0.0;
  for (int i = 0; i <= 1000; ++i) {
    const double p = i / 1000.0;
    const double value = ApplyEasing(p, Easing::Anticipate);
    if (value < lowest) {
      lowest = value;
      lowest_at = p;
    }
    // Mirror images of each other.
    EXPECT_NEAR(ApplyEasing(1.0 - p, Easing::Overshoot), 1.0 - value, 1e-12) << p;
  }
  EXPECT_NEAR(lowest, -0.1, 1e-3);
  EXPECT_NEAR(lowest_at, 0.42, 0.01);
}

TEST(EasingTest, SlopeIsTheDerivative) {
  EXPECT_EQ(EasingSlope(0.5, Easing::Linear), 1.0);
  const double h = 1e-6;
  for (Easing easing : kAllEasings) {
    for (int i = 1; i < 20; ++i) {
      const double p = i / 20.0;
      const double numeric = (ApplyEasing(p + h, easing) - ApplyEasing(p - h, easing)) / (2 * h);
      EXPECT_NEAR(EasingSlope(p, easing), numeric, 1e-6) << static_cast<int>(easing) << " at " << p;
    }
  }
}

TEST(EasingTest, ParseEasingNames) {
  const struct {
    std::optional<std::string_view> text;
    Easing expected;
    bool found;
  } cases[] = {
      {"linear", Easing::Linear, true},
      {"smooth", Easing::Smooth, true},
      {"ease-out", Easing::EaseOut, true},
      {"ease_out", Easing::EaseOut, true},
      {"ease-in", Easing::EaseIn, true},
      {"ease_in", Easing::EaseIn, true},
      {"anticipate", Easing::Anticipate, true},
      {"overshoot", Easing::Overshoot, true},
      {"Ease-Out", Easing::Smooth, false},
      {"ease-outs", Easing::Smooth, false},
      {"ease-", Easing::Smooth, false},
      {"easeout", Easing::Smooth, false},
      {"", Easing::Smooth, false},
      {std::string_view("linear\0", 7), Easing::Smooth, false},
      {std::nullopt, Easing::Smooth, false},
  };
  for (const auto& c : cases) {
    bool found = !c.found;
    EXPECT_EQ(ParseEasing(c.text, &found), c.expected) << c.text.value_or("(absent)");
    EXPECT_EQ(found, c.found) << c.text.value_or("(absent)");
    EXPECT_EQ(ParseEasing(c.text), c.expected);
  }
}

TEST(EasingTest, NamesOfEveryValue) {
  const struct {
    Easing easing;
    std::string_view file;
    std::u16string_view display;
  } cases[] = {
      {Easing::Linear, "linear", u"Linear"},
      {Easing::Smooth, "smooth", u"Smooth"},
      {Easing::EaseOut, "ease-out", u"Ease Out"},
      {Easing::EaseIn, "ease-in", u"Ease In"},
      {Easing::Anticipate, "anticipate", u"Anticipate"},
      {Easing::Overshoot, "overshoot", u"Overshoot"},
      {static_cast<Easing>(9), "smooth", u"Smooth"},
      {static_cast<Easing>(-7), "smooth", u"Smooth"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EasingName(c.easing), c.file);
    EXPECT_TRUE(EasingDisplayName(c.easing) == c.display) << c.file;
    bool found = false;
    EXPECT_EQ(EasingName(ParseEasing(EasingName(c.easing), &found)), c.file);
    EXPECT_TRUE(found);
  }
}

double BezierX(const CubicBezierEasing& curve, double s) {
  const double x1 = std::clamp<double>(curve.x1, 0.0, 1.0);
  const double x2 = std::clamp<double>(curve.x2, 0.0, 1.0);
  const double cx = 3 * x1;
  const double bx = 3 * (x2 - x1) - cx;
  const double ax = 1 - cx - bx;
  return ((ax * s + bx) * s + cx) * s;
}

TEST(CubicBezierTest, KnownValuesAndEnds) {
  const CubicBezierEasing ease{0.25f, 0.1f, 0.25f, 1.0f};
  EXPECT_NEAR(ease.Evaluate(0.5), 0.8024, 1e-4);
  EXPECT_EQ(ease.Evaluate(0.0), 0.0);
  EXPECT_EQ(ease.Evaluate(1.0), 1.0);
  EXPECT_EQ(ease.Evaluate(-3.0), 0.0);
  EXPECT_EQ(ease.Evaluate(3.0), 1.0);
  EXPECT_EQ(ease.Evaluate(kNaN), 0.0);
  EXPECT_EQ(ease.Evaluate(kInf), 1.0);
  EXPECT_EQ(ease.Slope(0.0), 0.0);
  EXPECT_EQ(ease.Slope(1.0), 0.0);
  EXPECT_EQ(ease.Slope(kNaN), 0.0);
  // Control points on the diagonal are linear timing.
  EXPECT_NEAR((CubicBezierEasing{0.3f, 0.3f, 0.7f, 0.7f}.Evaluate(0.37)), 0.37, 1e-6);
  // x outside [0, 1] is used clamped; y is used as given and may overshoot.
  for (double p : {0.1, 0.5, 0.9}) {
    EXPECT_EQ((CubicBezierEasing{1.5f, 0.2f, 0.5f, 1.0f}.Evaluate(p)),
              (CubicBezierEasing{1.0f, 0.2f, 0.5f, 1.0f}.Evaluate(p)));
    EXPECT_EQ((CubicBezierEasing{0.3f, 0.2f, -2.0f, 1.0f}.Evaluate(p)),
              (CubicBezierEasing{0.3f, 0.2f, 0.0f, 1.0f}.Evaluate(p)));
  }
  EXPECT_GT((CubicBezierEasing{0.3f, 1.6f, 0.6f, 1.4f}.Evaluate(0.6)), 1.0);
  // A NaN control point is no reason for a NaN time.
  const double s =
      (CubicBezierEasing{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1.0f}.Evaluate(0.5));
  EXPECT_TRUE(std::isfinite(s));
}

TEST(CubicBezierTest, SolvesXWithinTolerance) {
  const CubicBezierEasing curves[] = {
      {0.25f, 0.1f, 0.25f, 1.0f}, {0.42f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.58f, 1.0f},
      {0.0f, 1.0f, 1.0f, 0.0f},   {1.0f, 0.0f, 0.0f, 1.0f},  {0.9f, 0.1f, 0.1f, 0.9f},
      {1.0f, 1.0f, 1.0f, 1.0f},   {0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& curve : curves) {
    const double x1 = curve.x1;
    const double x2 = curve.x2;
    const double cx = 3 * x1;
    const double bx = 3 * (x2 - x1) - cx;
    const double ax = 1 - cx - bx;
    for (int i = 0; i <= 1000; ++i) {
      const double x = i / 1000.0;
      const double s = SolveCubicBezierX(ax, bx, cx, x);
      ASSERT_GE(s, 0.0);
      ASSERT_LE(s, 1.0);
      EXPECT_NEAR(BezierX(curve, s), x, 1e-7) << curve.x1 << "," << curve.x2 << " at " << x;
    }
  }
}

TEST(CubicBezierTest, SolverStaysInRangeForOddInput) {
  for (double x : {-1.0, 2.0, kInf, -kInf, kNaN}) {
    const double s = SolveCubicBezierX(-2.0, 3.0, 0.0, x);
    EXPECT_GE(s, 0.0) << x;
    EXPECT_LE(s, 1.0) << x;
  }
  EXPECT_TRUE(std::isfinite(SolveCubicBezierX(kNaN, kNaN, kNaN, 0.5)));
}

TEST(CubicBezierTest, SlopeWhereTheXDerivativeVanishes) {
  // x(s) = 4s^3 - 6s^2 + 3s stands still at s = 0.5, where x = 0.5.
  EXPECT_EQ((CubicBezierEasing{1.0f, 0.0f, 0.0f, 1.0f}.Slope(0.5)), 1e6);
  EXPECT_EQ((CubicBezierEasing{1.0f, 0.5f, 0.0f, -2.0f}.Slope(0.5)), -1e6);
}

TEST(CubicBezierTest, SlopeIsTheDerivative) {
  const CubicBezierEasing curve{0.42f, 0.0f, 0.58f, 1.0f};
  const double h = 1e-5;
  for (int i = 1; i < 20; ++i) {
    const double p = i / 20.0;
    const double numeric = (curve.Evaluate(p + h) - curve.Evaluate(p - h)) / (2 * h);
    EXPECT_NEAR(curve.Slope(p), numeric, 1e-3) << p;
  }
}

const Spring kUnder{0.5f, 0.3f};
const Spring kCritical{0.5f, 1.0f};
const Spring kOver{0.5f, 2.5f};

TEST(SpringTest, StartsExactlyWhereReleased) {
  for (const Spring& spring : {kUnder, kCritical, kOver}) {
    for (double t : {0.0, -1.0, -kInf, kNaN}) {
      EXPECT_EQ(SpringValue(spring, t, 3.0, 10.0, -4.5), 3.0) << t;
      EXPECT_EQ(SpringVelocity(spring, t, 3.0, 10.0, -4.5), -4.5) << t;
    }
    for (double t : {0.01, 0.3, 2.0, 1e9, kInf}) {
      EXPECT_EQ(SpringValue(spring, t, 5.0, 5.0, 0.0), 5.0) << t;
      EXPECT_EQ(SpringVelocity(spring, t, 5.0, 5.0, 0.0), 0.0) << t;
    }
  }
}

TEST(SpringTest, ClosedFormsOfTheThreeRegimes) {
  const double omega = 6.283185307179586 / static_cast<double>(0.5f);
  // Critically damped from 1 towards 0 at rest: (1 + wt) e^(-wt).
  EXPECT_NEAR(SpringValue(kCritical, 0.1, 1.0, 0.0, 0.0),
              (1 + omega * 0.1) * std::exp(-omega * 0.1), 1e-15);
  // Under-damped released at rest: it overshoots the target.
  double lowest = 1.0;
  for (int i = 1; i < 200; ++i)
    lowest = std::min(lowest, SpringValue(kUnder, i * 0.01, 1.0, 0.0, 0.0));
  EXPECT_LT(lowest, -0.1);
  // Over-damped released at rest: it creeps in from one side.
  for (int i = 1; i < 200; ++i)
    EXPECT_GT(SpringValue(kOver, i * 0.01, 1.0, 0.0, 0.0), 0.0);
  // Damping within 1e-4 of 1 is critical; just outside it lies close to the critical motion.
  for (float zeta : {0.9999f, 1.0001f}) {
    EXPECT_NEAR(SpringValue({0.5f, zeta}, 0.2, 1.0, 0.0, 2.0),
                SpringValue(kCritical, 0.2, 1.0, 0.0, 2.0), 1e-3);
  }
  for (float zeta : {0.9998f, 1.0002f}) {
    EXPECT_NEAR(SpringValue({0.5f, zeta}, 0.2, 1.0, 0.0, 2.0),
                SpringValue(kCritical, 0.2, 1.0, 0.0, 2.0), 1e-3);
  }
}

TEST(SpringTest, VelocityIsTheDerivative) {
  const double h = 1e-6;
  for (const Spring& spring : {kUnder, kCritical, kOver, Spring{0.02f, 5.0f}, Spring{3.0f, 0.1f}}) {
    for (double t : {0.05, 0.2, 0.7, 1.5}) {
      const double numeric = (SpringValue(spring, t + h, 2.0, -1.0, 6.0) -
                              SpringValue(spring, t - h, 2.0, -1.0, 6.0)) /
                             (2 * h);
      EXPECT_NEAR(SpringVelocity(spring, t, 2.0, -1.0, 6.0), numeric,
                  1e-4 * (1 + std::fabs(numeric)))
          << spring.response << "/" << spring.dampingRatio << " at " << t;
    }
  }
}

TEST(SpringTest, ParametersAreClamped) {
  const struct {
    Spring given;
    Spring behaves_as;
  } cases[] = {
      {{0.0f, 0.5f}, {0.02f, 0.5f}},
      {{-3.0f, 0.5f}, {0.02f, 0.5f}},
      {{std::numeric_limits<float>::quiet_NaN(), 0.5f}, {0.02f, 0.5f}},
      {{40.0f, 0.5f}, {10.0f, 0.5f}},
      {{std::numeric_limits<float>::infinity(), 0.5f}, {10.0f, 0.5f}},
      {{0.4f, 0.0f}, {0.4f, 0.1f}},
      {{0.4f, 7.0f}, {0.4f, 5.0f}},
  };
  for (const auto& c : cases) {
    for (double t : {0.01, 0.1, 0.5, 3.0}) {
      EXPECT_EQ(SpringValue(c.given, t, 1.0, 0.0, 0.5), SpringValue(c.behaves_as, t, 1.0, 0.0, 0.5))
          << c.given.response << "/" << c.given.dampingRatio << " at " << t;
      EXPECT_EQ(SpringVelocity(c.given, t, 1.0, 0.0, 0.5),
                SpringVelocity(c.behaves_as, t, 1.0, 0.0, 0.5));
    }
  }
}

TEST(SpringTest, OddTimesGiveFiniteAnswers) {
  for (const Spring& spring : {kUnder, kCritical, kOver}) {
    EXPECT_EQ(SpringValue(spring, kInf, 1.0, 4.0, 3.0), 4.0);
    EXPECT_EQ(SpringVelocity(spring, kInf, 1.0, 4.0, 3.0), 0.0);
    for (double t : {1e300, std::numeric_limits<double>::max(), 1e-300}) {
      EXPECT_TRUE(std::isfinite(SpringValue(spring, t, 1.0, 4.0, 1e10))) << t;
      EXPECT_TRUE(std::isfinite(SpringVelocity(spring, t, 1.0, 4.0, 1e10))) << t;
    }
  }
}

struct SettleCase {
  Spring spring;
  double from;
  double to;
  double velocity;
  double tolerance;
};

TEST(SpringSettleTimeTest, MotionStaysWithinToleranceAfterwards) {
  const SettleCase cases[] = {
      {kUnder, 1.0, 0.0, 0.0, 1e-3},
      {kUnder, 0.0, 100.0, -50.0, 0.01},
      {kCritical, 1.0, 0.0, 0.0, 1e-3},
      {kCritical, 0.0, 1.0, 30.0, 1e-4},
      {kOver, 1.0, 0.0, 0.0, 1e-3},
      {kOver, -2.0, 3.0, 40.0, 1e-2},
      {{0.3f, 0.7f}, 10.0, 0.0, 5.0, 0.5},
      {{1.0f, 1.3f}, 0.0, 1.0, 0.0, 0.0},
      // Released at the target with a kick: the motion leaves and comes back.
      {kCritical, 0.0, 0.0, 1.0, 1e-3},
      {kUnder, 2.0, 2.0, -3.0, 1e-3},
      {kOver, 2.0, 2.0, -3.0, 1e-3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spring.response << "/" << c.spring.dampingRatio << " from "
                                    << c.from << " to " << c.to << " v " << c.velocity);
    const double settle = SpringSettleTime(c.spring, c.from, c.to, c.velocity, c.tolerance);
    ASSERT_GT(settle, 0.0);
    ASSERT_LT(settle, 10.0);
    const double tolerance = c.tolerance > 0 ? c.tolerance : 1e-6;
    for (int i = 0; i <= 2000; ++i) {
      const double t = settle + i * 0.0025;
      ASSERT_LE(std::fabs(SpringValue(c.spring, t, c.from, c.to, c.velocity) - c.to), tolerance)
          << "at " << t << " after " << settle;
    }
    // Not settled long before: somewhere in the first half the motion is outside.
    double widest = 0;
    for (int i = 0; i <= 1000; ++i) {
      const double t = settle * 0.5 * i / 1000.0;
      widest =
          std::max(widest, std::fabs(SpringValue(c.spring, t, c.from, c.to, c.velocity) - c.to));
    }
    EXPECT_GT(widest, tolerance);
  }
}

TEST(SpringSettleTimeTest, ZeroWhenAlreadyInsideAndNeverBeyondTenSeconds) {
  // Tolerance 0.01: 0.95 * 0.01 is the margin the envelope must stay inside.
  EXPECT_EQ(SpringSettleTime(kUnder, 5.0, 5.0, 0.0, 0.01), 0.0);
  EXPECT_EQ(SpringSettleTime(kCritical, 5.0, 5.0, 0.0, 0.01), 0.0);
  // Under-damped at 0.5 from 0.008 at rest: amplitude 0.008 / sqrt(0.75) = 0.00924.
  EXPECT_EQ(SpringSettleTime({0.5f, 0.5f}, 0.008, 0.0, 0.0, 0.01), 0.0);
  EXPECT_GT(SpringSettleTime({0.5f, 0.5f}, 0.0085, 0.0, 0.0, 0.01), 0.0);
  // Over-damped at 2 from 0.005 at rest: amplitude about 1.155 * 0.005.
  EXPECT_EQ(SpringSettleTime({0.5f, 2.0f}, 0.005, 0.0, 0.0, 0.01), 0.0);
  // A kick too weak to leave the tolerance.
  EXPECT_EQ(SpringSettleTime(kCritical, 0.0, 0.0, 1e-3, 0.01), 0.0);
  // Slow, barely damped, far away: capped.
  EXPECT_EQ(SpringSettleTime({10.0f, 0.1f}, 0.0, 1e6, 0.0, 1e-6), 10.0);
  EXPECT_EQ(SpringSettleTime(kCritical, 0.0, 1e300, 1e300, 1e-6), 10.0);
  EXPECT_EQ(SpringSettleTime(kUnder, kInf, 0.0, 0.0, 1e-3), 10.0);
  // A tolerance that is not positive means 1e-6.
  EXPECT_EQ(SpringSettleTime(kOver, 1.0, 0.0, 0.0, 0.0),
            SpringSettleTime(kOver, 1.0, 0.0, 0.0, 1e-6));
  EXPECT_EQ(SpringSettleTime(kOver, 1.0, 0.0, 0.0, -5.0),
            SpringSettleTime(kOver, 1.0, 0.0, 0.0, 1e-6));
  EXPECT_EQ(SpringSettleTime(kOver, 1.0, 0.0, 0.0, kNaN),
            SpringSettleTime(kOver, 1.0, 0.0, 0.0, 1e-6));
  for (double value : {kNaN, kInf, -kInf}) {
    const double settle = SpringSettleTime(kCritical, value, 0.0, value, 1e-3);
    EXPECT_GE(settle, 0.0) << value;
    EXPECT_LE(settle, 10.0) << value;
  }
}

}  // namespace
}  // namespace crl::platform
