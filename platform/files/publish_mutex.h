#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/named_lock.h"

namespace crl::platform {

// The name of the lock file that every publish lock lives in.
inline constexpr std::u16string_view kPublishLockName = u"Local\\Corlane.AtomicPublish";

// The lock held while a publish compares and replaces its target. Both programs use the same
// lock file, so they exclude each other. Each publish key is a byte of that one file rather than
// a file of its own: lock files are never deleted, and one per target ever published would fill
// the runtime folder (a small memory file system) without end.
class PublishMutex {
 public:
  // One attempt, no waiting: a publish that finds the lock taken gives up at once.
  static PublishMutex Take(std::uint64_t publish_key);

  bool IsOwned() const { return lock_.IsHeld(); }
  void Release() { lock_.Release(); }

 private:
  NamedLock lock_;
};

}  // namespace crl::platform
