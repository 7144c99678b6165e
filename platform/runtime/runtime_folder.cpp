#include "platform/runtime/runtime_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace crl::platform {
namespace {

constexpr std::size_t kMaxPasswdBuffer = 1 << 20;

std::mutex& OverrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& OverrideFolder() {
  static std::filesystem::path folder;
  return folder;
}

// The user's home as the password database records it; the environment's HOME is not asked.
std::filesystem::path LookUpHome(uid_t uid) {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    const int error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (error != ERANGE || buffer.size() >= kMaxPasswdBuffer) break;
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr) return {};
  return std::filesystem::path(found->pw_dir);
}

// Every lock asks for the runtime folder, and a password database on the network can be slow;
// a home that was found is kept for the user id it was asked for.
std::filesystem::path PasswordDatabaseHome() {
  static std::mutex mutex;
  static uid_t cached_uid = 0;
  static std::filesystem::path cached_home;
  const uid_t uid = getuid();
  std::lock_guard<std::mutex> lock(mutex);
  if (cached_home.empty() || cached_uid != uid) {
    cached_home = LookUpHome(uid);
    cached_uid = uid;
  }
  return cached_home;
}

std::filesystem::path DefaultRuntimeFolder() {
  const std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
  std::filesystem::path run_user = std::filesystem::path("/run/user") / uid;
  struct stat st {};
  if (lstat(run_user.c_str(), &st) == 0) return run_user;
  return FallbackRuntimeFolder(PasswordDatabaseHome());
}

}  // namespace

std::filesystem::path FallbackRuntimeFolder(const std::filesystem::path& home) {
  if (home.empty() || !home.is_absolute()) return {};
  const std::filesystem::path cache = home / ".cache";
  const std::filesystem::path folder = cache / "crl-run";
  for (const std::filesystem::path& made : {cache, folder}) {
    if (mkdir(made.c_str(), 0700) == 0) {
      // mkdir honours the umask, which may have taken bits that we need or that the safety
      // check insists on. A symbolic link swapped in meanwhile is not followed.
      fchmodat(AT_FDCWD, made.c_str(), 0700, AT_SYMLINK_NOFOLLOW);
    }
  }
  return folder;
}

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
