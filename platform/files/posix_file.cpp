#include "platform/files/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace crl::platform {
namespace {

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

UniqueFd::~UniqueFd() {
  Close();
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool UniqueFd::Close() {
  if (fd_ < 0) return true;
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  const bool ok = close(fd_) == 0;
  fd_ = -1;
  return ok;
}

UniqueFd OpenRegularFile(const std::filesystem::path& path, int access_mode) {
  if (path.empty()) return {};
  UniqueFd fd(OpenRetrying(path.c_str(), access_mode | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return {};
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return fd;
}

UniqueFd CreateFileReplacingName(const std::filesystem::path& path, mode_t mode) {
  if (path.empty()) return {};
  // Another writer may recreate the name between our unlink and open; a few rounds settle it
  // without ever opening what the other one made.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return {};
    UniqueFd fd(OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
    if (fd.valid()) return fd;
    if (errno != EEXIST) return {};
  }
  return {};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::size_t> ReadUpTo(int fd, char* buffer, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t n = read(fd, buffer + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

bool SyncFile(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool SyncFolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  UniqueFd fd(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (!fd.valid()) return false;
  if (SyncFile(fd.get())) return true;
  // Some file systems cannot sync a folder at all; that is no reason to fail the write.
  return errno == EINVAL || errno == ENOTSUP || errno == EROFS;
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           std::size_t max_bytes) {
  UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  // A file already over the limit is refused unread; files of the kernel's own report a size of
  // zero, and one that grows while it is read is still cut off by the loop.
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > max_bytes) return std::nullopt;
  std::string content;
  content.reserve(static_cast<std::size_t>(size));
  char buffer[8192];
  for (;;) {
    const auto n = ReadUpTo(fd.get(), buffer, sizeof buffer);
    if (!n) return std::nullopt;
    if (*n == 0) break;
    if (content.size() + *n > max_bytes) return std::nullopt;
    content.append(buffer, *n);
  }
  return content;
}

}  // namespace crl::platform
