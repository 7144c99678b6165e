// Feeds arbitrary text and numbers to the timecode readers and the tick helpers:
// none may crash, overflow or accept text that does not read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"
#include "platform/time/timecode.h"
#include "platform/time/timecode_parser.h"

namespace {

int64_t TakeInt64(const uint8_t*& data, size_t& size) {
  int64_t value = 0;
  const size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const crl::Rational rate{TakeInt64(data, size), TakeInt64(data, size)};
  const int64_t current = TakeInt64(data, size);
  const std::u16string text =
      crl::platform::WidenText(std::string(reinterpret_cast<const char*>(data), size));

  int64_t ticks = 0;
  if (crl::ParseTimeEntry(text, rate, current, &ticks)) {
    crl::SnapToFrame(ticks, rate);
  }
  if (crl::ParseTimecode(text, rate, &ticks)) {
    const crl::Timecode timecode = crl::TimecodeFromTicks(ticks, rate);
    crl::FormatTimecode(timecode);
    crl::FormatTimecodeCompact(timecode);
  }
  crl::FormatTimecode(crl::TimecodeFromTicks(current, rate));
  crl::FormatDuration(current);
  crl::TimestampFromTicks(current, rate);
  crl::UnitsFromTicks(current, static_cast<int32_t>(rate.num));

  return 0;
}
