#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace crl::platform {

// A lock shared by every process of this user under one name: flock(2) on "<name>.lock" in the
// runtime folder (a leading "Local\" is dropped). Each lock opens its own descriptor, so two
// holders exclude each other whether they live in one process or two; it is not recursive. A
// holder that dies releases it. Lock files stay behind on purpose: deleting one while another
// process waits on it would let two holders lock different files of the same name.
class NamedLock {
 public:
  NamedLock() = default;
  ~NamedLock();
  NamedLock(NamedLock&& other) noexcept;
  NamedLock& operator=(NamedLock&& other) noexcept;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Takes the lock, retrying until `wait` has passed (zero: one attempt). The result is not held
  // when the wait ran out, the name cannot name a lock file, or no runtime folder is usable.
  static NamedLock Acquire(std::u16string_view name,
                           std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // Takes the lock of `key` among all the keys that share the lock file of `name`, in one
  // attempt. Each key is one byte of that file, locked with an open-file-description lock
  // (fcntl F_OFD_SETLK): keys exclude each other exactly as files of their own would, within
  // one process and between processes, and a holder that dies releases its byte. Meant for
  // locks named after something unbounded (every file ever published): lock files are never
  // deleted, so a file per key would pile up in the runtime folder for ever.
  static NamedLock TryAcquireKey(std::u16string_view name, std::uint64_t key);
  // The same, retrying until `wait` has passed, as Acquire does.
  static NamedLock AcquireKey(std::u16string_view name, std::uint64_t key,
                              std::chrono::milliseconds wait);

  bool IsHeld() const { return fd_ >= 0; }
  void Release();

 private:
  NamedLock(int fd, bool keyed, std::uint64_t offset) : fd_(fd), keyed_(keyed), offset_(offset) {}
  int fd_ = -1;
  bool keyed_ = false;
  std::uint64_t offset_ = 0;  // the locked byte of a keyed lock
};

// The lock file that stands for `name`; empty when the name is empty, contains '/' or NUL, is
// "." or "..", or would make a file name longer than 255 bytes, or when no runtime folder is
// usable.
std::filesystem::path NamedLockFilePath(std::u16string_view name);

}  // namespace crl::platform
