#include <sys/statvfs.h>

#include <system_error>

#include "platform/files/paths.h"
#include "platform/system/deadline_call.h"
#include "platform/system/system_status.h"

namespace crl::platform {
namespace {

// May block for ever on a dead mount; runs only under a deadline.
std::filesystem::path WalkToExistingFolder(std::filesystem::path candidate) {
  while (!candidate.empty()) {
    std::error_code error;
    if (std::filesystem::is_directory(candidate, error)) return candidate;
    std::filesystem::path parent = candidate.parent_path();
    if (parent == candidate) break;
    candidate = std::move(parent);
  }
  return {};
}

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

}  // namespace

std::optional<DiskSpace> QueryDiskSpace(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  std::optional<std::optional<DiskSpace>> answer = RunWithDeadline<std::optional<DiskSpace>>(
      [start = MakeAbsolutePath(path)]() -> std::optional<DiskSpace> {
        const std::filesystem::path folder = WalkToExistingFolder(start);
        struct statvfs volume {};
        if (folder.empty() || ::statvfs(folder.c_str(), &volume) != 0) return std::nullopt;
        const std::uint64_t blockBytes = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
        return DiskSpace{SaturatingProduct(volume.f_bavail, blockBytes),
                         SaturatingProduct(volume.f_blocks, blockBytes)};
      },
      kVolumeProbeDeadline);
  return answer ? *answer : std::nullopt;
}

std::filesystem::path NearestExistingFolder(const std::filesystem::path& path) {
  if (path.empty()) return {};
  return RunWithDeadline<std::filesystem::path>(
             [start = MakeAbsolutePath(path)] { return WalkToExistingFolder(start); },
             kVolumeProbeDeadline)
      .value_or(std::filesystem::path());
}

}  // namespace crl::platform
