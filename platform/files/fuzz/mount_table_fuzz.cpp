// Reads fuzz bytes as /proc/self/mountinfo. Every mount read has an absolute UTF-8 mount point
// and no more mounts come out than there are lines; written back as the kernel escapes them,
// the mounts read again as the same mounts; the lookups agree with the table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/mount_table.h"
#include "platform/files/network_path.h"
#include "platform/text/text_conversion.h"

namespace {

using crl::platform::MountEntry;

void Require(bool property) {
  if (!property) __builtin_trap();
}

bool SameMount(const MountEntry& a, const MountEntry& b) {
  return a.mountPoint == b.mountPoint && a.fsType == b.fsType && a.source == b.source &&
         a.deviceMajor == b.deviceMajor && a.deviceMinor == b.deviceMinor;
}

// The kernel's escaping of a mountinfo field: space, tab, line feed and backslash as a
// backslash and three octal digits.
std::string Escaped(std::string_view field) {
  std::string out;
  for (const char c : field) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      const auto byte = static_cast<unsigned char>(c);
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  return out;
}

std::string MountInfoText(const std::vector<MountEntry>& mounts) {
  std::string text;
  int id = 20;
  for (const MountEntry& mount : mounts) {
    text += std::to_string(id) + " 1 " + std::to_string(mount.deviceMajor) + ":" +
            std::to_string(mount.deviceMinor) + " / " + Escaped(mount.mountPoint) +
            " rw,relatime shared:1 - " + Escaped(mount.fsType) + " " + Escaped(mount.source) +
            " rw\n";
    ++id;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<MountEntry> mounts = crl::platform::ParseMountTable(text);

  std::size_t lines = 0;
  for (const char c : text)
    lines += c == '\n' ? 1 : 0;
  Require(mounts.size() <= lines + 1);

  for (const MountEntry& mount : mounts) {
    Require(mount.mountPoint.front() == '/');
    Require(crl::platform::NarrowText(crl::platform::WidenText(mount.mountPoint)) ==
            mount.mountPoint);
    Require(!mount.fsType.empty() && !mount.source.empty());
    Require(crl::platform::MountPointContains(mount.mountPoint, mount.mountPoint));
  }
  // The later of two mounts on one point covers the earlier.
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const MountEntry* covering = &mounts[i];
    for (std::size_t j = i + 1; j < mounts.size(); ++j) {
      if (mounts[j].mountPoint == mounts[i].mountPoint) covering = &mounts[j];
    }
    Require(crl::platform::FindMountAt(mounts, mounts[i].mountPoint) == covering);
  }

  const std::vector<MountEntry> again = crl::platform::ParseMountTable(MountInfoText(mounts));
  Require(again.size() == mounts.size());
  for (std::size_t i = 0; i < mounts.size(); ++i)
    Require(SameMount(again[i], mounts[i]));

  if (!mounts.empty()) {
    (void)crl::platform::IsNetworkPathInMountTable(text, mounts.back().mountPoint);
  }
  return 0;
}
