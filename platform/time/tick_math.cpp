#include "platform/time/tick_math.h"

#include <limits>

#include "platform/time/saturating_ticks.h"

namespace crl {
namespace {

using Int128 = __int128;
using Uint128 = unsigned __int128;

constexpr uint64_t kUint64Max = std::numeric_limits<uint64_t>::max();
using ticks::Magnitude;

Uint128 Magnitude(Int128 value) {
  return value < 0 ? Uint128{0} - static_cast<Uint128>(value) : static_cast<Uint128>(value);
}

// |a| × |b| ÷ |c| with the quotient saturated at 2^64 − 1. b and c stay below 2^126 (they
// are at most a 64-bit value times the tick rate), which keeps every step inside 128 bits.
uint64_t QuotientMagnitude(uint64_t a, Uint128 b, Uint128 c, bool round) {
  // The product as 192 bits: high (64) and low (128).
  const Uint128 lowPart = static_cast<Uint128>(a) * static_cast<uint64_t>(b);
  const Uint128 highPart = static_cast<Uint128>(a) * static_cast<uint64_t>(b >> 64);
  const Uint128 low = lowPart + (static_cast<Uint128>(static_cast<uint64_t>(highPart)) << 64);
  const uint64_t high = static_cast<uint64_t>(highPart >> 64) + (low < lowPart ? 1 : 0);

  // The quotient fits in 64 bits exactly when the product is below c × 2^64.
  const uint64_t cHigh = static_cast<uint64_t>(c >> 64);
  const Uint128 cLow = static_cast<Uint128>(static_cast<uint64_t>(c)) << 64;
  if (high > cHigh || (high == cHigh && low >= cLow)) return kUint64Max;

  uint64_t quotient = 0;
  Uint128 remainder = 0;
  if (high == 0) {
    quotient = static_cast<uint64_t>(low / c);
    remainder = low % c;
  } else {
    // Long division of the last 64 bits; the upper part is already below c.
    remainder = (static_cast<Uint128>(high) << 64) | (low >> 64);
    const uint64_t tail = static_cast<uint64_t>(low);
    for (int bit = 63; bit >= 0; --bit) {
      remainder = (remainder << 1) | ((tail >> bit) & 1);
      if (remainder >= c) {
        remainder -= c;
        quotient |= uint64_t{1} << bit;
      }
    }
  }
  if (round && remainder >= c - remainder && quotient != kUint64Max) ++quotient;
  return quotient;
}

// a × b ÷ c for the wider factors that rates times the tick rate produce.
int64_t MulDivWide(int64_t a, Int128 b, Int128 c, bool round) {
  if (c == 0) return 0;
  const bool negative = ((a < 0) != (b < 0)) != (c < 0);
  const uint64_t quotient = QuotientMagnitude(Magnitude(a), Magnitude(b), Magnitude(c), round);
  if (!negative) return quotient > uint64_t{ticks::kTickMax} ? ticks::kTickMax : static_cast<int64_t>(quotient);
  if (quotient > uint64_t{ticks::kTickMax}) return ticks::kTickMin;
  return -static_cast<int64_t>(quotient);
}

Int128 TicksTimes(int64_t value) {
  return static_cast<Int128>(value) * kTicksPerSecond;
}

}  // namespace

int64_t MulDiv128(int64_t a, int64_t b, int64_t c) {
  return MulDivWide(a, b, c, true);
}

int64_t MulDiv128Truncated(int64_t a, int64_t b, int64_t c) {
  return MulDivWide(a, b, c, false);
}

bool IsUsableRate(Rational rate) {
  return rate.num != 0 && rate.den != 0;
}

int64_t FrameStartTicks(int64_t frame, Rational rate) {
  if (!IsUsableRate(rate)) return 0;
  return MulDivWide(frame, TicksTimes(rate.den), rate.num, true);
}

int64_t FrameDuration(Rational rate) {
  return FrameStartTicks(1, rate);
}

int64_t TimecodeFramesPerSecond(Rational rate) {
  if (!IsUsableRate(rate)) return 0;
  Int128 num = rate.num;
  Int128 den = rate.den;
  // The ceiling of the quotient, so -30/-1 counts 30 like 30/1.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Int128 fps = (num + den - 1) / den;
  return fps > ticks::kTickMax ? ticks::kTickMax : static_cast<int64_t>(fps);
}

int64_t FrameIndexAt(int64_t ticks, Rational rate) {
  if (!IsUsableRate(rate)) return 0;
  const int64_t duration = FrameDuration(rate);
  if (duration <= 0) return 0;
  int64_t index = ticks / duration;
  if (ticks % duration != 0 && ticks < 0) --index;
  return index;
}

int64_t SnapToFrame(int64_t ticks, Rational rate) {
  if (!IsUsableRate(rate)) return ticks;
  const int64_t duration = FrameDuration(rate);
  if (duration <= 0) return ticks;
  const int64_t index = FrameIndexAt(ticks, rate);
  const int64_t start = FrameStartTicks(index, rate);
  // Past the last representable frame the next start saturates like every tick result.
  const int64_t next = index == ticks::kTickMax ? ticks::kTickMax : FrameStartTicks(index + 1, rate);
  const Int128 twiceOffset = 2 * (static_cast<Int128>(ticks) - start);
  return twiceOffset < duration ? start : next;
}

int64_t UnitsFromTicks(int64_t ticks, int32_t unitsPerSecond) {
  if (unitsPerSecond <= 0) return 0;
  return MulDiv128(ticks, unitsPerSecond, kTicksPerSecond);
}

int64_t TimestampFromTicks(int64_t ticks, Rational timeBase) {
  if (timeBase.num == 0 || timeBase.den == 0) return 0;
  return MulDivWide(ticks, timeBase.den, TicksTimes(timeBase.num), true);
}

}  // namespace crl
