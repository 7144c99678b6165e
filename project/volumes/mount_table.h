#pragma once

#include <filesystem>

#include "platform/files/mount_table.h"

namespace rhv::project {

// True when the mount's block device, or the disk that holds it as a partition, says in sysfs
// that its medium is removable. `sysRoot` is "/sys" outside tests.
bool IsOnRemovableDevice(const crl::platform::MountEntry& mount,
                         const std::filesystem::path& sysRoot = "/sys");

}  // namespace rhv::project
