#include "platform/storage/folder_trim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage/tests/storage_fixture.h"
#include "platform/testing/unprivileged.h"

namespace crl::platform {
namespace {

using testing::RunUnprivileged;
using testing::TempFolder;
using testing::WriteFileAt;
using testing::WriteText;

TEST(FolderTrimTest, PathsThatAreNoFolderFreeNothing) {
  TempFolder folder;
  WriteText(folder / "file.bin", "data");
  for (const std::filesystem::path& path :
       {std::filesystem::path(), folder / "missing", folder / "file.bin"}) {
    EXPECT_EQ(ClearFolder(path, u""), 0u) << path;
    EXPECT_EQ(TrimFolder(path, 1, u""), 0u) << path;
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"file.bin"});
}

TEST(FolderTrimTest, DeletesOldestFirstUntilTheBudgetFits) {
  struct Case {
    const char* label;
    std::uint64_t budget;
    std::vector<std::string> kept_names;  // what keep spares
    std::uint64_t remaining;
    std::vector<std::string> left;
  };
  const std::vector<std::string> all = {"new.bin", "old.bin", "young.bin"};
  const Case cases[] = {
      {"over budget", 35, {}, 30, {"new.bin"}},
      {"oldest kept", 35, {"old.bin"}, 10, {"old.bin"}},
      {"all kept", 35, all, 60, all},
      {"no limit", 0, {}, 60, all},
      {"exactly at budget", 60, {}, 60, all},
      {"one byte over", 59, {}, 50, {"new.bin", "young.bin"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    // Written in this order, oldest first; the listing order is the file system's own.
    WriteFileAt(folder / "old.bin", 10, 1'000'000);
    WriteFileAt(folder / "young.bin", 20, 2'000'000);
    WriteFileAt(folder / "new.bin", 30, 3'000'000);
    const auto keep = [&](const std::filesystem::path& path) {
      return std::find(c.kept_names.begin(), c.kept_names.end(), path.filename()) !=
             c.kept_names.end();
    };
    EXPECT_EQ(TrimFolder(folder.path(), c.budget, u"", keep), c.remaining) << c.label;
    EXPECT_EQ(folder.Names(), c.left) << c.label;
  }
}

TEST(FolderTrimTest, OnlyListedFilesAreTouched) {
  TempFolder outside;
  WriteText(outside / "target.mkv", "outside");
  TempFolder folder;
  WriteFileAt(folder / "clip.mkv", 4, 1'000);
  WriteFileAt(folder / "clip.MKV", 5, 500);
  std::filesystem::create_directory(folder / "sub");
  WriteText(folder / "sub" / "inner.mkv", "inner");
  std::filesystem::create_symlink(outside / "target.mkv", folder / "link.mkv");
  std::filesystem::create_directory_symlink(outside.path(), folder / "linked");
  WriteText(folder.path() / std::string("bad-\xFF.mkv"), "odd");
  const std::vector<std::string> untouched = {"bad-\xFF.mkv", "clip.MKV", "link.mkv", "linked",
                                              "sub"};

  EXPECT_EQ(TrimFolder(folder.path(), 1, u".mkv"), 0u);
  EXPECT_EQ(folder.Names(), untouched);
  WriteFileAt(folder / "clip.mkv", 4, 1'000);
  EXPECT_EQ(ClearFolder(folder.path(), u".mkv"), 4u);
  EXPECT_EQ(folder.Names(), untouched);
  EXPECT_TRUE(std::filesystem::exists(folder / "sub" / "inner.mkv"));
  EXPECT_EQ(outside.Names(), std::vector<std::string>{"target.mkv"});
}

TEST(FolderTrimTest, ClearStopsWhenCancelledAndHonoursInclude) {
  TempFolder folder;
  for (const char* name : {"a.bin", "b.bin", "c.bin"})
    WriteText(folder / name, "xyz");

  EXPECT_EQ(ClearFolder(folder.path(), u"", {}, [] { return true; }), 0u);
  EXPECT_EQ(folder.Names().size(), 3u);

  const auto only_b = [](const std::filesystem::path& path) { return path.filename() == "b.bin"; };
  EXPECT_EQ(ClearFolder(folder.path(), u"", only_b), 3u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.bin", "c.bin"}));

  EXPECT_EQ(ClearFolder(folder.path(), u""), 6u);
  EXPECT_TRUE(folder.Names().empty());
}

TEST(FolderTrimTest, FilesThatCannotBeDeletedStayAndCount) {
  TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const auto cache = folder / "cache";
  std::filesystem::create_directory(cache);
  WriteFileAt(cache / "a.bin", 10, 1'000);
  WriteFileAt(cache / "b.bin", 20, 2'000);
  // Readable by everyone, writable only by its owner: others can list but not delete.
  std::filesystem::permissions(
      cache, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                 std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                 std::filesystem::perms::others_exec);
  EXPECT_TRUE(RunUnprivileged(
      [&] { return ClearFolder(cache, u"") == 0 && TrimFolder(cache, 5, u"") == 30; }));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"cache"});
  EXPECT_EQ(TrimFolder(cache, 25, u""), 20u);
}

}  // namespace
}  // namespace crl::platform
