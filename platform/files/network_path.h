#pragma once

#include <filesystem>
#include <string_view>

namespace crl::platform {

// True when the path lies on a network file system (NFS, SMB/CIFS, SSHFS, 9P, AFS, Ceph,
// GlusterFS and the like). Answered from /proc/self/mountinfo and the path's text alone: the
// path itself is never touched, so a dead network mount cannot block the caller. Symbolic links
// are not followed for the same reason.
bool IsNetworkPath(const std::filesystem::path& path);

// The same answer for an absolute, normal path against the text of a mountinfo table: the
// type of the mount with the longest mount point that contains the path decides, and of two
// mounts on one point the later one, which covers the earlier.
bool IsNetworkPathInMountTable(std::string_view mountinfo, const std::filesystem::path& path);

}  // namespace crl::platform
