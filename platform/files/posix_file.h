#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace crl::platform {

// Owns one file descriptor and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the current descriptor (if any) and takes ownership of `fd`.
  void Reset(int fd = -1) {
    Close();
    fd_ = fd;
  }
  // Closes now and reports whether close(2) succeeded (a late write error can surface here).
  bool Close();

 private:
  int fd_ = -1;
};

// Opens an existing regular file (following symbolic links). A folder, FIFO, socket or device
// is refused without blocking, so a "file" argument can never hang the caller.
UniqueFd OpenRegularFile(const std::filesystem::path& path, int access_mode);

// Creates a new, empty regular file at `path` for writing. Whatever stands at the name (a
// symbolic link included, but not a folder) is unlinked first and the file is made with O_EXCL
// and O_NOFOLLOW, so nothing outside the name is ever written through.
UniqueFd CreateFileReplacingName(const std::filesystem::path& path, mode_t mode = 0666);

bool WriteAll(int fd, std::string_view bytes);
// Reads until `size` bytes arrived or the file ended; the count, or nothing on a read error.
std::optional<std::size_t> ReadUpTo(int fd, char* buffer, std::size_t size);
bool SyncFile(int fd);
// Makes a rename or creation inside the folder of `path` durable.
bool SyncFolderOf(const std::filesystem::path& path);

// The whole content of a regular file of at most `max_bytes`; nothing when it cannot be read.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           std::size_t max_bytes);

}  // namespace crl::platform
