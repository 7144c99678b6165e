#include "platform/watch/inotify_tree.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// Names, sizes and write times; IN_ATTRIB carries write times set by touch or a copy, and
// IN_CLOSE_WRITE marks the end of a write an owner may be waiting for.
constexpr std::uint32_t kEventMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                     IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF;

// A busy folder can keep the queue full; after this many buffers the other folders get a turn.
constexpr int kMaxBuffersPerRead = 16;

bool IsRepresentable(std::string_view name) {
  return NarrowText(WidenText(name)) == name;
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined.append(folder).append(1, '/').append(name);
  return joined;
}

bool IsInside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

void Worsen(FolderReadStatus& status, FolderReadStatus to) {
  if (status != FolderReadStatus::Failed) status = to;
}

}  // namespace

InotifyTree::InotifyTree(UniqueFd fd, std::filesystem::path folder, bool recursive,
                         bool may_touch_disk)
    : fd_(std::move(fd)),
      folder_(std::move(folder)),
      recursive_(recursive),
      may_touch_disk_(may_touch_disk) {}

std::unique_ptr<InotifyTree> InotifyTree::Open(const std::filesystem::path& folder, bool recursive,
                                               bool may_touch_disk_later) {
  UniqueFd fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.valid()) return nullptr;
  // The folder itself may be reached through a symbolic link, as the owner named it.
  const int root_wd = inotify_add_watch(fd.get(), folder.c_str(), kEventMask | IN_ONLYDIR);
  if (root_wd < 0) return nullptr;
  std::unique_ptr<InotifyTree> tree(
      new InotifyTree(std::move(fd), folder, false, may_touch_disk_later));
  tree->root_wd_ = root_wd;
  tree->relative_of_wd_.emplace(root_wd, std::string());
  if (recursive && !tree->MakeRecursive()) return nullptr;
  return tree;
}

bool InotifyTree::MakeRecursive() {
  recursive_ = true;
  return AddSubtreeBelow(std::string(), nullptr);
}

InotifyTree::AddResult InotifyTree::AddWatch(const std::string& relative) {
  const std::filesystem::path path = folder_ / relative;
  const int wd =
      inotify_add_watch(fd_.get(), path.c_str(), kEventMask | IN_ONLYDIR | IN_DONT_FOLLOW);
  if (wd < 0) {
    // Gone again, unreadable or not a folder: there is nothing there to follow.
    return errno == ENOSPC || errno == ENOMEM ? AddResult::LimitReached : AddResult::Skipped;
  }
  const auto [it, inserted] = relative_of_wd_.emplace(wd, relative);
  // The same folder under a second name (a bind mount inside the tree) keeps its first name
  // and is not descended again, which would never end.
  if (!inserted && it->second != relative) return AddResult::Skipped;
  return AddResult::Watched;
}

bool InotifyTree::AddSubtreeBelow(const std::string& relative,
                                  std::vector<FolderNotification>* added) {
  // Each folder is watched before it is listed, so nothing made meanwhile goes unseen; what
  // is both listed and notified is reported twice, which coalescing merges.
  std::vector<std::string> pending{relative};
  while (!pending.empty()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    std::filesystem::directory_iterator it(
        folder_ / current, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!IsRepresentable(name)) continue;
      const std::string child = Join(current, name);
      if (added != nullptr) added->push_back({FolderNotificationAction::Added, child});
      std::error_code type_ec;
      if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
      switch (AddWatch(child)) {
        case AddResult::Watched:
          pending.push_back(child);
          break;
        case AddResult::Skipped:
          break;
        case AddResult::LimitReached:
          return false;
      }
    }
  }
  return true;
}

void InotifyTree::GrowSubtree(const std::string& relative, std::vector<FolderNotification>* added,
                              FolderReadStatus& status) {
  if (!may_touch_disk_) {
    Worsen(status, FolderReadStatus::Reopen);
    return;
  }
  switch (AddWatch(relative)) {
    case AddResult::Watched:
      if (!AddSubtreeBelow(relative, added)) Worsen(status, FolderReadStatus::Failed);
      break;
    case AddResult::Skipped:
      break;
    case AddResult::LimitReached:
      Worsen(status, FolderReadStatus::Failed);
      break;
  }
}

void InotifyTree::DropSubtree(const std::string& relative) {
  for (auto it = relative_of_wd_.begin(); it != relative_of_wd_.end();) {
    if (it->first != root_wd_ && (it->second == relative || IsInside(it->second, relative))) {
      inotify_rm_watch(fd_.get(), it->first);
      it = relative_of_wd_.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyTree::HandleOverflow(std::vector<FolderNotification>& out, FolderReadStatus& status) {
  out.push_back({FolderNotificationAction::Overflow, std::string()});
  if (!recursive_) return;
  // Subfolders made while notifications were lost have no watch yet.
  if (!may_touch_disk_) {
    Worsen(status, FolderReadStatus::Reopen);
  } else if (!AddSubtreeBelow(std::string(), nullptr)) {
    Worsen(status, FolderReadStatus::Failed);
  }
}

void InotifyTree::HandleEvent(const inotify_event& event, const char* name,
                              std::vector<FolderNotification>& out, FolderReadStatus& status) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) {
    HandleOverflow(out, status);
    return;
  }
  const auto folder = relative_of_wd_.find(event.wd);
  if (folder == relative_of_wd_.end()) return;  // a watch dropped earlier; its tail is stale
  const bool is_root = event.wd == root_wd_;
  if ((event.mask & IN_IGNORED) != 0) {
    if (is_root) {
      Worsen(status, FolderReadStatus::Failed);
    } else {
      relative_of_wd_.erase(folder);
    }
    return;
  }
  if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
    // A subfolder's own end is reported by its parent under its name.
    if (is_root) Worsen(status, FolderReadStatus::Failed);
    return;
  }
  // The watched folder's own attributes, which its parent reports by name.
  if (event.len == 0 || name[0] == '\0') return;
  const std::string_view leaf(name, strnlen(name, event.len));
  if (!IsRepresentable(leaf)) return;
  std::string item = Join(folder->second, leaf);
  const bool subfolder = recursive_ && (event.mask & IN_ISDIR) != 0;
  if ((event.mask & IN_CREATE) != 0) {
    out.push_back({FolderNotificationAction::Added, item});
    if (subfolder) GrowSubtree(item, &out, status);
  } else if ((event.mask & IN_DELETE) != 0) {
    out.push_back({FolderNotificationAction::Removed, std::move(item)});
  } else if ((event.mask & IN_MOVED_FROM) != 0) {
    // Whether it moves within the tree or out of it, its watches follow the folder, not the
    // name; they are made again under the new name if it arrives.
    if (subfolder) DropSubtree(item);
    out.push_back({FolderNotificationAction::RenamedOldName, std::move(item)});
  } else if ((event.mask & IN_MOVED_TO) != 0) {
    out.push_back({FolderNotificationAction::RenamedNewName, item});
    if (subfolder) GrowSubtree(item, nullptr, status);
  } else {
    out.push_back({FolderNotificationAction::Modified, std::move(item)});
  }
}

FolderReadStatus InotifyTree::Read(std::vector<FolderNotification>& out) {
  FolderReadStatus status = FolderReadStatus::Ok;
  if (inject_overflow_) {
    inject_overflow_ = false;
    HandleOverflow(out, status);
  }
  for (int round = 0; round < kMaxBuffersPerRead; ++round) {
    const ssize_t count = read(fd_.get(), buffer_, sizeof(buffer_));
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      return FolderReadStatus::Failed;
    }
    if (count == 0) break;
    std::size_t offset = 0;
    while (offset + sizeof(inotify_event) <= static_cast<std::size_t>(count)) {
      inotify_event event;
      std::memcpy(&event, buffer_ + offset, sizeof(event));
      const std::size_t size = sizeof(inotify_event) + event.len;
      if (offset + size > static_cast<std::size_t>(count)) break;
      HandleEvent(event, buffer_ + offset + sizeof(inotify_event), out, status);
      if (status == FolderReadStatus::Failed) return status;
      offset += size;
    }
  }
  return status;
}

}  // namespace crl::platform
