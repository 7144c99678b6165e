#include "platform/runtime/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace crl::platform {
namespace {

std::mutex& OverrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& OverrideFolder() {
  static std::filesystem::path folder;
  return folder;
}

std::filesystem::path DefaultRuntimeFolder() {
  const std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
  std::filesystem::path run_user = std::filesystem::path("/run/user") / uid;
  struct stat st {};
  if (lstat(run_user.c_str(), &st) == 0) return run_user;

  std::filesystem::path fallback = std::filesystem::path("/tmp") / ("crl-" + uid);
  if (mkdir(fallback.c_str(), 0700) == 0) {
    // mkdir honours the umask, which may have taken bits the check below insists on. Nobody
    // else can swap the entry we just made in the sticky /tmp, so chmod by name is safe.
    chmod(fallback.c_str(), 0700);
  }
  return fallback;
}

}  // namespace

bool IsSafeRuntimeFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 07777) == 0700;
}

std::filesystem::path RuntimeFolder() {
  std::filesystem::path folder;
  {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    folder = OverrideFolder();
  }
  if (folder.empty()) folder = DefaultRuntimeFolder();
  if (!IsSafeRuntimeFolder(folder)) return {};
  return folder;
}

void SetRuntimeFolderForTesting(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(OverrideMutex());
  OverrideFolder() = folder;
}

}  // namespace crl::platform
