#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rhv::project {

// The project file holds paths as UTF-16 texts; the file system takes UTF-8 paths.
std::filesystem::path FilePathOf(std::u16string_view path);
std::u16string PathText(const std::filesystem::path& path);

// The media path relative to the project file's folder, worked out lexically, so that a project
// folder moved together with its media still finds them. Empty when either path is empty, the
// project path has no folder, or the relative path would be empty, absolute, "." or climb more
// than four folders ("..").
std::u16string RelativeMediaPath(std::u16string_view mediaPath, std::u16string_view projectPath);

// True, with the lexically normal form of the path in `out`, when the path names an existing
// regular file (links followed).
bool ExistingFilePath(const std::filesystem::path& path, std::filesystem::path* out);

}  // namespace rhv::project
