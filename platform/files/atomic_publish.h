#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace crl::platform {

// The outcome of a publish; the numbers are fixed.
enum class PublishResult : int {
  Published = 0,          // the new file replaced the target (or created it)
  InvalidTarget = 1,      // empty target or writer, or no usable temporary name
  TargetUnavailable = 2,  // the target's state could not be read before writing
  WriteFailed = 3,        // the writer returned false or threw
  Busy = 4,               // the same target is being published by this process or another
                          // (also when the lock cannot be had: no private runtime folder)
  TargetChanged = 5,      // the target appeared, vanished or changed while the writer ran
  ReplaceFailed = 6,      // the new file could not be moved over the target
};

// Receives a temporary path beside the target; must create the file there (replacing anything
// at the path), close it and return true on success.
using PublishWriter = std::function<bool(const std::filesystem::path&)>;

// Puts a new file at `target` that other threads, processes or the user may be touching: the
// writer fills a temporary sibling without any lock held, and the result replaces the target
// only when nobody else is publishing it and it has not changed since the publish began. A
// failing publish never modifies the target and leaves no temporary behind.
PublishResult PublishFileAtomically(const std::filesystem::path& target,
                                    const PublishWriter& writer);

// PublishFileAtomically gave Published.
bool WriteFileAtomically(const std::filesystem::path& target, const PublishWriter& writer);

// Publishes a flushed copy of `source` at `destination`.
bool CopyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination);

// The key that identifies a target inside this process and across processes: FNV-1a over the
// UTF-16 units of its canonical path. Letter case is kept: on Linux "A.json" and "a.json" are
// two files.
std::uint64_t PublishPathKey(const std::filesystem::path& path);

}  // namespace crl::platform
