#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/named_lock.h"

namespace crl::platform {

// The lock held while a publish compares and replaces its target. Both programs use the same
// names, so they exclude each other.
class PublishMutex {
 public:
  // One attempt, no waiting: a publish that finds the lock taken gives up at once.
  static PublishMutex Take(std::uint64_t publish_key);

  bool IsOwned() const { return lock_.IsHeld(); }
  void Release() { lock_.Release(); }

 private:
  NamedLock lock_;
};

// "Local\Corlane.AtomicPublish." followed by the key as 16 lower-case hexadecimal digits.
std::u16string PublishMutexName(std::uint64_t publish_key);

}  // namespace crl::platform
