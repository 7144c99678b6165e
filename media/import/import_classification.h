#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::media {

// What kind of media a path names, by its extension (and, for ".json", by its content).
enum class ImportKind : std::int32_t {
  Unsupported = 0,
  Video = 1,  // every moving picture: animated GIF, Lottie and dotLottie included
  Audio = 2,
  StillImage = 3,
  Font = 4,
};

// The file name's extension, lower-cased: from the last "." of the name (cut at its first ":"),
// where a leading "." starts no extension, "." and ".." have none and a name ending in "." has
// the extension ".". Empty when there is none.
std::u16string ImportExtension(std::u16string_view path);

// Reads the file only for a ".json" path.
ImportKind ClassifyImportPath(std::u16string_view path);

bool IsLottieFile(std::u16string_view path);
bool IsSvgPath(std::u16string_view path);
bool IsGifPath(std::u16string_view path);
bool IsFontPath(std::u16string_view path);
bool IsStillImagePath(std::u16string_view path);

// The process-wide lists behind the file dialogs' filters, built once.
const std::vector<std::u16string>& SupportedImportExtensions();
const std::vector<std::u16string>& StillImageExtensions();

struct ImportFolderExpansion {
  std::vector<std::u16string> files;
  std::int32_t folderCount = 0;
  std::vector<std::u16string> emptyFolders;  // folders that contributed no file
  bool truncated = false;                    // the file limit was reached
};

// Replaces each folder among `paths` by the importable files below it (sorted per folder);
// other paths pass unchanged. Stops once `fileLimit` files were gathered from folders.
ImportFolderExpansion ExpandImportFolders(const std::vector<std::u16string>& paths,
                                          std::uint64_t fileLimit);

}  // namespace rhv::media
