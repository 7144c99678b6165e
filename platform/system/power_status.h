#pragma once

#include <filesystem>

#include "platform/system/system_status.h"

namespace crl::platform {

// The power status as the kernel describes it: `powerSupplies` is a folder like
// /sys/class/power_supply, `platformProfile` a file like /sys/firmware/acpi/platform_profile.
// Known when the folder can be read, so a desktop without any supply is known and not on battery.
// On battery when a system battery is present, no external supply is online, and either some
// external supply is listed (and offline) or the battery reports that it is discharging.
// Batteries of peripherals (scope "Device": mice, headsets) are left out. Battery saver is the
// "low-power" platform profile.
PowerStatus ReadPowerStatus(const std::filesystem::path& powerSupplies,
                            const std::filesystem::path& platformProfile);

}  // namespace crl::platform
