#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/identity/app_folders.h"

namespace rhv::project {

// The data files the program carries inside itself (the graphic fonts and sounds, the English
// filler-word list) and finds on disk by their relative paths: beside the executable when the
// installation put them there, else in the "shipped" folder of the data folder, where the first
// request of a process writes whatever is missing beside the executable (once; a stamp file
// records the build whose files are there).

// The 75 relative paths of the carried table: the 45 graphic fonts in catalogue order
// ("graphic-fonts/" and the part of each address after "bundled://fonts/"), then the 30 graphic
// sounds in catalogue order. Resource ids are 2000 + index.
const std::vector<std::string>& ShippedFileTable();
inline constexpr std::string_view kFillerListPath = "fillers/en-US.txt";

// The one entry point: the file for a relative path ("/" separated), beside the executable when
// it is there, else in the shipped folder when it is there, else the path beside the executable
// (where nothing exists). Empty when the application folders are unavailable or the path is
// refused. The first call of the process writes the missing files first.
std::filesystem::path ShippedFilePath(std::string_view relativePath);
std::filesystem::path FillerListPath();

// `base` joined with the relative path, segment by segment, always inside `base`; nothing for
// an empty path, "..", ".", a leading "/" or "\", empty segments (a single trailing "/" aside),
// and segments that begin with "\" or hold ":".
std::optional<std::filesystem::path> JoinRelativePath(const std::filesystem::path& base,
                                                      std::string_view relativePath);
std::filesystem::path ShippedFolder(const crl::platform::AppFolderPaths& folders);

// The stamp text: "rhv-shipped-v1", the entry count, every relative path, every sound digest,
// one per line.
std::string ShippedStampText();
bool ShippedStampMatches(const crl::platform::AppFolderPaths& folders);
// Writes every carried file missing beside the executable into the shipped folder, then the
// stamp when every write succeeded.
void WriteShippedFiles(const crl::platform::AppFolderPaths& folders);

// The carried bytes of a table entry or of the filler list; empty for any other path.
std::vector<std::uint8_t> ShippedResourceBytes(std::string_view relativePath);
// The carried bytes by resource id (2000 + table index, 4000 the filler list).
std::vector<std::uint8_t> LoadResourceBytes(std::uint16_t id);

// For a file found in the shipped folder whose bytes no longer match the expected digest (a
// build whose carried file changed under the same path): writes the carried bytes there again.
// False when the path is not a table entry, the folders are unavailable or the write fails.
bool RewriteShippedFile(std::string_view relativePath);
// Whether the path lies in the shipped folder (rather than beside the executable).
bool IsInShippedFolder(const std::filesystem::path& path);

}  // namespace rhv::project
