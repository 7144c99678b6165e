#include "platform/storage/folder_trim.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace crl::platform {
namespace {

// unlink, not a general remove: a folder that took a listed file's place is never touched, and
// a symbolic link there goes itself, never what it points to.
bool DeleteListedFile(const FolderFileEntry& entry) {
  return ::unlink(entry.path.c_str()) == 0;
}

}  // namespace

std::uint64_t ClearFolder(const std::filesystem::path& folder, std::u16string_view extension,
                          const FolderFilePredicate& include, const FolderCancelCallback& cancel) {
  std::uint64_t freed = 0;
  for (const FolderFileEntry& entry : ScanFolder(folder, extension, nullptr, include, cancel)) {
    if (cancel && cancel()) break;
    if (DeleteListedFile(entry)) freed += entry.size;
  }
  return freed;
}

std::uint64_t TrimFolder(const std::filesystem::path& folder, std::uint64_t budget,
                         std::u16string_view extension, const FolderFilePredicate& keep,
                         const FolderFilePredicate& include) {
  std::uint64_t total = 0;
  std::vector<FolderFileEntry> entries = ScanFolder(folder, extension, &total, include, {});
  if (budget == 0 || total <= budget) return total;

  // Oldest first; unreadable times carry the smallest value and so go first.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FolderFileEntry& a, const FolderFileEntry& b) {
                     return a.last_write_time < b.last_write_time;
                   });
  for (const FolderFileEntry& entry : entries) {
    if (total <= budget) break;
    if (keep && keep(entry.path)) continue;
    if (DeleteListedFile(entry)) total -= entry.size;
  }
  return total;
}

}  // namespace crl::platform
