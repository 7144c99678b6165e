// Restores the folder grants from a grants file and its ".bak" backup made of fuzz bytes. The
// first byte chooses which of the two exist (bit 0 the file, bit 1 the backup); the rest is the
// file's bytes, a form feed, the backup's bytes. Grant lines whose header is missing are also
// tried, since random bytes rarely start with it.
//
// Whatever the bytes: a readable file gives exactly its grants, a damaged one those of a
// readable backup (written back over the file, the backup kept as it was), and anything else no
// grants with both files left as they were; every grant gets a scope or is listed as lapsed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/folder_access_registry.h"
#include "platform/access/grants_file.h"
#include "platform/identity/app_identity.h"
#include "platform/testing/fuzz_files.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using crl::platform::FolderAccessRegistry;
using crl::platform::FolderGrant;
using crl::platform::testing::ReadText;
using crl::platform::testing::WriteText;

void Require(bool property) {
  if (!property) __builtin_trap();
}

void Check(bool fileExists, bool backupExists, const std::string& fileBytes,
           const std::string& backupBytes) {
  const std::string& tag = crl::ui::CurrentAppIdentity().folderGrantsTag;
  const fs::path folder = crl::platform::testing::EmptyScratchFolder();
  const fs::path file = folder / "grants";
  const fs::path backup = folder / "grants.bak";
  if (fileExists) WriteText(file, fileBytes);
  if (backupExists) WriteText(backup, backupBytes);

  FolderAccessRegistry registry;
  const bool restored = registry.Restore(file);

  const std::optional<std::vector<FolderGrant>> fromFile =
      fileExists ? crl::platform::ParseGrantsFile(fileBytes, tag) : std::nullopt;
  const std::optional<std::vector<FolderGrant>> fromBackup =
      backupExists ? crl::platform::ParseGrantsFile(backupBytes, tag) : std::nullopt;
  const bool backupKept = !backupExists || ReadText(backup) == backupBytes;
  Require(backupKept);

  if (!fileExists) {
    // No file yet: an empty start, and the backup is not consulted.
    Require(restored && registry.Grants().empty() && !registry.RecoveredFromBackup());
    Require(!fs::exists(file));
  } else if (fromFile) {
    Require(restored && registry.Grants() == *fromFile && !registry.RecoveredFromBackup());
    Require(ReadText(file) == fileBytes);
  } else if (fromBackup) {
    Require(restored && registry.Grants() == *fromBackup && registry.RecoveredFromBackup());
    Require(ReadText(file) == crl::platform::FormatGrantsFile(tag, *fromBackup));
  } else {
    Require(!restored && registry.Grants().empty() && !registry.RecoveredFromBackup());
    Require(ReadText(file) == fileBytes);
  }
  for (const FolderGrant& grant : registry.Grants())
    Require(!grant.path.empty());
  Require(registry.OpenScopes().size() + registry.LapsedPaths().size() == registry.Grants().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool fileExists = (data[0] & 1) != 0;
  const bool backupExists = (data[0] & 2) != 0;
  const auto [fileBytes, backupBytes] = crl::platform::testing::SplitOnce(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), '\f');
  Check(fileExists, backupExists, std::string(fileBytes), std::string(backupBytes));

  const std::string header =
      crl::platform::GrantsFileHeader(crl::ui::CurrentAppIdentity().folderGrantsTag) + "\n";
  Check(fileExists, backupExists, header + std::string(fileBytes),
        header + std::string(backupBytes));
  return 0;
}
