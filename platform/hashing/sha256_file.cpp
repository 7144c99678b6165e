#include "platform/hashing/sha256_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr std::size_t kReadBlockBytes = 1048576;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The UTF-8 path that names exactly the file the UTF-16 path names, or nothing when no such
// path exists: a NUL would cut the name short for open(2), and a lone surrogate would be
// replaced by U+FFFD, naming some other file.
std::optional<std::string> SystemPath(std::u16string_view path) {
  std::string narrow = NarrowText(path);
  if (narrow.empty() || narrow.find('\0') != std::string::npos) return std::nullopt;
  if (WidenText(narrow) != path) return std::nullopt;
  return narrow;
}

}  // namespace

std::optional<Sha256Digest> Sha256File(std::u16string_view path) {
  const std::optional<std::string> systemPath = SystemPath(path);
  if (!systemPath) return std::nullopt;

  // A FIFO or device would block or have side effects on open, so only regular files are
  // opened; O_NONBLOCK covers a FIFO swapped in between the check and the open, and the
  // second check refuses it.
  struct stat info {};
  if (::stat(systemPath->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileDescriptor file(::open(systemPath->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return std::nullopt;
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlockBytes);
  Sha256Context context;
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.get(), kReadBlockBytes);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    context.Update(std::span<const std::uint8_t>(buffer.get(), static_cast<std::size_t>(got)));
  }
  return context.Finish();
}

}  // namespace crl::platform
