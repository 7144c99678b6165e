#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rhv::exporting {

inline constexpr int64_t kTicksPerMillisecond = 254016000;

// SubRip treats only spaces and tabs as padding around times and lines.
bool IsSpaceOrTab(char c);
std::string_view TrimSpacesAndTabs(std::string_view text);

// "hh:mm:ss,mmm" of a tick count, floored to the millisecond; hours are not wrapped at 24 and
// take more than two digits when needed. Counts below 1 format as 0.
std::string FormatSubRipTime(int64_t tick);

// Reads "h:m:s,f" or "h:m:s.f" (one to three fraction digits, at least 10 bytes after trimming
// spaces and tabs); anything after a space or tab following the fraction, such as position
// data, is ignored. Minutes and seconds at most 59; hours unbounded but the result must fit
// 64-bit ticks. Leaves `tick` untouched on failure; `tick` may be null.
bool ParseSubRipTime(std::string_view text, int64_t* tick);

// A line that reads as a cue's timing line: "-->" between two readable times with the end after
// the start. The reader uses it to find blocks, the writer to escape text lines that would be
// mistaken for one. `start` and `end` may be null.
bool ReadSubRipTimingLine(std::string_view line, int64_t* start, int64_t* end);

}  // namespace rhv::exporting
