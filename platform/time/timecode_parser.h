#pragma once

#include <cstdint>
#include <string_view>

#include "platform/time/rational.h"

namespace crl {

// Reads a timecode such as "01:02:03:04", "-1:00.12" or "5000" (fields split by ":", ";" or
// "."; one to four of them, from the right: frames, seconds, minutes, hours). With ";" at a
// drop-frame rate the labels are read as drop-frame timecode. On success stores the ticks of
// the frame's start in *out; fails, leaving *out alone, on anything else, including a count
// beyond the 64-bit range.
bool ParseTimecode(std::u16string_view text, Rational rate, int64_t* out);

// Reads what a user may type into a timecode field, given the field's current time:
// "+10" / "-10" frames from the current time, ".10" frame 10, "10." 10 seconds, "2.." 2
// minutes, "1..." one hour, a timecode as ParseTimecode reads it, or packed digits HHMMSSFF
// ("130" is 1 second and 30 frames). Fails, leaving *out alone, when the text is none of
// these or its time does not fit in 64 bits.
bool ParseTimeEntry(std::u16string_view text, Rational rate, int64_t current, int64_t* out);

}  // namespace crl
