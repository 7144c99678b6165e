#pragma once

#include <cstdint>
#include <ctime>

namespace crl::platform {

// A time stamp in the MS-DOS form that ZIP headers carry: two seconds' precision, local time,
// years 1980 to 2107.
struct DosDateTime {
  // hour << 11 | minute << 5 | second / 2
  std::uint16_t time = 0;
  // (year - 1980) << 9 | month << 5 | day
  std::uint16_t date = 0;
};

// Years before 1980 are written as 1980 and years after 2107 as 2107: the year field has seven
// bits, and a larger value would spill into the month.
DosDateTime ToDosDateTime(const std::tm& local);

// The current local time.
DosDateTime CurrentDosDateTime();

}  // namespace crl::platform
