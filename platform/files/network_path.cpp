#include "platform/files/network_path.h"

#include <array>
#include <vector>

#include "platform/files/mount_table.h"
#include "platform/files/paths.h"

namespace crl::platform {
namespace {

bool IsNetworkFileSystemType(std::string_view type) {
  static constexpr std::array<std::string_view, 22> kTypes = {
      "nfs",
      "nfs4",
      "cifs",
      "smb3",
      "smbfs",
      "ncpfs",
      "9p",
      "afs",
      "ceph",
      "glusterfs",
      "lustre",
      "gpfs",
      "davfs",
      "sshfs",
      "fuse.sshfs",
      "fuse.glusterfs",
      "fuse.ceph-fuse",
      "fuse.s3fs",
      "fuse.rclone",
      "fuse.gcsfuse",
      "fuse.davfs2",
      "fuse.gvfsd-fuse",
  };
  for (std::string_view known : kTypes) {
    if (type == known) return true;
  }
  return false;
}

}  // namespace

bool IsNetworkPathInMountTable(std::string_view mountinfo, const std::filesystem::path& path) {
  const std::vector<MountEntry> mounts = ParseMountTable(mountinfo);
  const MountEntry* holder = nullptr;
  for (const MountEntry& mount : mounts) {
    // ">=": of two mounts on one point the later covers the earlier.
    if (MountPointContains(mount.mountPoint, path.native()) &&
        (holder == nullptr || mount.mountPoint.size() >= holder->mountPoint.size())) {
      holder = &mount;
    }
  }
  return holder != nullptr && IsNetworkFileSystemType(holder->fsType);
}

bool IsNetworkPath(const std::filesystem::path& path) {
  const std::filesystem::path absolute = MakeAbsolutePath(path);
  if (absolute.empty()) return false;
  const auto table = ReadMountTableText();
  return table && IsNetworkPathInMountTable(*table, absolute);
}

}  // namespace crl::platform
