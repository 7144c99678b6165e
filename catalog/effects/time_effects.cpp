#include "catalog/effects/time_effects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/time/tick_math.h"
#include "platform/time/timecode.h"

namespace rhv::project {
namespace {

constexpr int kMaxShutterSamples = 16;

std::int64_t ClampWide(__int128 value, std::int64_t lowest, std::int64_t highest) {
  if (value < lowest) return lowest;
  if (value > highest) return highest;
  return static_cast<std::int64_t>(value);
}

}  // namespace

int SlowShutterSampleCount(int shutterIndex, double framesPerSecond) {
  static constexpr double kShutterSeconds[] = {1.0 / 30, 1.0 / 15, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0};
  const int index = std::clamp(shutterIndex, 0, 5);
  // Written so that NaN also counts as too low.
  const double rate = framesPerSecond >= 1.0 ? framesPerSecond : 30.0;
  // Clamped before the conversion so that an absurd rate cannot overflow it.
  const double frames = std::clamp(std::round(kShutterSeconds[index] * rate), 1.0,
                                   static_cast<double>(kMaxShutterSamples));
  return static_cast<int>(frames);
}

int SlowShutterSampleTimes(std::int64_t tick, std::int64_t ticksPerFrame, std::int64_t lowest,
                           std::int64_t highest, int sampleCount, bool hold, std::int64_t* out,
                           int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  if (highest < lowest) highest = lowest;
  if (ticksPerFrame > 0 && sampleCount > 1) {
    const int n = std::min({sampleCount, kMaxShutterSamples, capacity});
    // Wide arithmetic: a huge frame length times the count must not wrap.
    __int128 first = 0;
    if (hold) {
      const std::int64_t q = tick / ticksPerFrame;
      first = static_cast<__int128>(ticksPerFrame) * (q - q % n);
    } else {
      first = static_cast<__int128>(tick) - static_cast<__int128>(ticksPerFrame) * (n - 1);
    }
    int written = 0;
    for (int k = 0; k < n; ++k) {
      const std::int64_t sample =
          ClampWide(first + static_cast<__int128>(ticksPerFrame) * k, lowest, highest);
      if (std::find(out, out + written, sample) == out + written) out[written++] = sample;
    }
    if (written > 0) return written;
  }
  out[0] = std::clamp(tick, lowest, highest);
  return 1;
}

int StepRateFrameStep(double sequenceFramesPerSecond, double rate) {
  const double sequence = sequenceFramesPerSecond >= 1.0 ? sequenceFramesPerSecond : 24.0;
  const double held = rate >= 1.0 ? rate : 1.0;
  if (sequence <= held) return 1;
  const double step = std::round(sequence / held);
  // An absurd sequence rate must not overflow the conversion.
  return static_cast<int>(
      std::clamp(step, 1.0, static_cast<double>(std::numeric_limits<int>::max())));
}

std::int64_t StepRateQuantize(std::int64_t tick, std::int64_t ticksPerFrame, int step) {
  if (ticksPerFrame <= 0 || step < 2) return tick;
  const std::int64_t frame = std::max<std::int64_t>(tick, 0) / ticksPerFrame;
  return ticksPerFrame * (frame - frame % step);
}

std::int64_t FrameHoldSourceTime(std::int64_t tick, std::int64_t clipDuration, bool holdEnd,
                                 const Curve& holds) {
  const std::int64_t last = clipDuration > 0 ? clipDuration - 1 : 0;
  std::int64_t result = 0;
  if (holds.keys.empty()) {
    result = holdEnd ? last : 0;
  } else {
    const std::int64_t t = std::max<std::int64_t>(tick, 0);
    if (holdEnd) {
      const auto* key = std::find_if(holds.keys.begin(), holds.keys.end(),
                                     [&](const CurveKey& k) { return k.time >= t; });
      result = key != holds.keys.end() ? key->time : last;
    } else {
      result = 0;
      for (const CurveKey& key : holds.keys) {
        if (key.time <= t) result = key.time;
      }
    }
  }
  return std::clamp<std::int64_t>(result, 0, last);
}

void TimecodeOverlayLayout(int width, int height, int position, double sizePercent, float* x,
                           float* y, float* boxWidth, float* boxHeight, int* column, int* row) {
  const float w = static_cast<float>(std::max(width, 1));
  const float h = static_cast<float>(std::max(height, 1));
  const int place = std::clamp(position, 0, 5);
  const float size = static_cast<float>(std::clamp(sizePercent, 2.0, 20.0));
  const float s = size * h / 100.0f;
  const float m = 0.025f * std::min(w, h);
  const float p = 0.35f * s;
  const float bw = 2.0f * p + 7.4f * s;
  const float bh = 1.55f * s + p;
  const int c = place % 3;
  const float left = c == 0 ? m : (c == 1 ? (w - bw) / 2.0f : w - bw - m);
  const bool top = place < 3;
  const float topEdge = top ? m : h - bh - m;
  if (x) *x = std::max(left, 0.0f);
  if (y) *y = std::max(topEdge, 0.0f);
  if (boxWidth) *boxWidth = bw;
  if (boxHeight) *boxHeight = bh;
  if (column) *column = c;
  if (row) *row = top ? 0 : 2;
}

std::u16string TimecodeOverlayText(std::int64_t tick, crl::Rational rate, int format) {
  if (rate.num == 0 || rate.den == 0) return u"00:00:00:00";
  if (format == 1) {
    const std::string digits = std::to_string(crl::FrameIndexAt(tick, rate));
    return std::u16string(digits.begin(), digits.end());
  }
  return crl::FormatTimecode(crl::TimecodeFromTicks(tick, rate));
}

}  // namespace rhv::project
