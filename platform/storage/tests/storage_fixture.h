#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/testing/temp_folder.h"

namespace crl::platform::testing {

// Writes `size` bytes at `path` with its last-write time `seconds` after the Unix epoch.
inline void WriteFileAt(const std::filesystem::path& path, std::size_t size, std::int64_t seconds) {
  WriteText(path, std::string(size, 'x'));
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline std::filesystem::file_time_type FileTimeAt(std::int64_t seconds) {
  return std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{seconds}});
}

}  // namespace crl::platform::testing
