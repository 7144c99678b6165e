#pragma once

#include <string_view>

#include "platform/system/system_status.h"

namespace crl::platform {

// Fills the process's fields of `status` from the text of /proc/<pid>/status; true when the
// resident size was there.
bool ParseProcessMemory(std::string_view procStatus, MemoryStatus& status);

// Fills the machine's fields of `status` from the text of /proc/meminfo; true when the total was
// there. Kernels without MemAvailable give MemFree instead.
bool ParseMachineMemory(std::string_view memInfo, MemoryStatus& status);

}  // namespace crl::platform
