#pragma once

#include <vector>

#include "platform/watch/directory_change.h"

namespace crl::platform {

// Merges the changes of one path that arrive in a row through the same watched folder (same
// root and tag) into the first of them, which keeps its place: create-then-delete is one
// Removed, delete-then-create one Added, delete-then-modify Added, create-then-modify Added.
// A MovedAway, Renamed or Rescan is never merged and fences off everything before it from
// everything after it. Paths are compared exactly: Linux names are case-sensitive and '\' is
// part of a name. Linear in the number of changes.
std::vector<DirectoryChange> CoalesceDirectoryChanges(std::vector<DirectoryChange> changes);

}  // namespace crl::platform
