#include "platform/access/folder_access_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "platform/access/grants_file.h"
#include "platform/access/path_matching.h"
#include "platform/files/file_checks.h"
#include "platform/files/file_replacement.h"
#include "platform/files/paths.h"
#include "platform/files/posix_file.h"
#include "platform/files/sibling_names.h"
#include "platform/identity/app_identity.h"

namespace crl::platform {
namespace {

// Far beyond any real list of grants; a larger file is treated as damaged rather than read
// into memory.
constexpr std::size_t kMaxGrantsFileBytes = 16 * 1024 * 1024;

// Nothing stands at the path, as opposed to something that cannot be read.
bool IsMissing(const std::filesystem::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

const std::string& GrantsTag() {
  return crl::ui::CurrentAppIdentity().folderGrantsTag;
}

}  // namespace

bool FolderAccessRegistry::Restore(const std::filesystem::path& filePath) {
  openScopes_.clear();
  lapsedPaths_.clear();
  // Every save writes a temporary file of its own, so one that a killed save left behind would
  // never be reused; start-up is when they go.
  RemoveStaleTemporaries(filePath);
  if (!Load(filePath)) return false;
  for (const FolderGrant& grant : grants_) {
    if (std::optional<FolderAccessScope> scope = OpenFolderAccessScope(grant)) {
      openScopes_.push_back(std::move(*scope));
    } else {
      lapsedPaths_.push_back(grant.path);
    }
  }
  return true;
}

bool FolderAccessRegistry::SetGrants(FolderGrant grant) {
  std::optional<FolderAccessScope> scope = OpenFolderAccessScope(grant);
  if (!scope) return false;
  const std::u16string path = grant.path;
  if (!UpsertGrant(std::move(grant))) return false;
  std::erase_if(openScopes_,
                [&](const FolderAccessScope& open) { return SamePath(open.path, scope->path); });
  openScopes_.push_back(std::move(*scope));
  std::erase_if(lapsedPaths_, [&](const std::u16string& lapsed) { return SamePath(lapsed, path); });
  return true;
}

bool FolderAccessRegistry::Revoke(std::u16string_view path) {
  if (!RemoveGrants(path)) return false;
  std::erase_if(openScopes_,
                [&](const FolderAccessScope& open) { return ScopePathsMatch(open.path, path); });
  std::erase_if(lapsedPaths_,
                [&](const std::u16string& lapsed) { return LapsedPathsMatch(lapsed, path); });
  return true;
}

bool FolderAccessRegistry::GrantMatches(std::u16string_view grantPath, std::u16string_view path) {
  return GrantPathsMatch(grantPath, path);
}

bool FolderAccessRegistry::Load(const std::filesystem::path& filePath) {
  filePath_ = filePath;
  recovered_ = false;
  if (ReadGrantsFile(filePath_)) return true;
  if (ReadGrantsFile(AppendToPath(filePath_, u".bak"))) {
    recovered_ = true;
    RewriteFromBackup();
    return true;
  }
  grants_.clear();
  return false;
}

bool FolderAccessRegistry::ReadGrantsFile(const std::filesystem::path& path) {
  grants_.clear();
  const std::optional<std::string> bytes = ReadRegularFile(path, kMaxGrantsFileBytes);
  if (!bytes) {
    // Only a main file that is not there at all means "no grants yet"; one that is there but
    // cannot be read is damaged, and its backup is tried.
    return path == filePath_ && IsMissing(path);
  }
  std::optional<std::vector<FolderGrant>> grants = ParseGrantsFile(*bytes, GrantsTag());
  if (!grants) return false;
  grants_ = std::move(*grants);
  return true;
}

std::filesystem::path FolderAccessRegistry::WriteTemporaryFile() const {
  // A name of this write's own: another instance saving at the same moment must never publish
  // our half-written file, nor we its.
  const std::filesystem::path temporary = UniqueTemporarySiblingPath(filePath_);
  UniqueFd fd = CreateFileReplacingName(temporary);
  if (!fd.valid()) return {};
  const bool written = WriteAll(fd.get(), FormatGrantsFile(GrantsTag(), grants_));
  if (!fd.Close() || !written) {
    RemoveFile(temporary);
    return {};
  }
  return temporary;
}

bool FolderAccessRegistry::Save() {
  if (filePath_.empty()) return false;
  if (filePath_.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(filePath_.parent_path(), ec);
    if (ec) return false;
  }
  const std::filesystem::path temporary = WriteTemporaryFile();
  if (temporary.empty()) return false;
  return CommitTemporaryFile(temporary, filePath_, AppendToPath(filePath_, u".bak"));
}

bool FolderAccessRegistry::RewriteFromBackup() {
  // The usual save would first copy the damaged file over the backup, leaving no readable copy
  // should the rewritten file be lost too; the backup already holds these grants.
  const std::filesystem::path temporary = WriteTemporaryFile();
  if (temporary.empty()) return false;
  if (MoveReplaceFile(temporary, filePath_)) return true;
  RemoveFile(temporary);
  return false;
}

bool FolderAccessRegistry::UpsertGrant(FolderGrant grant) {
  std::vector<FolderGrant> before = grants_;
  const auto match = std::find_if(grants_.begin(), grants_.end(), [&](const FolderGrant& stored) {
    return GrantMatches(stored.path, grant.path);
  });
  if (match != grants_.end()) {
    *match = std::move(grant);
  } else {
    grants_.push_back(std::move(grant));
  }
  if (Save()) return true;
  grants_ = std::move(before);
  return false;
}

bool FolderAccessRegistry::RemoveGrants(std::u16string_view path) {
  std::vector<FolderGrant> before = grants_;
  const std::size_t removed = std::erase_if(
      grants_, [&](const FolderGrant& stored) { return GrantMatches(stored.path, path); });
  if (removed == 0) return true;
  if (Save()) return true;
  grants_ = std::move(before);
  return false;
}

}  // namespace crl::platform
