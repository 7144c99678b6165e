#include "media/bytes/source_byte_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::test_sync::Eventually;

namespace fs = std::filesystem;
using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;

std::u16string Wide(const fs::path& path) { return crl::platform::WidenText(path.string()); }

class SourceByteCacheTest : public ::testing::Test {
 protected:
  std::u16string MakeFile(const std::string& name, std::size_t size, char fill = 'x') {
    const fs::path path = folder_ / name;
    WriteText(path, std::string(size, fill));
    return Wide(path);
  }
  TempFolder folder_{"rhv-byte-cache"};
};

TEST_F(SourceByteCacheTest, NothingIsHeldWithoutABudget) {
  SourceByteCache cache;
  const std::u16string file = MakeFile("a.bin", 100);
  EXPECT_FALSE(ReadSourceFileBytes(cache, file, 0));
  EXPECT_FALSE(cache.Take(file));
  EXPECT_EQ(cache.Stats().entries, 0u);
}

TEST_F(SourceByteCacheTest, ResidentFileIsTakenFromItsEntryAfterTheHandOffIsGone) {
  SourceByteCache cache(1000);
  const std::u16string file = MakeFile("a.bin", 100, 'q');
  ASSERT_TRUE(ReadSourceFileBytes(cache, file, 0));
  SourceByteCacheStats stats = cache.Stats();
  EXPECT_EQ(stats.bytesUsed, 100u);
  EXPECT_EQ(stats.entries, 1u);

  const SharedMediaBytes first = cache.Take(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, MediaBytes(100, 'q'));
  EXPECT_EQ(cache.Stats().hits, 1u);
  EXPECT_EQ(cache.Take(file), first);  // from the entry
  // Without the entry nothing is left: the first take consumed the hand-off reference.
  cache.SetBudget(0);
  EXPECT_FALSE(cache.Take(file));
}

TEST_F(SourceByteCacheTest, LeastRecentlyUsedFileLeavesFirst) {
  struct Case {
    bool takeFirstBetween;
    int survivorMissing;  // the index of the file evicted by the third read
  };
  for (const Case c : {Case{false, 0}, Case{true, 1}}) {
    SourceByteCache cache(1000);
    const std::u16string files[3] = {MakeFile("a.bin", 400), MakeFile("b.bin", 400),
                                     MakeFile("c.bin", 400)};
    ASSERT_TRUE(ReadSourceFileBytes(cache, files[0], 0));
    ASSERT_TRUE(ReadSourceFileBytes(cache, files[1], 0));
    if (c.takeFirstBetween) {
      ASSERT_TRUE(cache.Take(files[0]));
    }
    ASSERT_TRUE(ReadSourceFileBytes(cache, files[2], 0));
    const SourceByteCacheStats stats = cache.Stats();
    EXPECT_EQ(stats.entries, 2u);
    EXPECT_EQ(stats.bytesUsed, 800u);
    EXPECT_EQ(stats.evictions, 1u);
    for (int i = 0; i < 3; ++i) {
      // Hand-off references are taken first, so the second take shows the entries alone.
      cache.Take(files[i]);
      EXPECT_EQ(static_cast<bool>(cache.Take(files[i])), i != c.survivorMissing)
          << "file " << i << (c.takeFirstBetween ? " after a take" : "");
    }
  }
}

TEST_F(SourceByteCacheTest, FileAboveTheLimitOnlyWarmsItsHead) {
  const fs::path big = folder_ / "big.bin";
  WriteText(big, "");
  fs::resize_file(big, 20u << 20);
  struct Case {
    std::uint64_t budget;
    bool read;
  };
  for (const Case c : {Case{64u << 20, true}, Case{4u << 20, false}}) {
    SourceByteCache cache(c.budget);
    EXPECT_EQ(ReadSourceFileBytes(cache, Wide(big), 8u << 20), c.read) << c.budget;
    EXPECT_EQ(cache.Stats().entries, 0u);
    EXPECT_FALSE(cache.Take(Wide(big)));
  }
}

TEST_F(SourceByteCacheTest, ChangedFileGetsAnotherKey) {
  SourceByteCache cache(1000);
  const fs::path path = folder_ / "a.bin";
  WriteText(path, std::string(100, 'a'));
  ASSERT_TRUE(ReadSourceFileBytes(cache, Wide(path), 0));
  WriteText(path, std::string(120, 'b'));
  EXPECT_FALSE(cache.Take(Wide(path)));
  cache.Invalidate(Wide(path));
  EXPECT_EQ(cache.Stats().entries, 1u);  // the old entry waits for eviction
}

TEST_F(SourceByteCacheTest, InvalidateForgetsTheEntryAndTheHandOff) {
  SourceByteCache cache(1000);
  const std::u16string file = MakeFile("a.bin", 100);
  ASSERT_TRUE(ReadSourceFileBytes(cache, file, 0));
  cache.Invalidate(file);
  EXPECT_EQ(cache.Stats().entries, 0u);
  EXPECT_EQ(cache.Stats().evictions, 0u);
  EXPECT_FALSE(cache.Take(file));
}

TEST_F(SourceByteCacheTest, RequestedBudgetIsAppliedOnTheBudgetThread) {
  SourceByteCache cache(1000);
  const std::u16string file = MakeFile("a.bin", 100);
  ASSERT_TRUE(ReadSourceFileBytes(cache, file, 0));
  cache.RequestBudget(0);
  EXPECT_EQ(cache.RequestedBudget(), 0u);
  EXPECT_TRUE(Eventually([&] { return cache.Stats().entries == 0; }));
  EXPECT_TRUE(cache.Take(file));  // the hand-off reference outlives the entry
}

TEST_F(SourceByteCacheTest, ConcurrentReadsOfOneFileShareTheRoom) {
  struct Case {
    std::uint64_t budget;
    bool secondRead;
  };
  for (const Case c : {Case{250, true}, Case{150, false}}) {
    SourceByteCache cache(c.budget);
    const std::u16string file = MakeFile("a.bin", 100);
    // The second read runs while the first holds its reservation and has not read yet.
    bool second = false;
    bool inside = false;
    cache.SetReservedHookForTesting([&] {
      if (inside) return;
      inside = true;
      second = ReadSourceFileBytes(cache, file, 0);
    });
    EXPECT_TRUE(ReadSourceFileBytes(cache, file, 0)) << c.budget;
    EXPECT_EQ(second, c.secondRead) << c.budget;
    EXPECT_EQ(cache.Stats().entries, 1u);
    EXPECT_EQ(cache.Stats().bytesUsed, 100u);
  }
}

TEST_F(SourceByteCacheTest, OnlyRegularFilesAreRead) {
  SourceByteCache cache(1u << 20);
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder_ / "dir");
  const std::u16string empty = MakeFile("empty.bin", 0);
  for (const std::u16string& path :
       {Wide(fifo), Wide(folder_ / "dir"), empty, Wide(folder_ / "missing.bin")}) {
    EXPECT_FALSE(ReadSourceFileBytes(cache, path, 0));
    EXPECT_FALSE(cache.Take(path));
  }
}

TEST_F(SourceByteCacheTest, ClearDropsEntriesAndHandOffsButKeepsCounters) {
  SourceByteCache cache(1000);
  const std::u16string file = MakeFile("a.bin", 100);
  ASSERT_TRUE(ReadSourceFileBytes(cache, file, 0));
  ASSERT_TRUE(cache.Take(file));
  cache.Clear();
  const SourceByteCacheStats stats = cache.Stats();
  EXPECT_EQ(stats.entries, 0u);
  EXPECT_EQ(stats.bytesUsed, 0u);
  EXPECT_EQ(stats.hits, 1u);
  EXPECT_FALSE(cache.Take(file));
}

TEST(SourceByteCacheKeyTest, KeyIsTheNormalPathWithTheIdentity) {
  crl::platform::FileIdentity id;
  id.size = 12;
  id.last_write_time = -3;
  id.change_time = 4;
  EXPECT_EQ(SourceByteCache::MakeKey(u"/a/./b//C.mp4", id), u"/a/b/C.mp4#12#-3#4");
  id.valid = true;
  id.volume_serial = 9;
  id.file_id = u"00ff";
  EXPECT_EQ(SourceByteCache::MakeKey(u"/a/x/../C.mp4", id), u"/a/C.mp4#12#-3#4#9#00ff");
  // Letter case is kept: two names that differ in case are two files here.
  EXPECT_NE(SourceByteCache::MakeKey(u"/a/c.mp4", id), SourceByteCache::MakeKey(u"/a/C.mp4", id));
}

}  // namespace
}  // namespace rhv::media
