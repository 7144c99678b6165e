#pragma once

#include <cstdint>

#include "platform/time/rational.h"

namespace crl {

// a × b ÷ c from the exact 128-bit product, halves rounded away from zero. 0 when c is 0;
// a result beyond the 64-bit range saturates at INT64_MAX or INT64_MIN.
int64_t MulDiv128(int64_t a, int64_t b, int64_t c);
// The same, truncated toward zero.
int64_t MulDiv128Truncated(int64_t a, int64_t b, int64_t c);

bool IsUsableRate(Rational rate);

// The start of frame n from the exact rate: n × den × 254016000000 ÷ num, rounded and
// saturated like MulDiv128. The intermediate product is exact even where den × 254016000000
// alone would not fit in 64 bits. 0 for an unusable rate.
int64_t FrameStartTicks(int64_t frame, Rational rate);

// The length of one frame in ticks (FrameStartTicks of frame 1); 0 for an unusable rate.
// At 30000/1001 it is 8475667200.
int64_t FrameDuration(Rational rate);

// Frames counted per timecode second: num/den rounded up (30 at 29.97, 24 at 23.976).
// 0 or less for an unusable or negative rate.
int64_t TimecodeFramesPerSecond(Rational rate);

// The frame that contains the time (rounded toward minus infinity); 0 when the rate is
// unusable or its frame duration is not positive.
int64_t FrameIndexAt(int64_t ticks, Rational rate);

// The start of the nearest frame; a time exactly halfway goes to the later frame. Frame
// starts come from the exact rate. Times are returned unchanged for an unusable rate.
int64_t SnapToFrame(int64_t ticks, Rational rate);

// Ticks as a count of units at unitsPerSecond (audio samples, say); 0 when that is not
// positive.
int64_t UnitsFromTicks(int64_t ticks, int32_t unitsPerSecond);

// Ticks as a stream timestamp in the time base (num/den seconds per unit); 0 when either part
// is 0.
int64_t TimestampFromTicks(int64_t ticks, Rational timeBase);

}  // namespace crl
