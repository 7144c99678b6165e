#pragma once

#include <sys/inotify.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/posix_file.h"

namespace crl::platform {

enum class FolderNotificationAction {
  Added,
  Removed,
  Modified,
  RenamedOldName,
  RenamedNewName,
  Overflow,  // the kernel dropped notifications: anything may have changed
};

// One reported change below a watched folder. The name is relative to that folder, UTF-8 with
// '/' between folders; empty for Overflow.
struct FolderNotification {
  FolderNotificationAction action = FolderNotificationAction::Modified;
  std::string relative_name;

  bool operator==(const FolderNotification&) const = default;
};

enum class FolderReadStatus {
  Ok,
  Failed,  // the folder itself went (deleted, moved, unmounted) or can no longer be followed
  Reopen,  // the subtree grew, and this tree was told not to touch the disk after opening
};

// One watched folder as the kernel follows it: an inotify instance with a watch on the folder
// and, when recursive, one on every subfolder below it. Symbolic links inside the tree are not
// followed, so the tree never leaves the folder or loops. Names that are not valid UTF-8 cannot
// be handed on as UTF-16 paths and are left out, as folder listings leave them out.
class InotifyTree {
 public:
  // Nothing when the folder cannot be watched: missing, not a folder, no access, or the user's
  // inotify limits reached. With `may_touch_disk_later` false (a network folder, whose listing
  // can block for a long time) the tree adds no watches after opening: a subfolder that appears
  // later makes Read answer Reopen instead.
  static std::unique_ptr<InotifyTree> Open(const std::filesystem::path& folder, bool recursive,
                                           bool may_touch_disk_later);
  ~InotifyTree() = default;
  InotifyTree(const InotifyTree&) = delete;
  InotifyTree& operator=(const InotifyTree&) = delete;

  // Readable when notifications wait.
  int fd() const { return fd_.get(); }
  bool recursive() const { return recursive_; }

  // Adds watches for the subfolders that exist now. False when the user's inotify limits are
  // reached.
  bool MakeRecursive();

  // Appends what the kernel has queued, in order, without waiting. A subfolder that was made
  // after the watch began is listed at once and its content reported as added, because
  // whatever landed in it before its own watch existed sent no notification.
  FolderReadStatus Read(std::vector<FolderNotification>& out);

  // The next Read begins with an overflow, as when the kernel's event queue filled up (the
  // queue's length is a system-wide setting that tests cannot lower).
  void InjectOverflowForTesting() { inject_overflow_ = true; }

 private:
  enum class AddResult { Watched, Skipped, LimitReached };

  InotifyTree(UniqueFd fd, std::filesystem::path folder, bool recursive, bool may_touch_disk);

  AddResult AddWatch(const std::string& relative);
  bool AddSubtreeBelow(const std::string& relative, std::vector<FolderNotification>* added);
  void GrowSubtree(const std::string& relative, std::vector<FolderNotification>* added,
                   FolderReadStatus& status);
  void DropSubtree(const std::string& relative);
  void HandleOverflow(std::vector<FolderNotification>& out, FolderReadStatus& status);
  void HandleEvent(const inotify_event& event, const char* name,
                   std::vector<FolderNotification>& out, FolderReadStatus& status);

  UniqueFd fd_;
  std::filesystem::path folder_;
  bool recursive_;
  bool may_touch_disk_;
  bool inject_overflow_ = false;
  int root_wd_ = -1;
  std::unordered_map<int, std::string> relative_of_wd_;
  alignas(inotify_event) char buffer_[65536];
};

}  // namespace crl::platform
