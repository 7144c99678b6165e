#include "platform/archive/dos_time.h"

#include <algorithm>

namespace crl::platform {

DosDateTime ToDosDateTime(const std::tm& local) {
  const int year = std::clamp(local.tm_year + 1900, 1980, 1980 + 127);
  DosDateTime stamp;
  stamp.date =
      static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  stamp.time =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return stamp;
}

DosDateTime CurrentDosDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    // The earliest stamp the form can hold: 1980-01-01 00:00.
    local = std::tm{};
    local.tm_year = 80;
    local.tm_mday = 1;
  }
  return ToDosDateTime(local);
}

}  // namespace crl::platform
