#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/threads/worker_pool.h"

namespace crl::platform {

// Measuring how much disk space the cache folders take, on a background worker. Nothing here
// throws on a file-system error, keeps state or touches anything but its arguments and the file
// system, so every function may run on any thread.

struct ResourceDiskScan {
  std::vector<std::filesystem::path> folders;  // in the order the owner gave them
};

struct ResourceDiskUsage {
  std::uint64_t bytes = 0;  // saturates at the largest value instead of wrapping
  bool partial = false;     // something could not be read, so `bytes` may be too small
};

using ResourceDiskPool = WorkerPool<ResourceDiskScan, ResourceDiskUsage>;

// The sum, or the largest value when the sum does not fit.
std::uint64_t AddSaturating(std::uint64_t total, std::uint64_t amount);

// A text that compares folders only: the absolute path with the existing part resolved
// (symbolic links included) and lexically normalised, without trailing '/' except for the root.
// Letter case is kept, since Linux file names differ by case. Bytes that are not UTF-8 each
// become the lone surrogate U+DC00 + byte, so distinct folders never share a key.
std::u16string DiskFolderKey(const std::filesystem::path& path);

// The folders worth walking: empty paths, repeats and folders that lie inside another listed
// folder are left out, so nothing is counted twice. Paths are returned as given, shorter keys
// first.
std::vector<std::filesystem::path> PrepareDiskFolders(
    const std::vector<std::filesystem::path>& folders);

// The total size of the regular files in the prepared folders' trees (a listed regular file
// counts itself). Links to folders are not descended into and folders the process may not enter
// are skipped; a listed folder that does not exist adds nothing and is not partial.
ResourceDiskUsage MeasureDiskUsage(const std::vector<std::filesystem::path>& folders);

// The job function of a ResourceDiskPool; the generation is not needed to measure.
std::optional<ResourceDiskUsage> RunResourceDiskScan(ResourceDiskScan scan,
                                                     std::uint64_t generation);

}  // namespace crl::platform
