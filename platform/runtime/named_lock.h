#pragma once

#include <chrono>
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

  bool IsHeld() const { return fd_ >= 0; }
  void Release();

 private:
  explicit NamedLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The lock file that stands for `name`; empty when the name is empty, contains '/' or NUL, is
// "." or "..", or would make a file name longer than 255 bytes, or when no runtime folder is
// usable.
std::filesystem::path NamedLockFilePath(std::u16string_view name);

}  // namespace crl::platform
