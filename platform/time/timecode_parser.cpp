#include "platform/time/timecode_parser.h"

#include <array>
#include <limits>
#include <optional>

#include "platform/text/text_scan.h"
#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "platform/time/timecode.h"

namespace crl {
namespace {

using Int128 = __int128;

constexpr int64_t kLargestField = 1000000;

bool IsFieldSeparator(char16_t unit) {
  return unit == u':' || unit == u';' || unit == u'.';
}

bool HasFieldSeparator(std::u16string_view text) {
  for (const char16_t unit : text) {
    if (IsFieldSeparator(unit)) return true;
  }
  return false;
}

// The frame count as ticks; nothing when the conversion saturated.
std::optional<int64_t> UnsaturatedTicks(int64_t frames, Rational rate) {
  const int64_t ticks = FrameStartTicks(frames, rate);
  if (ticks == ticks::kTickMax || ticks == ticks::kTickMin) return std::nullopt;
  return ticks;
}

// Drop-frame labels skip fps ÷ 15 numbers at every minute that is not a tenth one.
Int128 DroppedLabels(Int128 totalMinutes, int64_t fps) {
  return (totalMinutes - totalMinutes / 10) * (fps / 15);
}

}  // namespace

bool ParseTimecode(std::u16string_view text, Rational rate, int64_t* out) {
  if (out == nullptr || !IsUsableRate(rate)) return false;
  text = platform::text_scan::TrimWhiteSpace(text);
  if (text.empty()) return false;
  const bool negative = text.front() == u'-';
  if (negative) {
    text.remove_prefix(1);
    if (text.empty()) return false;
  }

  std::array<int64_t, 4> fields{};
  size_t fieldCount = 0;
  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < text.size() && !IsFieldSeparator(text[end]))
      ++end;
    if (fieldCount == fields.size()) return false;
    const auto value = platform::text_scan::ParseDigits(text.substr(start, end - start), kLargestField);
    if (!value) return false;
    fields[fieldCount++] = *value;
    if (end == text.size()) break;
    start = end + 1;
  }

  const int64_t fps = TimecodeFramesPerSecond(rate);
  if (fps < 1) return false;

  // Read from the right: frames, seconds, minutes, hours.
  std::array<int64_t, 4> fromRight{};
  for (size_t i = 0; i < fieldCount; ++i)
    fromRight[i] = fields[fieldCount - 1 - i];
  const int64_t frames = fromRight[0];
  const int64_t seconds = fromRight[1];
  const int64_t minutes = fromRight[2];
  const int64_t hours = fromRight[3];
  if (fieldCount >= 2 && (frames >= fps || seconds > 59 || minutes > 59)) return false;

  const Int128 totalMinutes = Int128{hours} * 60 + minutes;
  Int128 count = (totalMinutes * 60 + seconds) * fps + frames;
  if (IsDropFrameRate(rate) && text.find(u';') != std::u16string_view::npos) {
    count -= DroppedLabels(totalMinutes, fps);
  }
  // Fields up to a million at a huge rate can name a frame past the 64-bit range.
  if (count > ticks::kTickMax) return false;
  const int64_t frameCount = static_cast<int64_t>(count);
  *out = FrameStartTicks(negative ? -frameCount : frameCount, rate);
  return true;
}

bool ParseTimeEntry(std::u16string_view text, Rational rate, int64_t current, int64_t* out) {
  if (out == nullptr || !IsUsableRate(rate)) return false;
  text = platform::text_scan::TrimWhiteSpace(text);
  if (text.empty()) return false;

  // Relative frames: "+10", "-10".
  if (text.size() > 1 && (text.front() == u'+' || text.front() == u'-') &&
      !HasFieldSeparator(text)) {
    const auto count = platform::text_scan::ParseDigits(text.substr(1), ticks::kTickMax);
    if (!count) return false;
    const auto ticks = UnsaturatedTicks(*count, rate);
    if (!ticks) return false;
    int64_t result = 0;
    const bool overflow = text.front() == u'+' ? __builtin_add_overflow(current, *ticks, &result)
                                               : __builtin_sub_overflow(current, *ticks, &result);
    if (overflow) return false;
    *out = result;
    return true;
  }

  // Absolute frames: ".10".
  if (text.front() == u'.') {
    const auto count = platform::text_scan::ParseDigits(text.substr(1), ticks::kTickMax);
    if (!count) return false;
    const auto ticks = UnsaturatedTicks(*count, rate);
    if (!ticks) return false;
    *out = *ticks;
    return true;
  }

  // Whole seconds, minutes or hours: "10.", "2..", "1...".
  if (text.back() == u'.') {
    size_t dots = 0;
    while (dots < text.size() && text[text.size() - 1 - dots] == u'.')
      ++dots;
    if (dots > 3) return false;
    const auto count = platform::text_scan::ParseDigits(text.substr(0, text.size() - dots), ticks::kTickMax);
    if (!count) return false;
    constexpr std::array<int64_t, 3> kUnitSeconds = {1, 60, 3600};
    const int64_t fps = TimecodeFramesPerSecond(rate);
    const Int128 seconds = Int128{*count} * kUnitSeconds[dots - 1];
    // Checked in two steps so that the product itself stays inside 128 bits.
    if (fps != 0 && seconds > ticks::kTickMax) return false;
    const Int128 frames = seconds * fps;
    if (frames > ticks::kTickMax || frames < ticks::kTickMin) return false;
    const auto ticks = UnsaturatedTicks(static_cast<int64_t>(frames), rate);
    if (!ticks) return false;
    *out = *ticks;
    return true;
  }

  if (HasFieldSeparator(text)) return ParseTimecode(text, rate, out);

  // Packed digits HHMMSSFF, read from the right; fields are not limited ("99" seconds).
  const auto value = platform::text_scan::ParseDigits(text, ticks::kTickMax);
  if (!value) return false;
  const int64_t frames = *value % 100;
  const int64_t seconds = (*value / 100) % 100;
  const int64_t minutes = (*value / 10000) % 100;
  const int64_t hours = *value / 1000000;
  const int64_t fps = TimecodeFramesPerSecond(rate);
  const Int128 totalMinutes = Int128{hours} * 60 + minutes;
  Int128 count = (totalMinutes * 60 + seconds) * fps + frames;
  if (count > ticks::kTickMax) return false;
  if (IsDropFrameRate(rate) && minutes <= 59 && seconds <= 59 && frames < fps) {
    count -= DroppedLabels(totalMinutes, fps);
    if (count < 0) return false;
  }
  if (count < ticks::kTickMin) return false;
  const auto ticks = UnsaturatedTicks(static_cast<int64_t>(count), rate);
  if (!ticks) return false;
  *out = *ticks;
  return true;
}

}  // namespace crl
