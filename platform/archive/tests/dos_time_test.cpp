#include "platform/archive/dos_time.h"

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

std::tm Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

TEST(DosTimeTest, PacksLocalTimeIntoTheZipFields) {
  struct Case {
    std::tm local;
    std::uint16_t time;
    std::uint16_t date;
  };
  const Case cases[] = {
      {Local(1980, 1, 1, 0, 0, 0), 0, (1 << 5) | 1},
      // Seconds are halved and rounded down.
      {Local(2024, 3, 15, 13, 45, 59), (13 << 11) | (45 << 5) | 29, (44 << 9) | (3 << 5) | 15},
      {Local(2000, 12, 31, 23, 59, 58), (23 << 11) | (59 << 5) | 29, (20 << 9) | (12 << 5) | 31},
      // Before 1980 the year field is 0; past 2107 it stays at its 7-bit maximum.
      {Local(1975, 6, 2, 8, 0, 1), (8 << 11), (6 << 5) | 2},
      {Local(2200, 6, 2, 0, 0, 0), 0, (127 << 9) | (6 << 5) | 2},
  };
  for (const Case& c : cases) {
    const DosDateTime stamp = ToDosDateTime(c.local);
    EXPECT_EQ(stamp.time, c.time) << c.local.tm_year;
    EXPECT_EQ(stamp.date, c.date) << c.local.tm_year;
  }
}

}  // namespace
}  // namespace crl::platform
