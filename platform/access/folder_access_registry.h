#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/folder_grant.h"

namespace crl::platform {

// Remembers the user's folder grants from run to run in a grants file, holds a scope for every
// granted folder that exists and lists the grants whose folders were missing at the last
// Restore, so that the user can be asked to grant them again. Not thread-safe: its owner calls
// it from one thread.
class FolderAccessRegistry {
 public:
  // Removes the temporary files that interrupted saves left beside the file, loads the file (or,
  // when it is damaged, its ".bak" copy, which is then written back over it) and opens a scope
  // for every grant whose folder exists. True when the file or its backup was
  // read, or when there is no file yet; false leaves no grants.
  bool Restore(const std::filesystem::path& filePath);

  // Remembers one grant, replacing the stored grant of the same folder in place or appending it,
  // saves the file and keeps one scope open for the folder. False when the folder does not
  // exist or the file could not be saved; nothing changes then.
  bool SetGrants(FolderGrant grant);

  // Forgets every grant of the folder, saves, closes its scopes and clears it from the lapsed
  // paths. False only when saving failed; nothing changes then.
  bool Revoke(std::u16string_view path);

  const std::vector<FolderGrant>& Grants() const { return grants_; }
  const std::vector<std::u16string>& LapsedPaths() const { return lapsedPaths_; }
  const std::vector<FolderAccessScope>& OpenScopes() const { return openScopes_; }
  bool RecoveredFromBackup() const { return recovered_; }

  // Whether a new grant of `path` replaces the stored grant of `grantPath`.
  static bool GrantMatches(std::u16string_view grantPath, std::u16string_view path);

 private:
  bool Load(const std::filesystem::path& filePath);
  bool ReadGrantsFile(const std::filesystem::path& path);
  bool Save();
  // Rewrites the damaged main file from the grants just read from the backup, leaving the
  // backup as it is.
  bool RewriteFromBackup();
  // Writes the file's new content to a temporary file beside it and returns its path; empty,
  // with nothing left behind, when that fails.
  std::filesystem::path WriteTemporaryFile() const;
  bool UpsertGrant(FolderGrant grant);
  bool RemoveGrants(std::u16string_view path);

  std::filesystem::path filePath_;
  std::vector<FolderGrant> grants_;
  bool recovered_ = false;
  std::vector<FolderAccessScope> openScopes_;
  std::vector<std::u16string> lapsedPaths_;
};

}  // namespace crl::platform
