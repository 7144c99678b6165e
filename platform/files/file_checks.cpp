#include "platform/files/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/files/posix_file.h"
#include "platform/files/sibling_names.h"

namespace crl::platform {
namespace {

constexpr std::size_t kCompareBlock = 8192;

std::atomic<std::uint64_t> g_probe_counter{0};

bool IsMissing(const std::filesystem::file_status& status) {
  return status.type() == std::filesystem::file_type::none ||
         status.type() == std::filesystem::file_type::not_found;
}

}  // namespace

bool FilesEqual(const std::filesystem::path& a, const std::filesystem::path& b) {
  UniqueFd fa = OpenRegularFile(a, O_RDONLY);
  UniqueFd fb = OpenRegularFile(b, O_RDONLY);
  if (!fa.valid() || !fb.valid()) return false;
  struct stat sa {};
  struct stat sb {};
  if (fstat(fa.get(), &sa) != 0 || fstat(fb.get(), &sb) != 0 || sa.st_size != sb.st_size) {
    return false;
  }
  char block_a[kCompareBlock];
  char block_b[kCompareBlock];
  for (;;) {
    const auto na = ReadUpTo(fa.get(), block_a, kCompareBlock);
    const auto nb = ReadUpTo(fb.get(), block_b, kCompareBlock);
    if (!na || !nb || *na != *nb) return false;
    if (*na == 0) return true;
    if (std::memcmp(block_a, block_b, *na) != 0) return false;
  }
}

bool FlushFileToDisk(const std::filesystem::path& path) {
  // fsync needs no write access on Linux; the write-only fallback covers a file its owner may
  // not read.
  UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  if (!fd.valid()) fd = OpenRegularFile(path, O_WRONLY);
  return fd.valid() && SyncFile(fd.get());
}

bool RemoveFile(const std::filesystem::path& path) {
  std::error_code ec;
  const bool removed = std::filesystem::remove(path, ec);
  if (ec) return false;
  if (removed) return true;
  std::error_code status_ec;
  return IsMissing(std::filesystem::symlink_status(path, status_ec));
}

bool ProbeFolderWritable(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec) || ec) return false;
  const std::uint64_t counter = g_probe_counter++;
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  const std::filesystem::path probe =
      folder / (".crl-write-probe-" + std::to_string(ticks) + "-" + std::to_string(counter));
  // O_EXCL: the probe must be a file we made, never someone's file we would then delete.
  int fd = -1;
  do {
    fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool CanReplaceFile(const std::filesystem::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (IsMissing(status)) return true;
  if (ec) return true;
  if (std::filesystem::is_directory(status)) return false;

  // The file is replaced by renaming over its entry, which takes write and search access to
  // its folder and, in a sticky folder, owning the entry or the folder.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct stat folder_stat {};
  struct stat entry_stat {};
  if (stat(folder.c_str(), &folder_stat) != 0 || lstat(path.c_str(), &entry_stat) != 0) {
    return true;
  }
  const uid_t me = geteuid();
  if ((folder_stat.st_mode & S_ISVTX) != 0 && me != 0 && entry_stat.st_uid != me &&
      folder_stat.st_uid != me) {
    return false;
  }
  return true;
}

std::size_t RemoveStaleTemporaries(const std::filesystem::path& target) {
  if (target.empty() || !target.has_parent_path()) return 0;
  std::error_code ec;
  std::filesystem::directory_iterator it(target.parent_path(), ec);
  if (ec) return 0;
  std::size_t removed = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    // A symbolic link that merely bears a temporary's name was not left by a write.
    const bool regular = std::filesystem::is_regular_file(it->symlink_status(entry_ec));
    if (entry_ec || !regular || !IsTemporarySiblingOf(it->path(), target)) continue;
    if (RemoveFile(it->path())) ++removed;
  }
  return removed;
}

}  // namespace crl::platform
