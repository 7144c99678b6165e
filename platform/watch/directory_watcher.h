#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/posix_file.h"
#include "platform/watch/directory_change.h"
#include "platform/watch/inotify_tree.h"

namespace crl::platform {

class FolderOpener;

// Watches folders for changes to the names, sizes and write times of what they hold. One
// background thread (below normal priority) does all the waiting; the owner adds and removes
// folders and collects the changes from its own thread whenever it likes.
//
// A folder whose watch breaks (deleted, moved away, unmounted) stays registered and is opened
// again later with growing delays (500 ms doubling up to 30 s); the reopening, like every
// notification the kernel dropped, is announced as a Rescan of the folder. Folders on network
// file systems are opened by the thread, never in Watch, and are announced with a Rescan every
// 30 s as well, because the kernel only reports the changes this machine made to them.
class DirectoryWatcher {
 public:
  DirectoryWatcher();
  ~DirectoryWatcher();
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  // True when the folder is being watched when the call returns. A local folder that cannot be
  // opened is not registered; a network folder is registered and opened by the thread (false
  // here). Watching a folder again updates its tag and makes it recursive if either call asked
  // for that.
  bool Watch(const std::filesystem::path& path, bool recursive, std::uint64_t tag);
  void Unwatch(const std::filesystem::path& path);
  // False for a folder that waits to be opened again.
  bool IsWatching(const std::filesystem::path& path) const;
  // All changes queued so far, coalesced, in arrival order.
  std::vector<DirectoryChange> TakeEvents();
  // Stops the thread and forgets every folder; queued changes stay. A later Watch starts a new
  // thread.
  void Stop();

  // The folder's next collection begins with a kernel queue overflow.
  void InjectOverflowForTesting(const std::filesystem::path& path);

 private:
  struct Entry;

  Entry* FindLocked(const std::filesystem::path& key) const;
  void QueueLocked(const Entry& entry, DirectoryChangeKind kind, std::u16string path,
                   std::u16string new_path = {});
  void FailLocked(Entry& entry, std::int64_t now_ns);
  void ScheduleReopenLocked(Entry& entry, std::int64_t now_ns);
  void Wake() const;
  void Run();
  void StartOneReopen(FolderOpener& opener, std::int64_t now_ns);
  void TakeOpenedFolders(FolderOpener& opener);
  void PassTimersLocked(std::int64_t now_ns);
  void CollectLocked(Entry& entry, std::int64_t now_ns);
  void WaitForActivity(const FolderOpener& opener);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<DirectoryChange> queue_;
  std::thread thread_;
  std::atomic<bool> started_{false};
  UniqueFd wake_;
};

}  // namespace crl::platform
