#pragma once

#include <cstdint>
#include <string>

#include "platform/time/rational.h"
#include "project/animation/curve.h"

namespace rhv::project {

// Frames a Slow Shutter blends: the shutter time (choice 0..5: 1/30 s .. 1 s) times the frame
// rate, 1..16. A rate below 1 counts as 30.
int SlowShutterSampleCount(int shutterIndex, double framesPerSecond);

// Writes the distinct source ticks a Slow Shutter blends at tick t into `out` and returns how
// many. "Roll" blends the frames ending at t; "Hold" blends a fixed block and repeats it for the
// whole block. Every tick lies in lowest..highest. 0 when there is no room to write.
int SlowShutterSampleTimes(std::int64_t tick, std::int64_t ticksPerFrame, std::int64_t lowest,
                           std::int64_t highest, int sampleCount, bool hold, std::int64_t* out,
                           int capacity);

// Sequence frames each held frame of a Step Rate lasts, at least 1.
int StepRateFrameStep(double sequenceFramesPerSecond, double rate);
// The first tick of the step that holds t.
std::int64_t StepRateQuantize(std::int64_t tick, std::int64_t ticksPerFrame, int step);

// The clip-local tick a Frame Hold shows: the hold point (a key of "Holds") at or before t when
// holding the start, at or after t when holding the end; clamped to the clip.
std::int64_t FrameHoldSourceTime(std::int64_t tick, std::int64_t clipDuration, bool holdEnd,
                                 const Curve& holds);

// Where the Timecode overlay's box sits in a frame (single precision, like the renderer).
// Outputs that are null are skipped.
void TimecodeOverlayLayout(int width, int height, int position, double sizePercent, float* x,
                           float* y, float* boxWidth, float* boxHeight, int* column, int* row);

// "01:02:03:04" (format 0) or the frame number (format 1); "00:00:00:00" for an unusable rate.
std::u16string TimecodeOverlayText(std::int64_t tick, crl::Rational rate, int format);

}  // namespace rhv::project
