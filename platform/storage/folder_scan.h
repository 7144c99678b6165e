#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace crl::platform {

// Listing, measuring and trimming one cache folder. Only the folder's own regular files take
// part: sub-folders are never entered, and symbolic links are neither followed nor listed (so
// nothing outside the folder is ever counted or deleted). Names that are not valid UTF-8 cannot
// round-trip through UTF-16 and are skipped as unreadable entries. No function here throws;
// failure shows as listing, freeing or deleting less.

struct FolderFileEntry {
  // The smallest value when the time cannot be represented.
  std::filesystem::file_time_type last_write_time = std::filesystem::file_time_type::min();
  std::uint64_t size = 0;
  std::filesystem::path path;  // the folder joined with the file name
};

struct FolderUsage {
  std::uint64_t total_bytes = 0;
  std::uint64_t file_count = 0;
};

// Answers whether a file takes part (include) or must be spared (keep). Empty means absent.
using FolderFilePredicate = std::function<bool(const std::filesystem::path&)>;
// Answers true to stop the work. Empty means absent.
using FolderCancelCallback = std::function<bool()>;

// The folder's files in listing order. With a non-empty `extension` (".mkv"; the dot
// included, letter case significant) only files with exactly that extension are listed.
// `total`, when given, receives the sum of the listed sizes. A missing, unreadable or
// non-folder path gives an empty listing. The first entry that cannot be examined, or an error
// while reading the listing itself, ends the scan with the entries gathered so far.
std::vector<FolderFileEntry> ScanFolder(const std::filesystem::path& folder,
                                        std::u16string_view extension, std::uint64_t* total,
                                        const FolderFilePredicate& include = {},
                                        const FolderCancelCallback& cancel = {});

// The total size and count of the files that ScanFolder lists.
FolderUsage MeasureFolder(const std::filesystem::path& folder, std::u16string_view extension,
                          const FolderFilePredicate& include = {},
                          const FolderCancelCallback& cancel = {});

}  // namespace crl::platform
