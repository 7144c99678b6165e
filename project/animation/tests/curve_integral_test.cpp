#include "project/animation/curve_integral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/time/rational.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TEST(CurveIntegralTest, IntegratesValueOverSeconds) {
  Curve ramp;
  ramp.SetKeyValue(0, 0.0, Interpolation::Linear);
  ramp.SetKeyValue(crl::kTicksPerSecond, 10.0, Interpolation::Linear);
  Curve plateau;
  plateau.SetKeyValue(crl::kTicksPerSecond, 10.0, Interpolation::Linear);
  plateau.SetKeyValue(2 * crl::kTicksPerSecond, 10.0, Interpolation::Hold);

  struct Case {
    const char* name;
    Curve curve;
    std::int64_t from;
    std::int64_t to;
    double expected;
  };
  const Case cases[] = {
      {"constant over one second", Curve(50.0), 0, crl::kTicksPerSecond, 50.0},
      {"reversed range", Curve(50.0), crl::kTicksPerSecond, 0, 0.0},
      {"empty range", Curve(50.0), 7, 7, 0.0},
      {"linear ramp", ramp, 0, crl::kTicksPerSecond, 5.0},
      {"ramp then its last value", ramp, 0, 3 * crl::kTicksPerSecond, 25.0},
      {"range starting inside a segment", ramp, crl::kTicksPerSecond / 2, crl::kTicksPerSecond, 3.75},
      {"flat keys beyond the range", plateau, 0, 3 * crl::kTicksPerSecond, 30.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CurveIntegral(c.curve, c.from, c.to), c.expected, 1e-9) << c.name;
  }
}

TEST(CurveIntegralTest, SamplesNeverLeaveTheTickRange) {
  const double fullRangeSeconds = 18446744073709551615.0 / static_cast<double>(crl::kTicksPerSecond);
  EXPECT_DOUBLE_EQ(CurveIntegral(Curve(1.0), kMin, kMax), fullRangeSeconds);

  Curve keyed;
  keyed.SetKeyValue(kMin, 2.0, Interpolation::Linear);
  keyed.SetKeyValue(kMax, 2.0, Interpolation::Linear);
  EXPECT_DOUBLE_EQ(CurveIntegral(keyed, kMin, kMax), 2.0 * fullRangeSeconds);
  EXPECT_DOUBLE_EQ(CurveIntegral(keyed, kMax - 64, kMax), 2.0 * 64 / static_cast<double>(crl::kTicksPerSecond));
  EXPECT_DOUBLE_EQ(CurveIntegral(keyed, kMin, kMin + 64), 2.0 * 64 / static_cast<double>(crl::kTicksPerSecond));
}

}  // namespace
}  // namespace rhv::project
