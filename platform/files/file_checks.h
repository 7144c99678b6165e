#pragma once

#include <cstddef>
#include <filesystem>

namespace crl::platform {

// True when both paths name regular files that exist and hold the same bytes.
bool FilesEqual(const std::filesystem::path& a, const std::filesystem::path& b);

// Forces the file's data to disk (fsync). False when the path is not a regular file or the
// sync fails.
bool FlushFileToDisk(const std::filesystem::path& path);

// Removes a file (or empty folder); true when nothing stands at the path afterwards.
bool RemoveFile(const std::filesystem::path& path);

// True when a new file can be created in `folder` right now (tried with a probe file, which is
// removed again).
bool ProbeFolderWritable(const std::filesystem::path& folder);

// True when nothing found stops the file from being replaced: it is no folder and its folder
// lets this user swap the entry. A missing file, or one whose state cannot be read, counts as
// replaceable; the replacing write will tell.
bool CanReplaceFile(const std::filesystem::path& path);

// Removes the temporary siblings of `target` that interrupted writes left behind (regular files
// that IsTemporarySiblingOf accepts, made by any process) and returns how many went.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& target);

}  // namespace crl::platform
