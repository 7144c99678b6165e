#pragma once

#include <cstdint>
#include <string>

#include "platform/time/rational.h"

namespace crl {

struct Timecode {
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  int32_t frames = 0;
  bool negative = false;
  bool dropFrame = false;

  friend bool operator==(const Timecode&, const Timecode&) = default;
};

// True for the NTSC rates 30000/1001 and 60000/1001 in any equivalent form (60000/2002),
// which count in drop-frame timecode.
bool IsDropFrameRate(Rational rate);

// The SMPTE timecode of the frame that holds |ticks| (drop-frame counting at the NTSC rates),
// with negative set for times before zero. All zero for an unusable rate. Fields that cannot
// hold an absurd rate's numbers saturate at INT32_MAX.
Timecode TimecodeFromTicks(int64_t ticks, Rational rate);

// "01:02:03:04", with ";" before the frames in drop-frame timecode and "-" in front when
// negative.
std::u16string FormatTimecode(const Timecode& timecode);
// Leaves out zero hours ("02:03:04"), and zero minutes too ("03:04").
std::u16string FormatTimecodeCompact(const Timecode& timecode);

// "1:02:03" from an hour on, else "2:03"; whole seconds, truncated, no frames.
std::u16string FormatDuration(int64_t ticks);

}  // namespace crl
