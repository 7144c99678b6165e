#include "platform/testing/int64_range.h"
#include "platform/time/tests/tick_units.h"
#include "platform/time/tick_math.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace crl {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TEST(MulDiv128Test, RoundsHalvesAwayFromZeroAndSaturates) {
  struct Case {
    int64_t a, b, c;
    int64_t rounded, truncated;
  };
  const Case cases[] = {
      {1, 1, 2, 1, 0},
      {-1, 1, 2, -1, 0},
      {1, -1, -2, 1, 0},
      {3, 5, 2, 8, 7},
      {-3, 5, 2, -8, -7},
      {5, 1, 3, 2, 1},
      {4, 1, 3, 1, 1},
      {-4, 1, -3, 1, 1},
      {7, 9, 0, 0, 0},
      {0, kMax, -1, 0, 0},
      {kMax, kMax, kMax, kMax, kMax},
      {kMax, kMax, 1, kMax, kMax},
      {kMax, kMax, -1, kMin, kMin},
      {kMin, 1, 1, kMin, kMin},
      {kMin, -1, 1, kMax, kMax},  // 2^63 does not fit: capped
      {kMin, 1, -1, kMax, kMax},
      {kMin, kMin, kMin, kMin, kMin},  // -(2^126 / 2^63) is exactly the smallest value
      {kMin, kMin, kMax, kMax, kMax},
      {int64_t{1} << 62, 2, 1, kMax, kMax},
      {-(int64_t{1} << 62), 2, 1, kMin, kMin},
      {int64_t{1} << 62, 4, 1, kMax, kMax},  // the quotient passes 2^64
      {int64_t{1} << 62, -4, 1, kMin, kMin},
      {kMax, 3, 6, (kMax / 2) + 1, kMax / 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv128(c.a, c.b, c.c), c.rounded) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(MulDiv128Truncated(c.a, c.b, c.c), c.truncated) << c.a << " " << c.b << " " << c.c;
  }
}

// The same rule written with signed 128-bit arithmetic, for products that fit in it.
int64_t ReferenceMulDiv(int64_t a, int64_t b, int64_t c, bool round) {
  if (c == 0) return 0;
  const __int128 product = static_cast<__int128>(a) * b;
  __int128 quotient = product / c;
  const __int128 remainder = product % c;
  const __int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  const __int128 divisor = c < 0 ? -static_cast<__int128>(c) : c;
  if (round && twice >= divisor) quotient += ((product < 0) != (c < 0)) ? -1 : 1;
  if (quotient > kMax) return kMax;
  if (quotient < kMin) return kMin;
  return static_cast<int64_t>(quotient);
}

TEST(MulDiv128Test, AgreesWithSigned128BitArithmetic) {
  std::mt19937_64 random(20240611);
  auto value = [&random] {
    const int bits = static_cast<int>(random() % 64);
    int64_t v = static_cast<int64_t>(random() >> (63 - bits));
    return (random() & 1) ? -v : v;
  };
  for (int i = 0; i < 20000; ++i) {
    const int64_t a = value();
    const int64_t b = value();
    const int64_t c = value();
    if (a == kMin || b == kMin) continue;  // their product can pass the signed 128-bit range
    ASSERT_EQ(MulDiv128(a, b, c), ReferenceMulDiv(a, b, c, true)) << a << " " << b << " " << c;
    ASSERT_EQ(MulDiv128Truncated(a, b, c), ReferenceMulDiv(a, b, c, false))
        << a << " " << b << " " << c;
  }
}

TEST(FrameDurationTest, ComesFromTheExactRate) {
  struct Case {
    Rational rate;
    int64_t duration;
    int64_t timecodeFps;
  };
  const Case cases[] = {
      {{30000, 1001}, 8475667200, 30},
      {{60000, 1001}, 4237833600, 60},
      {{24000, 1001}, 10594584000, 24},
      {{24, 1}, 10584000000, 24},
      {{25, 1}, 10160640000, 25},
      {{11, 1}, 23092363636, 11},
      {{60000, 2002}, 8475667200, 30},
      {{-30, -1}, 8467200000, 30},
      {{-30, 1}, -8467200000, -30},
      {{0, 1}, 0, 0},
      {{30, 0}, 0, 0},
      // den × ticks per second passes the 64-bit range; the result is still exact.
      {{kMax, kMax}, kT, 1},
      {{kMin, kMin}, kT, 1},
      {{1, kMax}, kMax, 1},
      {{-1, kMax}, kMin, 0},
      {{kMax, 1}, 0, kMax},
      {{kMin, -1}, 0, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameDuration(c.rate), c.duration) << c.rate.num << "/" << c.rate.den;
    EXPECT_EQ(TimecodeFramesPerSecond(c.rate), c.timecodeFps) << c.rate.num << "/" << c.rate.den;
  }
}

TEST(FrameStartTicksTest, IsExactBeyondThe64BitIntermediate) {
  struct Case {
    int64_t frame;
    Rational rate;
    int64_t ticks;
  };
  // Expected values computed with arbitrary-precision integers.
  const Case cases[] = {
      {-8907091LL, {4684010099946768502LL, -7985063242861847917LL}, 3857069811863884258LL},
      {-30915697LL, {5662771815336902265LL, -4721523870535543081LL}, 6547767394083279684LL},
      {15448813LL, {4968571752137764645LL, 2798382782530973126LL}, 2210200858833566590LL},
      {-63698912LL, {6815297165148518294LL, -3653930894280951604LL}, 8674982748701299356LL},
      {-420491LL, {328839953616125395LL, 4873457110390302160LL}, -1582961483420661976LL},
      {25676631LL, {4063183494577649171LL, -277462973025391141LL}, -445387180415839526LL},
      {-20742LL, {42371138716770857LL, -5905648709530563398LL}, 734360276999960504LL},
      {-3778962LL, {5084548508819023241LL, -2565600014158075024LL}, 484362098350775655LL},
      // 651164062.5 exactly: halves round away from zero on the wide path too.
      {7, {9007199355871232LL, 3298534920363LL}, 651164063},
      {-7, {9007199355871232LL, 3298534920363LL}, -651164063},
      {3, {kMax, kMax - 1}, 762048000000},
      // The 192-bit product carries out of its low 128 bits.
      {4478904595583066391LL, {kMax, 307749064}, kMax},
      {-4478904595583066391LL, {kMax, 307749064}, kMin},
      {kMax, {1, kMax}, kMax},
      {kMin, {1, kMin}, kMax},
      {kMin, {1, kMax}, kMin},
      {5, {0, 1}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameStartTicks(c.frame, c.rate), c.ticks)
        << c.frame << " @ " << c.rate.num << "/" << c.rate.den;
  }
}

TEST(FrameIndexAtTest, RoundsTowardMinusInfinity) {
  const Rational fps24{24, 1};
  const int64_t f = 10584000000;
  struct Case {
    int64_t ticks;
    int64_t index;
  };
  const Case cases[] = {
      {0, 0},   {f - 1, 0},   {f, 1},           {-1, -1},
      {-f, -1}, {-f - 1, -2}, {kMax, kMax / f}, {kMin, kMin / f - 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameIndexAt(c.ticks, fps24), c.index) << c.ticks;
  EXPECT_EQ(FrameIndexAt(12345, {0, 1}), 0);
  EXPECT_EQ(FrameIndexAt(12345, {-24, 1}), 0);   // negative duration
  EXPECT_EQ(FrameIndexAt(12345, {kMax, 1}), 0);  // duration rounds to 0
  EXPECT_EQ(FrameIndexAt(kMin, {kT, 1}), kMin);  // one tick per frame
}

TEST(SnapToFrameTest, GoesToTheNearestStartAndHalfwayToTheLater) {
  const Rational fps24{24, 1};
  const int64_t f = 10584000000;
  struct Case {
    int64_t ticks;
    int64_t snapped;
  };
  const Case cases[] = {
      {0, 0},  {f / 2 - 1, 0}, {f / 2, f},       {f + 1, f},
      {-1, 0}, {-f / 2, 0},    {-f / 2 - 1, -f}, {-f - 1, -f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SnapToFrame(c.ticks, fps24), c.snapped) << c.ticks;

  // 29.97: starts come from the exact rate.
  const Rational ntsc{30000, 1001};
  EXPECT_EQ(SnapToFrame(8475667200 * 1000 + 4237833600, ntsc), 8475667200 * 1001);
  EXPECT_EQ(SnapToFrame(8475667200 * 1000 + 4237833599, ntsc), 8475667200 * 1000);

  // Unusable rates and rates whose frames round to no length leave the time alone.
  EXPECT_EQ(SnapToFrame(777, {0, 1}), 777);
  EXPECT_EQ(SnapToFrame(777, {25, 0}), 777);
  EXPECT_EQ(SnapToFrame(777, {kMax, 1}), 777);
}

TEST(SnapToFrameTest, SaturatesAtTheEndsOfTheRange) {
  const Rational rates[] = {{24, 1},   {30000, 1001}, {kT, 1},      {kT / 2, 1}, {kMax, kMax},
                            {1, kMax}, {7, 3},        {kMin, kMin}, {kT * 2, 3}};
  for (const Rational& rate : rates) {
    for (const int64_t ticks : {kMax, kMax - 1, kMin, kMin + 1, int64_t{0}}) {
      const int64_t snapped = SnapToFrame(ticks, rate);
      const int64_t index = FrameIndexAt(ticks, rate);
      const int64_t start = FrameStartTicks(index, rate);
      const int64_t next = index == kMax ? kMax : FrameStartTicks(index + 1, rate);
      if (FrameDuration(rate) > 0) {
        EXPECT_TRUE(snapped == start || snapped == next)
            << ticks << " @ " << rate.num << "/" << rate.den;
      } else {
        EXPECT_EQ(snapped, ticks);
      }
    }
  }
  EXPECT_EQ(SnapToFrame(kMax, {kT, 1}), kMax);
  EXPECT_EQ(SnapToFrame(kMin, {kT, 1}), kMin);
  // The last whole second is nearer than the next one, which could not be held anyway.
  EXPECT_EQ(SnapToFrame(kMax, {1, 1}), 9223372017216000000);
}

TEST(UnitsAndTimestampsTest, ConvertWithRounding) {
  EXPECT_EQ(UnitsFromTicks(kT, 48000), 48000);
  EXPECT_EQ(UnitsFromTicks(kT / 48000 / 2, 48000), 1);  // half a sample rounds up
  EXPECT_EQ(UnitsFromTicks(-kT / 48000 / 2, 48000), -1);
  EXPECT_EQ(UnitsFromTicks(kT, 0), 0);
  EXPECT_EQ(UnitsFromTicks(kT, -48000), 0);
  EXPECT_EQ(UnitsFromTicks(kMax, std::numeric_limits<int32_t>::max()), 77975563032811761);
  EXPECT_EQ(UnitsFromTicks(kMin, std::numeric_limits<int32_t>::max()), -77975563032811761);

  EXPECT_EQ(TimestampFromTicks(kT, {1, 90000}), 90000);
  EXPECT_EQ(TimestampFromTicks(kT, {1001, 30000}), 30);
  EXPECT_EQ(TimestampFromTicks(kT, {0, 1}), 0);
  EXPECT_EQ(TimestampFromTicks(kT, {1, 0}), 0);
  EXPECT_EQ(TimestampFromTicks(kMax, {1, kMax}), kMax);
  EXPECT_EQ(TimestampFromTicks(kMin, {1, kMax}), kMin);
  // num × ticks per second passes the 64-bit range; expected values computed exactly.
  EXPECT_EQ(
      TimestampFromTicks(1740816960299813499LL, {-4509888567373908962LL, 8873059910062537880LL}),
      -13483407);
  EXPECT_EQ(
      TimestampFromTicks(-6154455751321388569LL, {-2283843713220567526LL, -8456137123934062493LL}),
      -89708628);
  EXPECT_EQ(TimestampFromTicks(kT * 36, {kMax, kMax}), 36);
}

}  // namespace
}  // namespace crl
