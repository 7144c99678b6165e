#include "media/import/watch_folder_scan.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "media/import/import_classification.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

// Appends the importable regular files under the iterator; false when listing fails.
template <typename Iterator>
bool Collect(Iterator it, std::error_code& ec, std::vector<std::u16string>& kept) {
  if (ec) return false;
  for (; it != Iterator(); it.increment(ec)) {
    if (ec) return false;
    std::error_code statusError;
    if (!it->is_regular_file(statusError) || statusError) continue;
    const std::string narrow = it->path().string();
    std::u16string path = crl::platform::WidenText(narrow);
    if (crl::platform::NarrowText(path) != narrow) continue;  // not UTF-8: cannot round-trip
    if (ClassifyImportPath(path) != ImportKind::Unsupported) kept.push_back(std::move(path));
  }
  return !ec;
}

}  // namespace

std::optional<std::uint64_t> IndexWatchFolder(rhv::project::WatchFolders& folders,
                                              std::uint64_t folderId) {
  const rhv::project::WatchFolder* folder = folders.FindFolder(folderId);
  if (folder == nullptr || !folder->enabled) return std::nullopt;
  const fs::path root(crl::platform::NarrowText(folder->path));
  const auto options = fs::directory_options::skip_permission_denied;
  std::vector<std::u16string> kept;
  std::error_code ec;
  const bool listed =
      folder->recursive ? Collect(fs::recursive_directory_iterator(root, options, ec), ec, kept)
                        : Collect(fs::directory_iterator(root, options, ec), ec, kept);
  if (!listed) return std::nullopt;

  folders.RemoveTokensOfFolder(folderId);
  std::uint64_t count = 0;
  for (const std::u16string& path : kept) {
    const std::uint64_t token = folders.AddToken(folderId, path);
    if (token == 0) continue;
    folders.SetTokenState(token, rhv::project::WatchFolders::kTokenRegistered);
    ++count;
  }
  return count;
}

}  // namespace rhv::media
