#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/files/posix_file.h"
#include "platform/watch/inotify_tree.h"

namespace crl::platform {

// Opens watched folders on short-lived helper threads. Linux cannot cancel a call blocked on a
// dead network mount, so such a call may block only its helper: the watcher thread keeps
// serving the other folders and can always be stopped at once. Results come back through
// TakeResults; one that arrives after Close is closed by its helper.
class FolderOpener {
 public:
  struct Result {
    std::filesystem::path key;
    std::unique_ptr<InotifyTree> tree;  // null when the folder could not be opened
  };

  FolderOpener();
  ~FolderOpener() { Close(); }
  FolderOpener(const FolderOpener&) = delete;
  FolderOpener& operator=(const FolderOpener&) = delete;

  // Readable when results wait; -1 when no descriptor could be made (results are then only
  // collected when the caller looks).
  int fd() const;

  // False when no helper thread could be started.
  bool Start(const std::filesystem::path& key, bool recursive, bool may_touch_disk_later);
  std::vector<Result> TakeResults();
  void Close();

 private:
  struct Shared {
    std::mutex mutex;
    UniqueFd ready;
    std::vector<Result> results;
    bool closed = false;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace crl::platform
