#include "platform/files/atomic_publish.h"

#include <mutex>
#include <unordered_set>

#include "platform/files/file_checks.h"
#include "platform/files/file_replacement.h"
#include "platform/files/file_snapshot.h"
#include "platform/files/paths.h"
#include "platform/files/publish_mutex.h"
#include "platform/files/sibling_names.h"

namespace crl::platform {
namespace {

// The publishes in progress in this process, by key; the named lock alone cannot keep two
// threads apart while both are still inside their writers.
class ActivePublishes {
 public:
  bool Insert(std::uint64_t key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_.insert(key).second;
  }
  void Erase(std::uint64_t key) {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.erase(key);
  }

 private:
  std::mutex mutex_;
  std::unordered_set<std::uint64_t> keys_;
};

ActivePublishes& Active() {
  static ActivePublishes active;
  return active;
}

class Registration {
 public:
  explicit Registration(std::uint64_t key) : key_(key), registered_(Active().Insert(key)) {}
  ~Registration() {
    if (registered_) Active().Erase(key_);
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  bool registered() const { return registered_; }

 private:
  std::uint64_t key_;
  bool registered_;
};

bool RunWriter(const PublishWriter& writer, const std::filesystem::path& temporary) {
  try {
    return writer(temporary);
  } catch (...) {
    // A writer's exception is its failure; it must not leave the publish with the temporary
    // file behind and the key still registered.
    return false;
  }
}

}  // namespace

std::uint64_t PublishPathKey(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  canonical = MakeAbsolutePath(ec || canonical.empty() ? path : canonical);
  std::uint64_t hash = 0x14650fb0739d0383ULL;
  for (char16_t unit : ToForwardSlashes(canonical)) {
    hash = (hash ^ unit) * 0x100000001b3ULL;
  }
  return hash;
}

PublishResult PublishFileAtomically(const std::filesystem::path& target,
                                    const PublishWriter& writer) {
  if (target.empty() || !writer) return PublishResult::InvalidTarget;
  const std::uint64_t key = PublishPathKey(target);
  const Registration registration(key);
  if (!registration.registered()) return PublishResult::Busy;

  const FileSnapshot before = FileSnapshot::Take(target);
  if (!before.ok) return PublishResult::TargetUnavailable;

  const std::filesystem::path temporary = UniqueTemporarySiblingPath(target);
  if (temporary.empty() || temporary == target) return PublishResult::InvalidTarget;
  RemoveFile(temporary);

  if (!RunWriter(writer, temporary)) {
    RemoveFile(temporary);
    return PublishResult::WriteFailed;
  }

  PublishMutex mutex = PublishMutex::Take(key);
  if (!mutex.IsOwned()) {
    RemoveFile(temporary);
    return PublishResult::Busy;
  }
  if (!FileSnapshot::Take(target).SameAs(before)) {
    RemoveFile(temporary);
    return PublishResult::TargetChanged;
  }
  if (!MoveReplaceFile(temporary, target)) {
    RemoveFile(temporary);
    return PublishResult::ReplaceFailed;
  }
  return PublishResult::Published;
}

bool WriteFileAtomically(const std::filesystem::path& target, const PublishWriter& writer) {
  return PublishFileAtomically(target, writer) == PublishResult::Published;
}

bool CopyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination) {
  return WriteFileAtomically(destination, [&source](const std::filesystem::path& temporary) {
    return CopyFileFlushed(source, temporary);
  });
}

}  // namespace crl::platform
