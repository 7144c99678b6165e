#include "platform/runtime/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/runtime/runtime_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr std::u16string_view kLocalPrefix = u"Local\\";
constexpr std::size_t kMaxFileNameBytes = 255;

// `access` is O_RDONLY for flock, O_RDWR for byte locks (a write lock needs write access).
int OpenLockFile(const std::filesystem::path& path, int access) {
  // O_NONBLOCK keeps a FIFO planted at the name from blocking the open; only a regular file may
  // serve as a lock.
  int fd = -1;
  do {
    fd = open(path.c_str(), access | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

enum class LockAttempt { kTaken, kBusy, kFailed };

LockAttempt TryLock(int fd) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockAttempt::kBusy : LockAttempt::kFailed;
  }
  return LockAttempt::kTaken;
}

// One byte at `offset`, locked for writing or unlocked.
struct flock ByteRange(short type, std::uint64_t offset) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = 1;
  return range;
}

LockAttempt TryLockByte(int fd, std::uint64_t offset) {
  struct flock range = ByteRange(F_WRLCK, offset);
  while (fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? LockAttempt::kBusy : LockAttempt::kFailed;
  }
  return LockAttempt::kTaken;
}

// Makes attempts until one takes the lock, one fails outright or `wait` has passed; the pause
// between attempts grows from 1 to 20 ms.
template <typename Attempt>
bool RetryUntilTaken(Attempt attempt, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (LockAttempt outcome = attempt(); outcome != LockAttempt::kTaken; outcome = attempt()) {
    const auto now = std::chrono::steady_clock::now();
    if (outcome == LockAttempt::kFailed || now >= deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

std::filesystem::path NamedLockFilePath(std::u16string_view name) {
  if (name.substr(0, kLocalPrefix.size()) == kLocalPrefix) name.remove_prefix(kLocalPrefix.size());
  const std::string narrow = NarrowText(name);
  if (narrow.empty() || narrow == "." || narrow == ".." ||
      narrow.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    return {};
  }
  const std::string file_name = narrow + ".lock";
  if (file_name.size() > kMaxFileNameBytes) return {};
  const std::filesystem::path folder = RuntimeFolder();
  if (folder.empty()) return {};
  return folder / file_name;
}

NamedLock NamedLock::Acquire(std::u16string_view name, std::chrono::milliseconds wait) {
  const std::filesystem::path path = NamedLockFilePath(name);
  if (path.empty()) return NamedLock();
  const int fd = OpenLockFile(path, O_RDONLY);
  if (fd < 0) return NamedLock();
  if (!RetryUntilTaken([fd] { return TryLock(fd); }, wait)) {
    close(fd);
    return NamedLock();
  }
  return NamedLock(fd, false, 0);
}

NamedLock NamedLock::TryAcquireKey(std::u16string_view name, std::uint64_t key) {
  return AcquireKey(name, key, std::chrono::milliseconds(0));
}

NamedLock NamedLock::AcquireKey(std::u16string_view name, std::uint64_t key,
                                std::chrono::milliseconds wait) {
  const std::filesystem::path path = NamedLockFilePath(name);
  if (path.empty()) return NamedLock();
  const int fd = OpenLockFile(path, O_RDWR);
  if (fd < 0) return NamedLock();
  // Lock offsets are signed: the key's top bit is dropped, which leaves 63 bits to tell keys
  // apart.
  const std::uint64_t offset = key & 0x7fff'ffff'ffff'ffffULL;
  if (!RetryUntilTaken([fd, offset] { return TryLockByte(fd, offset); }, wait)) {
    close(fd);
    return NamedLock();
  }
  return NamedLock(fd, true, offset);
}

NamedLock::~NamedLock() {
  Release();
}

NamedLock::NamedLock(NamedLock&& other) noexcept
    : fd_(other.fd_), keyed_(other.keyed_), offset_(other.offset_) {
  other.fd_ = -1;
}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    keyed_ = other.keyed_;
    offset_ = other.offset_;
    other.fd_ = -1;
  }
  return *this;
}

void NamedLock::Release() {
  if (fd_ < 0) return;
  // Unlock explicitly: a child forked meanwhile shares this open file description, and closing
  // our descriptor alone would leave the lock held until that child exits or execs.
  if (keyed_) {
    struct flock range = ByteRange(F_UNLCK, offset_);
    fcntl(fd_, F_OFD_SETLK, &range);
  } else {
    flock(fd_, LOCK_UN);
  }
  close(fd_);
  fd_ = -1;
}

}  // namespace crl::platform
