#pragma once

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/testing/temp_folder.h"

namespace crl::platform::testing {

// The folder for fuzz inputs that must go through files: made once per process (on tmpfs where
// there is one, so that the flushes of the code under test stay cheap) and emptied on every
// call, so each input starts from nothing. Removed when the process ends; the process ends
// at once when it cannot be made.
inline const std::filesystem::path& EmptyScratchFolder() {
  static const TempFolder folder("crl-fuzz", [] {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
  }());
  // Without it the inputs would land in the working folder.
  if (folder.path().empty()) std::abort();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
  return folder.path();
}

// A fuzz input that stands for two files: the bytes before the first `separator` and those
// after it (empty when there is none).
inline std::pair<std::string_view, std::string_view> SplitOnce(std::string_view bytes,
                                                               char separator) {
  const std::size_t at = bytes.find(separator);
  if (at == std::string_view::npos) return {bytes, {}};
  return {bytes.substr(0, at), bytes.substr(at + 1)};
}

}  // namespace crl::platform::testing
