#include "platform/storage/folder_scan.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/storage/tests/storage_fixture.h"
#include "platform/testing/unprivileged.h"

namespace crl::platform {
namespace {

using testing::FileTimeAt;
using testing::RunUnprivileged;
using testing::TempFolder;
using testing::WriteFileAt;
using testing::WriteText;

// Name -> size of a listing.
std::map<std::string, std::uint64_t> Sizes(const std::vector<FolderFileEntry>& entries) {
  std::map<std::string, std::uint64_t> sizes;
  for (const FolderFileEntry& entry : entries)
    sizes[entry.path.filename().string()] = entry.size;
  return sizes;
}

TEST(FolderScanTest, PathsThatAreNoReadableFolderGiveNothing) {
  TempFolder folder;
  WriteText(folder / "file.bin", "data");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const std::filesystem::path& path :
       {std::filesystem::path(), folder / "missing", folder / "file.bin", folder / "fifo"}) {
    std::uint64_t total = 99;
    EXPECT_TRUE(ScanFolder(path, u"", &total).empty()) << path;
    EXPECT_EQ(total, 0u) << path;
    const FolderUsage usage = MeasureFolder(path, u"");
    EXPECT_EQ(usage.total_bytes, 0u);
    EXPECT_EQ(usage.file_count, 0u);
  }
}

TEST(FolderScanTest, ListsOnlyTheFolderOwnRegularFiles) {
  TempFolder outside;
  WriteText(outside / "target.bin", std::string(1000, 't'));
  TempFolder folder;
  WriteFileAt(folder / "a.peaks", 3, 1'600'000'000);
  WriteFileAt(folder / "b.json", 5, 1'700'000'000);
  std::filesystem::create_directory(folder / "sub");
  WriteText(folder / "sub" / "inner.peaks", "inner");
  std::filesystem::create_symlink(outside / "target.bin", folder / "link.peaks");
  std::filesystem::create_directory_symlink(outside.path(), folder / "linked-folder");
  std::filesystem::create_symlink(folder / "gone", folder / "dangling.peaks");
  // Linux allows names that are not UTF-8; they cannot be named in UTF-16 and are skipped.
  WriteText(folder.path() / std::string("bad-\xFF.peaks"), "odd");

  std::uint64_t total = 0;
  const std::vector<FolderFileEntry> entries = ScanFolder(folder.path(), u"", &total);
  EXPECT_EQ(Sizes(entries), (std::map<std::string, std::uint64_t>{{"a.peaks", 3}, {"b.json", 5}}));
  EXPECT_EQ(total, 8u);
  for (const FolderFileEntry& entry : entries) {
    EXPECT_EQ(entry.path.parent_path(), folder.path());
    EXPECT_EQ(entry.last_write_time, FileTimeAt(entry.size == 3 ? 1'600'000'000 : 1'700'000'000));
  }
  const FolderUsage usage = MeasureFolder(folder.path(), u"");
  EXPECT_EQ(usage.total_bytes, 8u);
  EXPECT_EQ(usage.file_count, 2u);
}

TEST(FolderScanTest, ExtensionFilterIsExactAndCaseSensitive) {
  TempFolder folder;
  for (const char* name : {"clip.mkv", "clip.MKV", "clip.mkv.part", "movie.tar.mkv", ".mkv"}) {
    WriteText(folder / name, "x");
  }
  std::uint64_t total = 0;
  EXPECT_EQ(Sizes(ScanFolder(folder.path(), u".mkv", &total)),
            (std::map<std::string, std::uint64_t>{{"clip.mkv", 1}, {"movie.tar.mkv", 1}}));
  EXPECT_EQ(total, 2u);
  EXPECT_EQ(ScanFolder(folder.path(), u"", nullptr).size(), 5u);
}

TEST(FolderScanTest, IncludeSeesFullPathsAndCancelStops) {
  TempFolder folder;
  for (const char* name : {"a.bin", "b.bin", "c.bin"})
    WriteText(folder / name, "xy");

  std::vector<std::filesystem::path> asked;
  const auto only_b = [&](const std::filesystem::path& path) {
    asked.push_back(path);
    return path.filename() == "b.bin";
  };
  EXPECT_EQ(Sizes(ScanFolder(folder.path(), u"", nullptr, only_b)),
            (std::map<std::string, std::uint64_t>{{"b.bin", 2}}));
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::filesystem::path>{folder / "a.bin", folder / "b.bin",
                                                       folder / "c.bin"}));

  std::uint64_t total = 99;
  EXPECT_TRUE(ScanFolder(folder.path(), u"", &total, {}, [] { return true; }).empty());
  EXPECT_EQ(total, 0u);
  int polls = 0;
  EXPECT_EQ(ScanFolder(folder.path(), u"", &total, {}, [&] { return ++polls == 2; }).size(), 1u);
  EXPECT_EQ(total, 2u);
}

TEST(FolderScanTest, TimesOutsideTheFileClockAreTheSmallestValue) {
  // ext4 cannot store a time this early; tmpfs can.
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  const TempFolder shm("crl-storage", "/dev/shm");
  if (shm.path().empty()) GTEST_SKIP() << "cannot make a folder in /dev/shm";
  const std::filesystem::path folder = shm.path();
  constexpr std::int64_t kYear1653 = -10'000'000'000;
  WriteFileAt(folder / "ancient.bin", 4, kYear1653);
  struct stat info {};
  const bool stored =
      stat((folder / "ancient.bin").c_str(), &info) == 0 && info.st_mtim.tv_sec == kYear1653;
  std::vector<FolderFileEntry> entries;
  if (stored) entries = ScanFolder(folder, u"", nullptr);
  if (!stored) GTEST_SKIP() << "the file system cannot store the year 1653";
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].last_write_time, std::filesystem::file_time_type::min());
  EXPECT_EQ(entries[0].size, 4u);
}

TEST(FolderScanTest, UnreadableFoldersGiveNothingAndUnreadableSubfoldersDoNotMatter) {
  TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const auto locked = folder / "locked";
  const auto open = folder / "open";
  std::filesystem::create_directories(locked);
  std::filesystem::create_directories(open / "locked-sub");
  WriteText(locked / "a.bin", "abc");
  WriteText(open / "b.bin", "abcd");
  WriteText(open / "locked-sub" / "c.bin", "abcde");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  std::filesystem::permissions(open / "locked-sub", std::filesystem::perms::none);
  std::filesystem::permissions(open, std::filesystem::perms::all);

  EXPECT_TRUE(RunUnprivileged([&] {
    std::uint64_t locked_total = 99;
    const bool locked_empty = ScanFolder(locked, u"", &locked_total).empty() && locked_total == 0;
    const FolderUsage usage = MeasureFolder(open, u"");
    return locked_empty && usage.total_bytes == 4 && usage.file_count == 1;
  }));
}

TEST(FolderScanTest, FolderRemovedDuringTheScanEndsItQuietly) {
  TempFolder parent;
  const auto folder = parent / "cache";
  std::filesystem::create_directory(folder);
  for (int i = 0; i < 50; ++i)
    WriteText(folder / ("f" + std::to_string(i)), "x");

  bool removed = false;
  std::uint64_t total = 0;
  const auto entries = ScanFolder(folder, u"", &total, [&](const std::filesystem::path&) {
    if (!removed) removed = std::filesystem::remove_all(folder) > 0;
    return true;
  });
  EXPECT_TRUE(removed);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(total, 0u);
}

// A listing whose reading fails part-way: the kernel refuses to read on in another process's
// /proc/<pid>/map_files once that process stops being dumpable. The scan must end with what it
// has instead of letting an error escape from a worker.
TEST(FolderScanTest, ListingThatFailsPartWayEndsTheScan) {
  constexpr int kMappings = 3000;  // several reads' worth of entries
  EXPECT_TRUE(RunUnprivileged([&] {
    // Dropping from root leaves this process undumpable, and its child would inherit that.
    prctl(PR_SET_DUMPABLE, 1);
    int ready[2];
    int go[2];
    int done[2];
    if (pipe(ready) != 0 || pipe(go) != 0 || pipe(done) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    char byte = 0;
    if (child == 0) {
      const int file = memfd_create("mapped", 0);
      if (file < 0 || ftruncate(file, 4096) != 0) _exit(1);
      for (int i = 0; i < kMappings; ++i)
        mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0);
      if (write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1) _exit(1);
      prctl(PR_SET_DUMPABLE, 0);
      if (write(done[1], "d", 1) != 1) _exit(1);
      static_cast<void>(read(go[0], &byte, 1));
      _exit(0);
    }
    bool ok = read(ready[0], &byte, 1) == 1;
    int polls = 0;
    const auto entries =
        ScanFolder("/proc/" + std::to_string(child) + "/map_files", u"", nullptr, {}, [&] {
          if (++polls == 5) ok = ok && write(go[1], "g", 1) == 1 && read(done[0], &byte, 1) == 1;
          return false;
        });
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The entries are links, never listed; the listing stopped well before its end.
    return ok && entries.empty() && polls >= 5 && polls < kMappings;
  }));
}

}  // namespace
}  // namespace crl::platform
