#include "platform/files/mount_table.h"

#include <charconv>

#include "platform/files/posix_file.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr std::size_t kMaxMountTableBytes = 16 * 1024 * 1024;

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

// Mount points, types and sources escape space, tab, newline and backslash as a backslash and
// three octal digits.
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

bool ParseNumber(std::string_view text, std::uint32_t* out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && end == text.data() + text.size();
}

bool IsValidUtf8(const std::string& text) {
  return NarrowText(WidenText(text)) == text;
}

}  // namespace

std::vector<MountEntry> ParseMountTable(std::string_view mountinfo) {
  std::vector<MountEntry> mounts;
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
    if (separator + 2 >= fields.size()) continue;

    MountEntry mount;
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos ||
        !ParseNumber(device.substr(0, colon), &mount.deviceMajor) ||
        !ParseNumber(device.substr(colon + 1), &mount.deviceMinor)) {
      continue;
    }
    mount.mountPoint = Unescape(fields[4]);
    if (mount.mountPoint.empty() || mount.mountPoint.front() != '/' ||
        !IsValidUtf8(mount.mountPoint)) {
      continue;
    }
    mount.fsType = Unescape(fields[separator + 1]);
    mount.source = Unescape(fields[separator + 2]);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::optional<std::string> ReadMountTableText() {
  return ReadRegularFile("/proc/self/mountinfo", kMaxMountTableBytes);
}

bool MountPointContains(std::string_view mountPoint, std::string_view path) {
  if (mountPoint == "/") return !path.empty() && path.front() == '/';
  if (mountPoint.empty() || path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

const MountEntry* FindMountAt(const std::vector<MountEntry>& mounts, std::string_view mountPoint) {
  const MountEntry* found = nullptr;
  for (const MountEntry& mount : mounts) {
    if (mount.mountPoint == mountPoint) found = &mount;
  }
  return found;
}

}  // namespace crl::platform
