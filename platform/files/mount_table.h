#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

// One line of /proc/self/mountinfo, as far as callers need it.
struct MountEntry {
  std::string mountPoint;         // unescaped
  std::string fsType;             // unescaped
  std::string source;             // unescaped
  std::uint32_t deviceMajor = 0;  // 0 for file systems without a block device of their own
  std::uint32_t deviceMinor = 0;
};

// The mounts of a mountinfo text in table order. Malformed lines, and mount points that are not
// valid UTF-8 (they cannot be named in UTF-16 paths), are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view mountinfo);

// The text of /proc/self/mountinfo, or nothing when it cannot be read. Reading it lists the
// mounts without touching them, so a dead network mount cannot block it.
std::optional<std::string> ReadMountTableText();

// True when `path` (absolute and lexically normal) is `mountPoint` or lies below it.
bool MountPointContains(std::string_view mountPoint, std::string_view path);

// The mount on exactly `mountPoint`; of two mounts on one point the later, which covers the
// earlier. Null when nothing is mounted there.
const MountEntry* FindMountAt(const std::vector<MountEntry>& mounts, std::string_view mountPoint);

}  // namespace crl::platform
