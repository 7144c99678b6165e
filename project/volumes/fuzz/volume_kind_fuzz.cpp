// Reads fuzz bytes as /proc/self/mountinfo and classifies each mount against a small sysfs tree:
// one removable disk "sdb" (8:16) with its partition "sdb1" (8:17), linked the way sysfs links
// them. "removable" files that say 1 also lie where only a path that climbs out of the device
// folders could reach them, so any other mount that reads as removable shows such a climb.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/mount_table.h"
#include "platform/files/network_path.h"
#include "platform/testing/fuzz_files.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/volumes/media_volume_monitor.h"
#include "project/volumes/mount_table.h"

namespace {

namespace fs = std::filesystem;
using crl::platform::MountEntry;
using rhv::project::MediaVolumeKind;

void Require(bool property) {
  if (!property) __builtin_trap();
}

// The sysfs root, made once: the tree is only read.
const fs::path& SysRoot() {
  static const fs::path root = [] {
    const fs::path scratch = crl::platform::testing::EmptyScratchFolder();
    const fs::path sys = scratch / "sys";
    fs::create_directories(sys / "devices" / "sdb" / "sdb1");
    fs::create_directories(sys / "dev" / "block");
    fs::create_directories(sys / "class" / "block");
    crl::platform::testing::WriteText(sys / "devices" / "sdb" / "removable", "1\n");
    fs::create_directory_symlink("../../devices/sdb", sys / "dev" / "block" / "8:16");
    fs::create_directory_symlink("../../devices/sdb/sdb1", sys / "dev" / "block" / "8:17");
    fs::create_directory_symlink("../../devices/sdb", sys / "class" / "block" / "sdb");
    fs::create_directory_symlink("../../devices/sdb/sdb1", sys / "class" / "block" / "sdb1");
    for (const fs::path& decoy : {scratch, sys, sys / "dev", sys / "dev" / "block", sys / "class",
                                  sys / "class" / "block", sys / "devices"}) {
      crl::platform::testing::WriteText(decoy / "removable", "1\n");
    }
    return sys;
  }();
  return root;
}

bool OnTheRemovableDisk(const MountEntry& mount) {
  return (mount.deviceMajor == 8 && (mount.deviceMinor == 16 || mount.deviceMinor == 17)) ||
         mount.source == "/dev/sdb" || mount.source == "/dev/sdb1";
}

bool UnderRemovableMediaFolder(std::string_view point) {
  return point.starts_with("/media/") || point.starts_with("/run/media/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view mountinfo(reinterpret_cast<const char*>(data), size);
  const fs::path& sys = SysRoot();
  const std::vector<MountEntry> mounts = crl::platform::ParseMountTable(mountinfo);
  for (const MountEntry& mount : mounts) {
    Require(rhv::project::IsOnRemovableDevice(mount, sys) == OnTheRemovableDisk(mount));

    const MountEntry* covering = crl::platform::FindMountAt(mounts, mount.mountPoint);
    const MediaVolumeKind kind =
        rhv::project::ClassifyVolumeIn(crl::platform::WidenText(mount.mountPoint), mountinfo, sys);
    const bool share = crl::platform::IsNetworkPathInMountTable(mountinfo, mount.mountPoint);
    Require((kind == MediaVolumeKind::kShare) == share);
    if (kind == MediaVolumeKind::kRemovableDrive) {
      Require(UnderRemovableMediaFolder(mount.mountPoint) || OnTheRemovableDisk(*covering));
    }
  }
  return 0;
}
