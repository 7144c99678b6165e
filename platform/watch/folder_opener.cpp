#include "platform/watch/folder_opener.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/threads/thread_start.h"

namespace crl::platform {

FolderOpener::FolderOpener() : shared_(std::make_shared<Shared>()) {
  shared_->ready = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

int FolderOpener::fd() const {
  return shared_->ready.get();
}

bool FolderOpener::Start(const std::filesystem::path& key, bool recursive,
                         bool may_touch_disk_later) {
  try {
    const ThreadOptions options{"folder-opener", ThreadPriority::BelowNormal};
    StartThread(options, [shared = shared_, key, recursive, may_touch_disk_later] {
      Result result{key, InotifyTree::Open(key, recursive, may_touch_disk_later)};
      std::unique_lock lock(shared->mutex);
      if (shared->closed) {
        lock.unlock();
        return;  // `result` closes what was opened
      }
      shared->results.push_back(std::move(result));
      if (shared->ready.valid()) {
        const std::uint64_t one = 1;
        (void)!write(shared->ready.get(), &one, sizeof(one));
      }
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

std::vector<FolderOpener::Result> FolderOpener::TakeResults() {
  std::lock_guard lock(shared_->mutex);
  if (shared_->ready.valid()) {
    std::uint64_t count = 0;
    (void)!read(shared_->ready.get(), &count, sizeof(count));
  }
  return std::exchange(shared_->results, {});
}

void FolderOpener::Close() {
  std::vector<Result> dropped;
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  dropped = std::exchange(shared_->results, {});
}

}  // namespace crl::platform
