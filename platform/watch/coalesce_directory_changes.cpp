#include "platform/watch/coalesce_directory_changes.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace crl::platform {
namespace {

bool IsFence(const DirectoryChange& change) {
  return change.kind == DirectoryChangeKind::MovedAway ||
         change.kind == DirectoryChangeKind::Renamed ||
         change.kind == DirectoryChangeKind::Rescan || !change.new_path.empty();
}

// `earlier` absorbs `later`, a change of the same item seen after it.
void MergeInto(DirectoryChange& earlier, DirectoryChange&& later) {
  switch (later.kind) {
    case DirectoryChangeKind::Added:
    case DirectoryChangeKind::Removed:
      earlier.kind = later.kind;
      earlier.path = std::move(later.path);
      break;
    case DirectoryChangeKind::Modified:
      // Deleted and then written again: to the owner the item is new.
      if (earlier.kind == DirectoryChangeKind::Removed) earlier.kind = DirectoryChangeKind::Added;
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<DirectoryChange> CoalesceDirectoryChanges(std::vector<DirectoryChange> changes) {
  std::vector<DirectoryChange> output;
  output.reserve(changes.size());
  // Path -> position in `output` of that path's last change since the last fence.
  std::unordered_map<std::u16string, std::size_t> last_of_path;
  for (DirectoryChange& change : changes) {
    if (IsFence(change)) {
      last_of_path.clear();
      output.push_back(std::move(change));
      continue;
    }
    const auto found = last_of_path.find(change.path);
    if (found != last_of_path.end()) {
      DirectoryChange& earlier = output[found->second];
      if (earlier.tag == change.tag && earlier.root == change.root) {
        MergeInto(earlier, std::move(change));
        continue;
      }
      found->second = output.size();
    } else {
      last_of_path.emplace(change.path, output.size());
    }
    output.push_back(std::move(change));
  }
  return output;
}

}  // namespace crl::platform
