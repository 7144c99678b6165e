#include "platform/watch/directory_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/files/network_path.h"
#include "platform/files/paths.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"
#include "platform/watch/coalesce_directory_changes.h"
#include "platform/watch/folder_opener.h"

namespace crl::platform {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kFirstRetryDelayMs = 500;
constexpr std::int64_t kMaxRetryDelayMs = 30'000;
// A rename's old name waits this long for its new name before the item counts as moved away.
constexpr std::int64_t kRenameHoldMs = 500;
// Bounds how late a held rename or a due reopening is noticed when nothing else happens.
constexpr int kPassWaitMs = 100;
// The kernel reports only this machine's own changes on a network file system; what other
// machines change is found by the owner's rescans.
constexpr std::int64_t kNetworkRescanIntervalMs = 30'000;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct DirectoryWatcher::Entry {
  std::filesystem::path key;
  std::u16string key_text;
  bool recursive = false;
  std::uint64_t tag = 0;
  bool network = false;
  std::unique_ptr<InotifyTree> tree;  // none while the folder waits to be opened again
  bool opening = false;               // a helper of the thread is opening it
  std::int64_t next_open_attempt_ns = 0;
  std::int64_t retry_delay_ms = kFirstRetryDelayMs;
  std::u16string held_rename;
  std::int64_t held_rename_ns = 0;
  std::int64_t next_network_rescan_ns = 0;

  std::u16string FullPath(const std::string& relative) const {
    std::u16string path = key_text;
    if (path.empty() || path.back() != u'/') path.push_back(u'/');
    path += WidenText(relative);
    return path;
  }
};

DirectoryWatcher::DirectoryWatcher() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DirectoryWatcher::~DirectoryWatcher() {
  Stop();
}

DirectoryWatcher::Entry* DirectoryWatcher::FindLocked(const std::filesystem::path& key) const {
  for (const auto& entry : entries_) {
    if (entry->key == key) return entry.get();
  }
  return nullptr;
}

void DirectoryWatcher::QueueLocked(const Entry& entry, DirectoryChangeKind kind,
                                   std::u16string path, std::u16string new_path) {
  queue_.push_back({kind, std::move(path), std::move(new_path), entry.key_text, entry.tag});
}

void DirectoryWatcher::FailLocked(Entry& entry, std::int64_t now_ns) {
  entry.tree.reset();
  entry.held_rename.clear();
  entry.next_open_attempt_ns = now_ns + entry.retry_delay_ms * kNsPerMs;
  entry.retry_delay_ms = std::min(entry.retry_delay_ms * 2, kMaxRetryDelayMs);
}

void DirectoryWatcher::ScheduleReopenLocked(Entry& entry, std::int64_t now_ns) {
  entry.tree.reset();
  entry.held_rename.clear();
  entry.next_open_attempt_ns = now_ns;
}

void DirectoryWatcher::Wake() const {
  if (!wake_.valid()) return;
  const std::uint64_t one = 1;
  (void)!write(wake_.get(), &one, sizeof(one));
}

bool DirectoryWatcher::Watch(const std::filesystem::path& path, bool recursive, std::uint64_t tag) {
  const std::filesystem::path key = MakeAbsolutePath(path);
  if (key.empty()) return false;
  {
    std::lock_guard lock(mutex_);
    if (Entry* entry = FindLocked(key)) {
      entry->tag = tag;
      if (recursive && !entry->recursive) {
        entry->recursive = true;
        if (entry->tree && entry->network) {
          // Listing a network folder may block; the thread opens it again, whole.
          ScheduleReopenLocked(*entry, NowNs());
          Wake();
        } else if (entry->tree && !entry->tree->MakeRecursive()) {
          FailLocked(*entry, NowNs());
          Wake();
        }
      }
      return entry->tree != nullptr;
    }
  }

  auto entry = std::make_unique<Entry>();
  entry->key = key;
  entry->key_text = WidenText(key.native());
  entry->recursive = recursive;
  entry->tag = tag;
  entry->network = IsNetworkPath(key);
  if (entry->network) {
    // Reaching a network folder can block for a long time: the thread opens it.
    entry->next_open_attempt_ns = NowNs();
  } else {
    entry->tree = InotifyTree::Open(key, recursive, true);
    if (!entry->tree) return false;
  }
  const bool open = entry->tree != nullptr;

  if (!started_.exchange(true)) {
    if (thread_.joinable()) thread_.join();
    try {
      thread_ = StartThread({"folder-watcher", ThreadPriority::BelowNormal}, [this] { Run(); });
    } catch (const std::system_error&) {
      started_ = false;
      return false;
    }
  }
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  Wake();
  return open;
}

void DirectoryWatcher::Unwatch(const std::filesystem::path& path) {
  const std::filesystem::path key = MakeAbsolutePath(path);
  {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& entry) { return entry->key == key; });
  }
  Wake();
}

bool DirectoryWatcher::IsWatching(const std::filesystem::path& path) const {
  const std::filesystem::path key = MakeAbsolutePath(path);
  std::lock_guard lock(mutex_);
  const Entry* entry = FindLocked(key);
  return entry != nullptr && entry->tree != nullptr;
}

std::vector<DirectoryChange> DirectoryWatcher::TakeEvents() {
  std::vector<DirectoryChange> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(queue_);
  }
  return CoalesceDirectoryChanges(std::move(taken));
}

void DirectoryWatcher::Stop() {
  started_ = false;
  {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }
  Wake();
  // The thread itself never blocks on a folder (helpers open them), so it leaves at once.
  if (thread_.joinable()) thread_.join();
}

void DirectoryWatcher::InjectOverflowForTesting(const std::filesystem::path& path) {
  const std::filesystem::path key = MakeAbsolutePath(path);
  {
    std::lock_guard lock(mutex_);
    Entry* entry = FindLocked(key);
    if (entry != nullptr && entry->tree) entry->tree->InjectOverflowForTesting();
  }
  Wake();
}

void DirectoryWatcher::StartOneReopen(FolderOpener& opener, std::int64_t now_ns) {
  std::filesystem::path key;
  bool recursive = false;
  bool network = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry->tree || entry->opening || entry->next_open_attempt_ns == 0 ||
          entry->next_open_attempt_ns > now_ns) {
        continue;
      }
      entry->next_open_attempt_ns = 0;
      entry->opening = true;
      key = entry->key;
      recursive = entry->recursive;
      network = entry->network;
      break;
    }
  }
  if (key.empty() || opener.Start(key, recursive, !network)) return;
  std::lock_guard lock(mutex_);
  if (Entry* entry = FindLocked(key)) {
    entry->opening = false;
    FailLocked(*entry, now_ns);
  }
}

void DirectoryWatcher::TakeOpenedFolders(FolderOpener& opener) {
  std::vector<FolderOpener::Result> results = opener.TakeResults();
  if (results.empty()) return;
  const std::int64_t now_ns = NowNs();
  std::lock_guard lock(mutex_);
  for (FolderOpener::Result& result : results) {
    // Entries are found again by key: one removed, or removed and added again, while its
    // folder was being opened must not receive the old opening.
    Entry* entry = FindLocked(result.key);
    if (entry == nullptr || !entry->opening) continue;
    entry->opening = false;
    if (!result.tree) {
      FailLocked(*entry, now_ns);
    } else if (entry->tree) {
      continue;
    } else if (entry->recursive && !result.tree->recursive()) {
      entry->next_open_attempt_ns = now_ns;  // made recursive meanwhile: open it again
    } else {
      entry->tree = std::move(result.tree);
      entry->retry_delay_ms = kFirstRetryDelayMs;
      entry->next_network_rescan_ns = now_ns + kNetworkRescanIntervalMs * kNsPerMs;
      QueueLocked(*entry, DirectoryChangeKind::Rescan, entry->key_text);
    }
  }
}

void DirectoryWatcher::PassTimersLocked(std::int64_t now_ns) {
  for (const auto& entry : entries_) {
    if (!entry->held_rename.empty() && now_ns - entry->held_rename_ns > kRenameHoldMs * kNsPerMs) {
      QueueLocked(*entry, DirectoryChangeKind::MovedAway, std::move(entry->held_rename));
      entry->held_rename.clear();
    }
    if (entry->network && entry->tree && now_ns >= entry->next_network_rescan_ns) {
      QueueLocked(*entry, DirectoryChangeKind::Rescan, entry->key_text);
      entry->next_network_rescan_ns = now_ns + kNetworkRescanIntervalMs * kNsPerMs;
    }
  }
}

void DirectoryWatcher::WaitForActivity(const FolderOpener& opener) {
  std::vector<pollfd> fds;
  fds.push_back({wake_.get(), POLLIN, 0});
  fds.push_back({opener.fd(), POLLIN, 0});
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry->tree) fds.push_back({entry->tree->fd(), POLLIN, 0});
    }
  }
  // A descriptor closed by Unwatch meanwhile can at worst end the wait early: every folder is
  // read afterwards by its entry, never by the number polled here.
  (void)poll(fds.data(), fds.size(), kPassWaitMs);
  if (wake_.valid()) {
    std::uint64_t count = 0;
    (void)!read(wake_.get(), &count, sizeof(count));
  }
}

void DirectoryWatcher::CollectLocked(Entry& entry, std::int64_t now_ns) {
  std::vector<FolderNotification> notifications;
  const FolderReadStatus status = entry.tree->Read(notifications);
  for (FolderNotification& notification : notifications) {
    switch (notification.action) {
      case FolderNotificationAction::Overflow:
        QueueLocked(entry, DirectoryChangeKind::Rescan, entry.key_text);
        break;
      case FolderNotificationAction::Added:
        QueueLocked(entry, DirectoryChangeKind::Added, entry.FullPath(notification.relative_name));
        break;
      case FolderNotificationAction::Removed:
        QueueLocked(entry, DirectoryChangeKind::Removed,
                    entry.FullPath(notification.relative_name));
        break;
      case FolderNotificationAction::Modified:
        QueueLocked(entry, DirectoryChangeKind::Modified,
                    entry.FullPath(notification.relative_name));
        break;
      case FolderNotificationAction::RenamedOldName:
        if (!entry.held_rename.empty()) {
          QueueLocked(entry, DirectoryChangeKind::MovedAway, std::move(entry.held_rename));
        }
        entry.held_rename = entry.FullPath(notification.relative_name);
        entry.held_rename_ns = now_ns;
        break;
      case FolderNotificationAction::RenamedNewName:
        if (!entry.held_rename.empty()) {
          QueueLocked(entry, DirectoryChangeKind::Renamed, std::move(entry.held_rename),
                      entry.FullPath(notification.relative_name));
          entry.held_rename.clear();
        } else {
          QueueLocked(entry, DirectoryChangeKind::Renamed,
                      entry.FullPath(notification.relative_name));
        }
        break;
    }
  }
  if (status == FolderReadStatus::Failed) {
    FailLocked(entry, now_ns);
  } else if (status == FolderReadStatus::Reopen) {
    ScheduleReopenLocked(entry, now_ns);
  }
}

void DirectoryWatcher::Run() {
  FolderOpener opener;
  while (started_) {
    StartOneReopen(opener, NowNs());
    {
      std::lock_guard lock(mutex_);
      PassTimersLocked(NowNs());
    }
    WaitForActivity(opener);
    if (!started_) break;
    TakeOpenedFolders(opener);
    std::lock_guard lock(mutex_);
    const std::int64_t now_ns = NowNs();
    for (const auto& entry : entries_) {
      if (entry->tree) CollectLocked(*entry, now_ns);
    }
  }
}

}  // namespace crl::platform
