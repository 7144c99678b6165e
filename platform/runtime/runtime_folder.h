#pragma once

#include <filesystem>

namespace crl::platform {

// The per-user folder that holds sockets and lock files: /run/user/<uid> when that exists, else
// /tmp/crl-<uid> (made on first use). The choice rests on the user id alone, never on the
// environment, so another user cannot steer it. Empty when the folder fails the safety check.
std::filesystem::path RuntimeFolder();

// True when `folder` is a real directory (not a symbolic link) owned by this process's user with
// permission bits exactly 0700, checked with lstat.
bool IsSafeRuntimeFolder(const std::filesystem::path& folder);

// Points RuntimeFolder at `folder` instead (still subject to the safety check), so tests keep
// their sockets and locks apart; an empty path restores the normal choice.
void SetRuntimeFolderForTesting(const std::filesystem::path& folder);

}  // namespace crl::platform
