#include "platform/access/folder_access_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/grants_file.h"
#include "platform/access/tests/grant_test_values.h"
#include "platform/encoding/base64.h"
#include "platform/files/file_identity.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

class FolderAccessRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders are named through their canonical form so that stored texts compare simply.
    root_ = fs::canonical(temp_.path());
    for (const char* name : {"Media", "Music", "Stills"})
      fs::create_directory(root_ / name);
    file_ = root_ / "data" / "folder-access.dat";
    backup_ = file_.native() + ".bak";
  }

  std::u16string Folder(const char* name) const { return Text(root_ / name); }
  FolderGrant Grant(const char* name, FolderAccess access) const {
    return {Folder(name), {}, access};
  }
  void WriteFile(const fs::path& path, const std::vector<FolderGrant>& grants) {
    fs::create_directories(path.parent_path());
    WriteText(path, FormatGrantsFile(kTag, grants));
  }
  // The names in the grants file's folder, sorted.
  std::vector<std::string> DataNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file_.parent_path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::u16string> ScopePaths(const FolderAccessRegistry& registry) const {
    std::vector<std::u16string> paths;
    for (const FolderAccessScope& scope : registry.OpenScopes())
      paths.push_back(scope.path);
    return paths;
  }

  testing::TempFolder temp_;
  fs::path root_;
  fs::path file_;
  fs::path backup_;
};

TEST_F(FolderAccessRegistryTest, MissingFileIsAnEmptyStartAndTheBackupIsNotConsulted) {
  WriteFile(backup_, {Grant("Media", FolderAccess::ReadWrite)});
  FolderAccessRegistry registry;
  EXPECT_TRUE(registry.Restore(file_));
  EXPECT_TRUE(registry.Grants().empty());
  EXPECT_FALSE(registry.RecoveredFromBackup());
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(FolderAccessRegistryTest, SetGrantsWritesTheFileAndKeepsTheOldOneAsBackup) {
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  ASSERT_TRUE(registry.SetGrants(Grant("Media", FolderAccess::ReadWrite)));

  const std::string media = NarrowText(Folder("Media"));
  const std::string path64 =
      Base64Encode(reinterpret_cast<const std::uint8_t*>(media.data()), media.size());
  const std::string first = "CRLFOLDERGRANTS\t1\nW\t" + path64 + "\t\n";
  EXPECT_EQ(ReadText(file_), first);
  EXPECT_FALSE(fs::exists(backup_));

  ASSERT_TRUE(registry.SetGrants(Grant("Music", FolderAccess::Read)));
  EXPECT_EQ(ReadText(backup_), first);
  EXPECT_EQ(ReadText(file_), FormatGrantsFile(kTag, registry.Grants()));
  EXPECT_EQ(registry.Grants(), (std::vector{Grant("Media", FolderAccess::ReadWrite),
                                            Grant("Music", FolderAccess::Read)}));
  EXPECT_EQ(ScopePaths(registry), (std::vector{Folder("Media"), Folder("Music")}));
  EXPECT_FALSE(fs::exists(file_.native() + ".tmp"));
}

TEST_F(FolderAccessRegistryTest, RestoreOpensScopesAndListsLapsedGrantsInFileOrder) {
  const std::vector<FolderGrant> grants = {
      Grant("Gone", FolderAccess::ReadWrite),
      {Folder("Media"), {1, 2}, FolderAccess::Read},
      Grant("Music", FolderAccess::ReadWrite),
      Grant("Lost", FolderAccess::Read),
  };
  WriteFile(file_, grants);
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  EXPECT_EQ(registry.Grants(), grants);
  EXPECT_FALSE(registry.RecoveredFromBackup());
  EXPECT_EQ(ScopePaths(registry), (std::vector{Folder("Media"), Folder("Music")}));
  EXPECT_EQ(registry.LapsedPaths(), (std::vector{Folder("Gone"), Folder("Lost")}));

  // Granting a lapsed folder again, once it is back, clears it from the lapsed list.
  fs::create_directory(root_ / "Lost");
  ASSERT_TRUE(registry.SetGrants(Grant("Lost", FolderAccess::ReadWrite)));
  EXPECT_EQ(registry.LapsedPaths(), (std::vector{Folder("Gone")}));
  EXPECT_EQ(registry.Grants().back(), Grant("Lost", FolderAccess::ReadWrite));
  EXPECT_EQ(registry.Grants().size(), 4u);

  // A second Restore starts the scopes and lapsed paths afresh.
  fs::remove(root_ / "Music");
  ASSERT_TRUE(registry.Restore(file_));
  EXPECT_EQ(ScopePaths(registry), (std::vector{Folder("Media"), Folder("Lost")}));
  EXPECT_EQ(registry.LapsedPaths(), (std::vector{Folder("Gone"), Folder("Music")}));
}

TEST_F(FolderAccessRegistryTest, AnotherSpellingOfAGrantedFolderReplacesItInPlace) {
  fs::create_directory_symlink(root_ / "Media", root_ / "link");
  WriteFile(file_, {Grant("Music", FolderAccess::Read), Grant("Media", FolderAccess::ReadWrite),
                    Grant("Stills", FolderAccess::Read)});
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));

  for (const std::u16string& spelling : {Text(root_ / "link"), Folder("Media") + u"/./"}) {
    ASSERT_TRUE(registry.SetGrants({spelling, {7}, FolderAccess::Read}));
    ASSERT_EQ(registry.Grants().size(), 3u);
    EXPECT_EQ(registry.Grants()[1], (FolderGrant{spelling, {7}, FolderAccess::Read}));
    EXPECT_EQ(ScopePaths(registry),
              (std::vector{Folder("Music"), Folder("Stills"), Folder("Media")}));
  }
  // Linux names are case-sensitive: "media" is another folder, granted beside "Media".
  fs::create_directory(root_ / "media");
  ASSERT_TRUE(registry.SetGrants(Grant("media", FolderAccess::ReadWrite)));
  EXPECT_EQ(registry.Grants().size(), 4u);
  EXPECT_EQ(registry.OpenScopes().size(), 4u);
}

TEST_F(FolderAccessRegistryTest, GrantOfAMissingFolderIsRefusedAndWritesNothing) {
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  EXPECT_FALSE(registry.SetGrants(Grant("Gone", FolderAccess::ReadWrite)));
  EXPECT_TRUE(registry.Grants().empty());
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(FolderAccessRegistryTest, UnchangedContentLeavesFileAndBackupUntouched) {
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  ASSERT_TRUE(registry.SetGrants(Grant("Media", FolderAccess::Read)));
  ASSERT_TRUE(registry.SetGrants(Grant("Music", FolderAccess::Read)));
  const FileIdentity file = QueryFileIdentity(file_);
  const FileIdentity backup = QueryFileIdentity(backup_);
  ASSERT_TRUE(file.valid && backup.valid);

  ASSERT_TRUE(registry.SetGrants(Grant("Media", FolderAccess::Read)));
  EXPECT_TRUE(SameUnchangedFile(file, QueryFileIdentity(file_)));
  EXPECT_TRUE(SameUnchangedFile(backup, QueryFileIdentity(backup_)));
  EXPECT_EQ(registry.OpenScopes().size(), 2u);
}

TEST_F(FolderAccessRegistryTest, RevokeForgetsGrantsClosesScopesAndClearsLapsedPaths) {
  fs::create_directory_symlink(root_ / "Media", root_ / "link");
  WriteFile(file_, {Grant("Media", FolderAccess::ReadWrite), Grant("Gone", FolderAccess::Read),
                    Grant("Music", FolderAccess::Read)});
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));

  // A folder without a grant: nothing to save, so the file is not even rewritten.
  const FileIdentity before = QueryFileIdentity(file_);
  EXPECT_TRUE(registry.Revoke(Folder("Stills")));
  EXPECT_TRUE(SameUnchangedFile(before, QueryFileIdentity(file_)));
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_EQ(registry.Grants().size(), 3u);

  EXPECT_TRUE(registry.Revoke(Text(root_ / "link")));
  EXPECT_EQ(ScopePaths(registry), (std::vector{Folder("Music")}));
  EXPECT_TRUE(registry.Revoke(Folder("Gone")));
  EXPECT_TRUE(registry.LapsedPaths().empty());
  EXPECT_EQ(registry.Grants(), (std::vector{Grant("Music", FolderAccess::Read)}));
  EXPECT_EQ(ReadText(file_), FormatGrantsFile(kTag, registry.Grants()));
}

TEST_F(FolderAccessRegistryTest, DamagedFileIsRecoveredFromTheBackup) {
  const std::vector<FolderGrant> grants = {Grant("Media", FolderAccess::ReadWrite),
                                           Grant("Gone", FolderAccess::Read)};
  const std::string good = FormatGrantsFile(kTag, grants);
  const std::vector<std::string> damaged = {
      "",
      "CRLFOLDERGRANTS",
      "CRLFOLDERGRANTS\t2\n",
      // An editor's file read under the framework's identity is another program's file.
      "RHVFOLDERGRANTS\t1\n" + good.substr(good.find('\n') + 1),
      std::string("\x00\xff\x13\n\x80garbage", 12),
  };
  for (const std::string& bytes : damaged) {
    WriteFile(file_, {});
    WriteText(file_, bytes);
    WriteText(backup_, good);
    FolderAccessRegistry registry;
    ASSERT_TRUE(registry.Restore(file_)) << bytes;
    EXPECT_TRUE(registry.RecoveredFromBackup());
    EXPECT_EQ(registry.Grants(), grants);
    EXPECT_EQ(registry.LapsedPaths(), (std::vector{Folder("Gone")}));
    EXPECT_EQ(ReadText(file_), good);
    // The backup stays the readable copy; the damaged bytes are not kept over it.
    EXPECT_EQ(ReadText(backup_), good);
  }
}

TEST_F(FolderAccessRegistryTest, MainFileThatCannotBeReadFallsBackToTheBackup) {
  fs::create_directories(file_);  // a folder where the file belongs
  WriteFile(backup_, {Grant("Media", FolderAccess::ReadWrite)});
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  EXPECT_TRUE(registry.RecoveredFromBackup());
  EXPECT_EQ(registry.Grants().size(), 1u);
}

TEST_F(FolderAccessRegistryTest, DamagedFileWithoutGoodBackupLeavesNoGrants) {
  WriteFile(file_, {});
  WriteText(file_, "junk\nW\tL2E=\t\n");
  for (const std::optional<std::string>& backup :
       {std::optional<std::string>(), std::optional<std::string>("also junk")}) {
    if (backup) WriteText(backup_, *backup);
    FolderAccessRegistry registry;
    EXPECT_FALSE(registry.Restore(file_));
    EXPECT_TRUE(registry.Grants().empty());
    EXPECT_FALSE(registry.RecoveredFromBackup());
    EXPECT_EQ(ReadText(file_), "junk\nW\tL2E=\t\n");
  }
}

TEST_F(FolderAccessRegistryTest, CarriageReturnLinesLoadAndAreWrittenBackWithoutThem) {
  std::string text = FormatGrantsFile(kTag, {Grant("Media", FolderAccess::ReadWrite)});
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  WriteFile(file_, {});
  WriteText(file_, crlf);
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  ASSERT_EQ(registry.Grants(), (std::vector{Grant("Media", FolderAccess::ReadWrite)}));
  ASSERT_TRUE(registry.SetGrants(Grant("Music", FolderAccess::Read)));
  EXPECT_EQ(ReadText(file_)->find('\r'), std::string::npos);
  EXPECT_EQ(ReadText(backup_), crlf);
}

TEST_F(FolderAccessRegistryTest, FailedSaveChangesNothing) {
  const std::vector<FolderGrant> grants = {Grant("Media", FolderAccess::ReadWrite),
                                           Grant("Music", FolderAccess::Read)};
  WriteFile(file_, grants);
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  // A folder standing at the backup name makes every save that changes the file fail.
  fs::create_directories(backup_ / "inside");

  EXPECT_FALSE(registry.SetGrants(Grant("Stills", FolderAccess::Read)));
  EXPECT_FALSE(registry.SetGrants(Grant("Media", FolderAccess::Read)));
  EXPECT_FALSE(registry.Revoke(Folder("Music")));
  EXPECT_EQ(registry.Grants(), grants);
  EXPECT_EQ(ScopePaths(registry), (std::vector{Folder("Media"), Folder("Music")}));
  EXPECT_EQ(ReadText(file_), FormatGrantsFile(kTag, grants));
  EXPECT_TRUE(fs::is_directory(backup_ / "inside"));
  // No temporary file is left behind.
  EXPECT_EQ(DataNames(), (std::vector<std::string>{"folder-access.dat", "folder-access.dat.bak"}));
}

TEST_F(FolderAccessRegistryTest, SavesNeverShareATemporaryFileWithAnotherInstance) {
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  // Another instance is in the middle of writing its temporary file under the old fixed name:
  // a save that reused the name would take over that file and publish whatever it holds.
  fs::create_directories(file_.parent_path());
  const fs::path fixed = file_.native() + ".tmp";
  WriteText(fixed, "CRLFOLDERGRANTS\t1\nW\tL2");
  ASSERT_TRUE(registry.SetGrants(Grant("Media", FolderAccess::ReadWrite)));
  ASSERT_TRUE(registry.SetGrants(Grant("Music", FolderAccess::Read)));
  EXPECT_EQ(ReadText(fixed), "CRLFOLDERGRANTS\t1\nW\tL2");
  EXPECT_EQ(ReadText(file_), FormatGrantsFile(kTag, registry.Grants()));
}

TEST_F(FolderAccessRegistryTest, RestoreRemovesTemporaryFilesOfInterruptedSaves) {
  const std::vector<FolderGrant> grants = {Grant("Media", FolderAccess::ReadWrite)};
  WriteFile(file_, grants);
  const fs::path folder = file_.parent_path();
  for (const char* name : {"folder-access.tmp-0a1b2c3d1.dat", "folder-access.tmp-ff07.dat"})
    WriteText(folder / name, "CRLFOLDERGRANTS\t1\n");
  WriteText(folder / "other.tmp-0a1b2c3d1.dat", "not ours");

  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(file_));
  EXPECT_EQ(registry.Grants(), grants);
  EXPECT_EQ(DataNames(),
            (std::vector<std::string>{"folder-access.dat", "other.tmp-0a1b2c3d1.dat"}));
}

TEST_F(FolderAccessRegistryTest, SavingNeedsAFilePathAndItsFolder) {
  FolderAccessRegistry unrestored;
  EXPECT_FALSE(unrestored.SetGrants(Grant("Media", FolderAccess::Read)));
  EXPECT_TRUE(unrestored.Grants().empty());

  WriteText(root_ / "blocker", "a file, not a folder");
  FolderAccessRegistry registry;
  ASSERT_TRUE(registry.Restore(root_ / "blocker" / "folder-access.dat"));
  EXPECT_FALSE(registry.SetGrants(Grant("Media", FolderAccess::Read)));
  EXPECT_TRUE(registry.Grants().empty());
  EXPECT_TRUE(registry.OpenScopes().empty());
}

TEST_F(FolderAccessRegistryTest, GrantMatchesByObjectWhenBothExistElseByText) {
  fs::create_directory_symlink(root_ / "Media", root_ / "link");
  EXPECT_TRUE(FolderAccessRegistry::GrantMatches(Folder("Media"), Text(root_ / "link")));
  EXPECT_FALSE(FolderAccessRegistry::GrantMatches(Folder("Media"), Folder("Music")));
  EXPECT_TRUE(FolderAccessRegistry::GrantMatches(Folder("Gone"), Folder("Gone")));
  EXPECT_FALSE(FolderAccessRegistry::GrantMatches(Folder("Gone"), Folder("Gone") + u"/."));
}

}  // namespace
}  // namespace crl::platform
