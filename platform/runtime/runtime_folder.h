#pragma once

#include <filesystem>

namespace crl::platform {

// The per-user folder that holds sockets and lock files: /run/user/<uid> when that exists, else
// FallbackRuntimeFolder of the home folder that the password database gives for the user id.
// The choice rests on the user id alone, never on the environment, so another user cannot steer
// it. Empty when the folder fails the safety check.
std::filesystem::path RuntimeFolder();

// "<home>/.cache/crl-run", made (with ".cache" when missing) with mode 0700 when it is not there.
// A folder in the user's own home, because a shared name such as one in /tmp could be made
// first by another user and block every lock. Empty for an empty or relative home. The result
// still has to pass IsSafeRuntimeFolder.
std::filesystem::path FallbackRuntimeFolder(const std::filesystem::path& home);

// True when `folder` is a real directory (not a symbolic link) owned by this process's user with
// permission bits exactly 0700, checked with lstat.
bool IsSafeRuntimeFolder(const std::filesystem::path& folder);

// Points RuntimeFolder at `folder` instead (still subject to the safety check), so tests keep
// their sockets and locks apart; an empty path restores the normal choice.
void SetRuntimeFolderForTesting(const std::filesystem::path& folder);

}  // namespace crl::platform
