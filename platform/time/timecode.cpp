#include "platform/time/timecode.h"

#include <charconv>
#include <limits>
#include <numeric>
#include <string_view>

#include "platform/text/text_conversion.h"
#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"

namespace crl {
namespace {

using ticks::Magnitude;

int32_t SaturatedInt32(uint64_t value) {
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value > kMax ? kMax : value);
}

// printf's "%02d": at least two characters, zeros after any sign.
void AppendTwoDigits(std::string& text, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string_view written(digits, static_cast<size_t>(end - digits));
  if (written.size() < 2) text += '0';
  text += written;
}

void AppendNumber(std::string& text, uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

char FrameSeparator(const Timecode& timecode) {
  return timecode.dropFrame ? ';' : ':';
}

}  // namespace

bool IsDropFrameRate(Rational rate) {
  if (rate.den == 0 || rate.num == 0) return false;
  const uint64_t divisor = std::gcd(Magnitude(rate.num), Magnitude(rate.den));
  const uint64_t num = Magnitude(rate.num) / divisor;
  const uint64_t den = Magnitude(rate.den) / divisor;
  const bool positive = (rate.num < 0) == (rate.den < 0);
  return positive && den == 1001 && (num == 30000 || num == 60000);
}

Timecode TimecodeFromTicks(int64_t ticks, Rational rate) {
  Timecode timecode;
  if (!IsUsableRate(rate)) return timecode;
  timecode.dropFrame = IsDropFrameRate(rate);
  timecode.negative = ticks < 0;

  const int64_t duration = FrameDuration(rate);
  const uint64_t count = duration > 0 ? Magnitude(ticks) / static_cast<uint64_t>(duration) : 0;
  const int64_t fpsValue = TimecodeFramesPerSecond(rate);
  if (fpsValue <= 0) return timecode;
  const uint64_t fps = static_cast<uint64_t>(fpsValue);

  uint64_t frames = 0;
  uint64_t totalSeconds = 0;
  if (!timecode.dropFrame) {
    frames = count % fps;
    totalSeconds = count / fps;
  } else {
    // Drop-frame counting: every minute but each tenth skips the first d frame labels.
    const uint64_t skipped = fps / 15;
    const uint64_t perMinute = 60 * fps - skipped;
    const uint64_t perTenMinutes = 10 * perMinute + skipped;
    const uint64_t tens = count / perTenMinutes;
    const uint64_t rest = count % perTenMinutes;
    uint64_t minute = 0;
    uint64_t label = rest;
    if (rest >= skipped + perMinute) {
      minute = (rest - skipped) / perMinute;
      label = (rest - skipped) % perMinute + skipped;
    }
    frames = label % fps;
    totalSeconds = (10 * tens + minute) * 60 + label / fps;
  }
  timecode.frames = SaturatedInt32(frames);
  timecode.seconds = static_cast<int32_t>(totalSeconds % 60);
  timecode.minutes = static_cast<int32_t>((totalSeconds / 60) % 60);
  timecode.hours = SaturatedInt32(totalSeconds / 3600);
  return timecode;
}

std::u16string FormatTimecode(const Timecode& timecode) {
  std::string text = timecode.negative ? "-" : "";
  AppendTwoDigits(text, timecode.hours);
  text += ':';
  AppendTwoDigits(text, timecode.minutes);
  text += ':';
  AppendTwoDigits(text, timecode.seconds);
  text += FrameSeparator(timecode);
  AppendTwoDigits(text, timecode.frames);
  return platform::WidenText(text);
}

std::u16string FormatTimecodeCompact(const Timecode& timecode) {
  if (timecode.hours != 0) return FormatTimecode(timecode);
  std::string text = timecode.negative ? "-" : "";
  if (timecode.minutes != 0) {
    AppendTwoDigits(text, timecode.minutes);
    text += ':';
  }
  AppendTwoDigits(text, timecode.seconds);
  text += FrameSeparator(timecode);
  AppendTwoDigits(text, timecode.frames);
  return platform::WidenText(text);
}

std::u16string FormatDuration(int64_t ticks) {
  constexpr uint64_t kSecond = static_cast<uint64_t>(kTicksPerSecond);
  const uint64_t magnitude = Magnitude(ticks);
  const uint64_t hours = magnitude / (3600 * kSecond);
  const uint64_t minutes = (magnitude / (60 * kSecond)) % 60;
  const uint64_t seconds = (magnitude / kSecond) % 60;
  std::string text = ticks < 0 ? "-" : "";
  if (hours >= 1) {
    AppendNumber(text, hours);
    text += ':';
    AppendTwoDigits(text, static_cast<int64_t>(minutes));
  } else {
    AppendNumber(text, minutes);
  }
  text += ':';
  AppendTwoDigits(text, static_cast<int64_t>(seconds));
  return platform::WidenText(text);
}

}  // namespace crl
