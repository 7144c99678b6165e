#include "platform/files/network_path.h"

#include <array>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/files/posix_file.h"

namespace crl::platform {
namespace {

constexpr std::size_t kMaxMountTableBytes = 16 * 1024 * 1024;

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

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    fields.push_back(line.substr(0, end));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end);
  }
  return fields;
}

// Mount points escape space, tab, newline and backslash as a backslash and three octal digits.
std::string Unescape(std::string_view text) {
  const auto octal = [&](std::size_t k) { return text[k] >= '0' && text[k] <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool MountPointContains(std::string_view mount_point, std::string_view path) {
  if (mount_point == "/") return !path.empty() && path.front() == '/';
  if (path.compare(0, mount_point.size(), mount_point) != 0) return false;
  return path.size() == mount_point.size() || path[mount_point.size()] == '/';
}

}  // namespace

bool IsNetworkPathInMountTable(std::string_view mountinfo, const std::filesystem::path& path) {
  const std::string& text = path.native();
  std::size_t best_length = 0;
  bool best_is_network = false;
  bool found = false;
  while (!mountinfo.empty()) {
    const std::size_t end = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);

    // id parent major:minor root mount-point options [optional...] - type source options
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 7) continue;
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-")
      ++separator;
    if (separator + 1 >= fields.size()) continue;

    const std::string mount_point = Unescape(fields[4]);
    if (!MountPointContains(mount_point, text)) continue;
    if (!found || mount_point.size() >= best_length) {
      found = true;
      best_length = mount_point.size();
      best_is_network = IsNetworkFileSystemType(fields[separator + 1]);
    }
  }
  return best_is_network;
}

bool IsNetworkPath(const std::filesystem::path& path) {
  const std::filesystem::path absolute = MakeAbsolutePath(path);
  if (absolute.empty()) return false;
  const auto table = ReadRegularFile("/proc/self/mountinfo", kMaxMountTableBytes);
  return table && IsNetworkPathInMountTable(*table, absolute);
}

}  // namespace crl::platform
