#include "project/volumes/mount_table.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/posix_file.h"

namespace rhv::project {
namespace {

constexpr std::size_t kMaxSysfsFlagBytes = 64;

bool SysfsFlagIsSet(const std::filesystem::path& file) {
  const std::optional<std::string> text = crl::platform::ReadRegularFile(file, kMaxSysfsFlagBytes);
  return text && !text->empty() && (*text)[0] == '1';
}

// The device's own flag, then its parent's: a partition has no "removable" of its own. The ".."
// is left for the kernel to resolve after following the device link, so it must not be
// normalised away.
bool DeviceFolderIsRemovable(const std::filesystem::path& folder) {
  return SysfsFlagIsSet(folder / "removable") || SysfsFlagIsSet(folder / ".." / "removable");
}

}  // namespace

bool IsOnRemovableDevice(const crl::platform::MountEntry& mount,
                         const std::filesystem::path& sysRoot) {
  if (mount.deviceMajor != 0) {
    const std::string number =
        std::to_string(mount.deviceMajor) + ":" + std::to_string(mount.deviceMinor);
    if (DeviceFolderIsRemovable(sysRoot / "dev" / "block" / number)) return true;
  }
  // File systems such as btrfs report an anonymous device number; their source still names the
  // block device.
  constexpr std::string_view kDevices = "/dev/";
  if (mount.source.starts_with(kDevices)) {
    const std::string name = mount.source.substr(kDevices.size());
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
      return DeviceFolderIsRemovable(sysRoot / "class" / "block" / name);
    }
  }
  return false;
}

}  // namespace rhv::project
