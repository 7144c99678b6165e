#include "platform/access/folder_grant.h"

#include "platform/access/path_objects.h"

namespace crl::platform {

std::optional<FolderGrant> MakeFolderGrant(std::u16string_view path, FolderAccess access) {
  if (!PathExists(path)) return std::nullopt;
  std::u16string canonical = CanonicalPathForm(path);
  if (canonical.empty()) return std::nullopt;
  return FolderGrant{std::move(canonical), {}, access};
}

std::optional<FolderAccessScope> OpenFolderAccessScope(const FolderGrant& grant) {
  if (!PathExists(grant.path)) return std::nullopt;
  std::u16string canonical = CanonicalPathForm(grant.path);
  if (canonical.empty()) return std::nullopt;
  return FolderAccessScope{std::move(canonical), std::make_shared<FolderAccessScope::State>()};
}

}  // namespace crl::platform
