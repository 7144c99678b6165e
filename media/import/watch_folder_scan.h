#pragma once

#include <cstdint>
#include <optional>

#include "project/watch/watch_folders.h"

namespace rhv::media {

// Rebuilds the file list of one watch folder from what is on disk now: the importable files of
// the folder (and its subfolders when it is recursive) replace the folder's previous files, each
// marked as registered for import. Nothing, with the list unchanged, when the folder is unknown
// or disabled or cannot be listed; otherwise the number of files recorded.
std::optional<std::uint64_t> IndexWatchFolder(rhv::project::WatchFolders& folders,
                                              std::uint64_t folderId);

}  // namespace rhv::media
