#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/storage/folder_scan.h"

namespace crl::platform {

// Deletes the files that ScanFolder lists, in listing order, until cancel answers true. The
// bytes of the files that were removed; a file that could not be deleted (or was already gone)
// is not counted.
std::uint64_t ClearFolder(const std::filesystem::path& folder, std::u16string_view extension,
                          const FolderFilePredicate& include = {},
                          const FolderCancelCallback& cancel = {});

// Deletes the listed files with the oldest last-write time first, sparing those `keep` answers
// true for, until the listed bytes fit `budget` (0: no limit, nothing is deleted). Returns the
// bytes that remain in the listed files, which stays above the budget when too many files are
// kept or cannot be deleted; callers compare it with the budget themselves.
std::uint64_t TrimFolder(const std::filesystem::path& folder, std::uint64_t budget,
                         std::u16string_view extension, const FolderFilePredicate& keep = {},
                         const FolderFilePredicate& include = {});

}  // namespace crl::platform
