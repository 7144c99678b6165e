#include "platform/storage/disk_usage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/storage/tests/storage_fixture.h"
#include "platform/testing/unprivileged.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;
using testing::RunUnprivileged;
using testing::TempFolder;
using testing::WriteText;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::u16string Key(const std::string& utf8) {
  return DiskFolderKey(fs::path(utf8));
}

TEST(DiskUsageTest, AddSaturatingStopsAtTheLargestValue) {
  struct Case {
    std::uint64_t total, amount, expected;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 2, 3}, Case{kMax - 1, 1, kMax},
                        Case{kMax - 1, 2, kMax}, Case{kMax, kMax, kMax}, Case{5, kMax, kMax}}) {
    EXPECT_EQ(AddSaturating(c.total, c.amount), c.expected) << c.total << " + " << c.amount;
  }
}

TEST(DiskUsageTest, KeysAreAbsoluteNormalisedAndKeepLetterCase) {
  struct Case {
    std::string path;
    std::u16string key;
  };
  // Paths below a folder that does not exist, so nothing on this machine resolves them.
  const Case cases[] = {
      {"/crl-none/Cache/", u"/crl-none/Cache"},
      {"/crl-none//Cache///peaks//", u"/crl-none/Cache/peaks"},
      {"/crl-none/./a/../Cache", u"/crl-none/Cache"},
      {"/crl-none/C:\\Cache", u"/crl-none/C:\\Cache"},
      {"/", u"/"},
      {"//", u"/"},
      {"/crl-none/\xC3\xA4", u"/crl-none/\u00E4"},
      {"/crl-none/\xF0\x9F\x8E\xAC", u"/crl-none/\U0001F3AC"},
      // Bytes that are not UTF-8 stay apart instead of all becoming one replacement character.
      {"/crl-none/\xFF", u"/crl-none/\xDCFF"},
      {"/crl-none/\xFE", u"/crl-none/\xDCFE"},
      {"/crl-none/\xC0\xAF", u"/crl-none/\xDCC0\xDCAF"},
      {"/crl-none/\xED\xA0\x80", u"/crl-none/\xDCED\xDCA0\xDC80"},
      {"/crl-none/\xE2\x82", u"/crl-none/\xDCE2\xDC82"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Key(c.path), c.key) << c.path;
  EXPECT_NE(Key("/crl-none/Cache"), Key("/crl-none/cache"));
}

TEST(DiskUsageTest, KeysResolveRelativePathsAndLinks) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  fs::create_directory_symlink(folder / "real", folder / "link");
  const std::u16string real = DiskFolderKey(folder / "real");
  EXPECT_EQ(DiskFolderKey(folder / "link"), real);
  EXPECT_EQ(DiskFolderKey(folder / "link" / "sub" / ".."), real);

  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  const std::u16string relative = Key("real/");
  fs::current_path(previous);
  EXPECT_EQ(relative, real);
}

TEST(DiskUsageTest, PreparationDropsRepeatsAndNestedFolders) {
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> expected;  // in sorted order
  };
  const Case cases[] = {
      {{}, {}},
      {{"", ""}, {}},
      {{"/crl-none/Cache/peaks", "/crl-none/Cache"}, {"/crl-none/Cache"}},
      {{"/crl-none/Cache/", "/crl-none/Cache/"}, {"/crl-none/Cache/"}},
      {{"/crl-none/Cache2", "/crl-none/Cache"}, {"/crl-none/Cache", "/crl-none/Cache2"}},
      {{"/crl-none/cache", "/crl-none/Cache"}, {"/crl-none/Cache", "/crl-none/cache"}},
      {{"/crl-none/c\\d", "/crl-none/c"}, {"/crl-none/c", "/crl-none/c\\d"}},
      {{"/crl-none/a/b/c", "/crl-none/x", "/crl-none/a/b", "/crl-none/a//b/c/d"},
       {"/crl-none/x", "/crl-none/a/b"}},
      {{"/crl-none/a", "/"}, {"/"}},
  };
  for (const Case& c : cases) {
    std::vector<fs::path> given(c.given.begin(), c.given.end());
    std::vector<fs::path> expected(c.expected.begin(), c.expected.end());
    EXPECT_EQ(PrepareDiskFolders(given), expected) << ::testing::PrintToString(c.given);
  }

  // Which of two spellings survives is open; exactly one does.
  const auto kept = PrepareDiskFolders({"/crl-none/Cache/", "/crl-none//Cache"});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(DiskFolderKey(kept[0]), u"/crl-none/Cache");
}

TEST(DiskUsageTest, MeasuresWholeTreesOnce) {
  TempFolder outside;
  WriteText(outside / "target.bin", std::string(1000, 't'));
  TempFolder folder;
  const fs::path cache = folder / "Cache";
  fs::create_directories(cache / "peaks" / "deep");
  fs::create_directory(folder / "Cache2");
  WriteText(cache / "a.bin", "abc");
  WriteText(cache / "peaks" / "b.bin", "defgh");
  WriteText(cache / "peaks" / "deep" / "c.bin", std::string(10, 'c'));
  WriteText(folder / "Cache2" / "d.bin", std::string(100, 'd'));
  WriteText(folder / "single.bin", std::string(7, 's'));
  fs::create_directory_symlink(outside.path(), cache / "linked-folder");
  fs::create_symlink(cache / "gone", cache / "dangling.bin");

  struct Case {
    std::vector<fs::path> folders;
    std::uint64_t bytes;
    bool partial;
  };
  const Case cases[] = {
      {{}, 0, false},
      {{fs::path(), fs::path()}, 0, false},
      {{cache}, 18, false},
      {{cache, cache / "peaks", cache.string() + "/", folder / "Cache" / "." / "peaks" / ".."},
       18,
       false},
      {{cache, folder / "Cache2"}, 118, false},
      {{folder / "single.bin"}, 7, false},
      {{folder / "missing", cache}, 18, false},
      {{folder.path()}, 125, false},
  };
  for (const Case& c : cases) {
    const ResourceDiskUsage usage = MeasureDiskUsage(c.folders);
    EXPECT_EQ(usage.bytes, c.bytes) << ::testing::PrintToString(c.folders);
    EXPECT_EQ(usage.partial, c.partial) << ::testing::PrintToString(c.folders);
  }

  // A link to a file is measured as the file it names.
  fs::create_symlink(outside / "target.bin", cache / "link.bin");
  EXPECT_EQ(MeasureDiskUsage({cache}).bytes, 1018u);
}

TEST(DiskUsageTest, ListedPathThatIsNoFolderIsPartial) {
  TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  const ResourceDiskUsage usage = MeasureDiskUsage({folder / "fifo"});
  EXPECT_EQ(usage.bytes, 0u);
  EXPECT_TRUE(usage.partial);
}

TEST(DiskUsageTest, DeniedSubfolderIsSkippedButDeniedListedFolderIsPartial) {
  TempFolder folder;
  const fs::path cache = folder / "cache";
  fs::create_directories(cache / "locked");
  fs::create_directory(folder / "closed");
  WriteText(cache / "a.bin", "abcd");
  WriteText(cache / "locked" / "b.bin", "hidden");
  WriteText(folder / "closed" / "c.bin", "hidden");
  fs::permissions(cache / "locked", fs::perms::none);
  fs::permissions(folder / "closed", fs::perms::none);
  fs::permissions(cache, fs::perms::all);
  fs::permissions(folder.path(), fs::perms::all);

  EXPECT_TRUE(RunUnprivileged([&] {
    const ResourceDiskUsage open = MeasureDiskUsage({cache});
    const ResourceDiskUsage closed = MeasureDiskUsage({folder / "closed"});
    return open.bytes == 4 && !open.partial && closed.bytes == 0 && closed.partial;
  }));
}

TEST(DiskUsageTest, TotalsBeyondTheLargestValueSaturate) {
  // Sparse files of the largest size Linux allows; tmpfs takes them without using space.
  const TempFolder shm("crl-disk", "/dev/shm");
  if (shm.path().empty()) GTEST_SKIP() << "no /dev/shm here";
  const fs::path folder = shm.path();
  constexpr auto kHuge = static_cast<std::uintmax_t>(std::numeric_limits<off_t>::max());
  bool made = true;
  for (const char* name : {"a", "b"}) {
    WriteText(folder / name, "");
    std::error_code error;
    fs::resize_file(folder / name, kHuge, error);
    made = made && !error;
  }
  WriteText(folder / "c", "abc");
  ResourceDiskUsage usage;
  if (made) usage = MeasureDiskUsage({folder});
  if (!made) GTEST_SKIP() << "this file system refuses files that large";
  EXPECT_EQ(usage.bytes, 18446744073709551615u);
  EXPECT_FALSE(usage.partial);
}

TEST(DiskUsageTest, RunsAsTheJobOfAWorkerPool) {
  TempFolder folder;
  WriteText(folder / "a.bin", "abcdef");

  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  ResourceDiskPool pool({1, 1, true}, RunResourceDiskScan);
  pool.SetCompletionNotification([&] {
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  });
  ASSERT_TRUE(pool.Submit(ResourceDiskScan{{folder.path(), folder / "missing"}}, 7));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }));
  }
  const std::vector<ResourceDiskUsage> results = pool.Drain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].bytes, 6u);
  EXPECT_FALSE(results[0].partial);

  const auto empty = RunResourceDiskScan(ResourceDiskScan{}, 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->bytes, 0u);
  EXPECT_FALSE(empty->partial);
}

}  // namespace
}  // namespace crl::platform
