#pragma once

#include <cstdint>
#include <string>

namespace crl::platform {

enum class DirectoryChangeKind : std::int32_t {
  Added = 0,      // created, or renamed into the folder from outside
  Removed = 1,    // deleted
  Modified = 2,   // size, write time or content changed, or an action we do not know
  MovedAway = 3,  // a rename's old name with no new name within 500 ms: the item left the tree
  Renamed = 4,    // old -> new when the old name was seen; else path is where it arrived
  Rescan = 5,     // notifications may have been lost: the owner rescans the whole folder
};

struct DirectoryChange {
  DirectoryChangeKind kind = DirectoryChangeKind::Modified;
  // Full path of the item; the watched folder itself for Rescan, the location left for
  // MovedAway, the old location for a Renamed whose old name was seen.
  std::u16string path;
  // The location after a Renamed whose old name was seen; empty otherwise.
  std::u16string new_path;
  // The key path of the watched folder through which the change was seen.
  std::u16string root;
  // The value the owner gave with that folder.
  std::uint64_t tag = 0;

  bool operator==(const DirectoryChange&) const = default;
};

}  // namespace crl::platform
