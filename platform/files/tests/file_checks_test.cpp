#include "platform/files/file_checks.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/testing/unprivileged.h"

namespace crl::platform {
namespace {

using testing::RunUnprivileged;
using testing::TempFolder;
using testing::WriteText;
using Names = std::vector<std::string>;

TEST(FileChecksTest, FilesEqualComparesBytesOfTwoRegularFiles) {
  TempFolder folder;
  WriteText(folder / "empty1", "");
  WriteText(folder / "empty2", "");
  WriteText(folder / "abc", "abc");
  WriteText(folder / "abd", "abd");
  WriteText(folder / "abcd", "abcd");
  std::string big(100000, 'x');
  WriteText(folder / "big1", big);
  big.back() = 'y';
  WriteText(folder / "big2", big);
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);

  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"empty1", "empty2", true}, {"abc", "abc", true},      {"abc", "abd", false},
      {"abc", "abcd", false},     {"big1", "big2", false},   {"big1", "big1", true},
      {"missing", "abc", false},  {"abc", "missing", false}, {"fifo", "empty1", false},
      {"empty1", "fifo", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilesEqual(folder / c.a, folder / c.b), c.equal) << c.a << " " << c.b;
  }
  EXPECT_FALSE(FilesEqual(folder.path(), folder.path()));
}

TEST(FileChecksTest, FlushFileToDiskNeedsARegularFile) {
  TempFolder folder;
  WriteText(folder / "file", "data");
  ASSERT_EQ(chmod((folder / "file").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_TRUE(FlushFileToDisk(folder / "file"));
  EXPECT_FALSE(FlushFileToDisk(folder / "missing"));
  EXPECT_FALSE(FlushFileToDisk(folder.path()));
  EXPECT_FALSE(FlushFileToDisk(folder / "fifo"));
}

TEST(FileChecksTest, RemoveFileTellsWhetherThePathIsGone) {
  TempFolder folder;
  WriteText(folder / "file", "x");
  WriteText(folder / "target", "x");
  std::filesystem::create_symlink(folder / "target", folder / "link");
  std::filesystem::create_directories(folder / "full/inner");

  EXPECT_TRUE(RemoveFile(folder / "missing"));
  EXPECT_TRUE(RemoveFile(folder / "file"));
  EXPECT_TRUE(RemoveFile(folder / "link"));
  EXPECT_FALSE(RemoveFile(folder / "full"));
  EXPECT_EQ(folder.Names(), (Names{"full", "target"}));
}

TEST(FileChecksTest, RemoveFileFailsWhereTheFolderForbidsIt) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "locked");
  WriteText(folder / "locked/file", "x");
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);
  EXPECT_TRUE(RunUnprivileged([&] { return !RemoveFile(folder / "locked/file"); }));
  EXPECT_TRUE(std::filesystem::exists(folder / "locked/file"));
}

TEST(FileChecksTest, ProbeFolderWritableLeavesNothingBehind) {
  TempFolder folder;
  WriteText(folder / "file", "x");
  EXPECT_TRUE(ProbeFolderWritable(folder.path()));
  EXPECT_TRUE(ProbeFolderWritable(folder.path()));
  EXPECT_FALSE(ProbeFolderWritable(folder / "file"));
  EXPECT_FALSE(ProbeFolderWritable(folder / "missing"));
  EXPECT_FALSE(ProbeFolderWritable(""));
  EXPECT_EQ(folder.Names(), (Names{"file"}));

  std::filesystem::create_directories(folder / "read-only");
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((folder / "read-only").c_str(), 0555), 0);
  EXPECT_TRUE(RunUnprivileged([&] { return !ProbeFolderWritable(folder / "read-only"); }));
  EXPECT_TRUE(std::filesystem::is_empty(folder / "read-only"));
}

TEST(FileChecksTest, CanReplaceFileAsksWhatARenameOverTheFileNeeds) {
  TempFolder folder;
  WriteText(folder / "file", "x");
  EXPECT_TRUE(CanReplaceFile(folder / "file"));
  EXPECT_TRUE(CanReplaceFile(folder / "missing"));
  EXPECT_FALSE(CanReplaceFile(folder.path()));
  EXPECT_FALSE(CanReplaceFile(""));

  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  std::filesystem::create_directories(folder / "read-only");
  WriteText(folder / "read-only/file", "x");
  ASSERT_EQ(chmod((folder / "read-only").c_str(), 0555), 0);
  std::filesystem::create_directories(folder / "sticky");
  WriteText(folder / "sticky/theirs", "x");
  ASSERT_EQ(chmod((folder / "sticky").c_str(), 01777), 0);
  // Only a test started as root has another user's file in the sticky folder.
  const bool theirs_is_foreign = geteuid() == 0;
  EXPECT_TRUE(RunUnprivileged([&] {
    return !CanReplaceFile(folder / "read-only/file") &&
           (!theirs_is_foreign || !CanReplaceFile(folder / "sticky/theirs")) &&
           CanReplaceFile(folder / "sticky/missing");
  }));
}

TEST(FileChecksTest, RemoveStaleTemporariesRemovesOnlyTheTargetsTemporaryFiles) {
  TempFolder folder;
  for (const char* name : {"a.json", "a.json.bak", "a.tmp-0a1b2c3d.json", "a.tmp-ff.json",
                           "a.tmp-XY.json", "b.tmp-0a1b2c3d.json", "a.tmp-0a1b2c3d1.txt",
                           "a.json.recovery-0a1b2c3d1.tmp", "b.json.recovery-0a1b2c3d1.tmp"}) {
    WriteText(folder / name, "x");
  }
  std::filesystem::create_symlink(folder / "a.json", folder / "a.tmp-abc.json");
  std::filesystem::create_directories(folder / "a.tmp-dd.json");

  EXPECT_EQ(RemoveStaleTemporaries(folder / "a.json"), 3u);
  EXPECT_EQ(folder.Names(),
            (Names{"a.json", "a.json.bak", "a.tmp-0a1b2c3d1.txt", "a.tmp-XY.json", "a.tmp-abc.json",
                   "a.tmp-dd.json", "b.json.recovery-0a1b2c3d1.tmp", "b.tmp-0a1b2c3d.json"}));
  EXPECT_EQ(RemoveStaleTemporaries(folder / "a.json"), 0u);
  EXPECT_EQ(RemoveStaleTemporaries(""), 0u);
  EXPECT_EQ(RemoveStaleTemporaries("a.json"), 0u);
  EXPECT_EQ(RemoveStaleTemporaries(folder / "missing/a.json"), 0u);
}

}  // namespace
}  // namespace crl::platform
