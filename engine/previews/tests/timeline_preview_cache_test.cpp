#include "engine/previews/timeline_preview_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/previews/preview_segment_analysis.h"
#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

// Keys 1..n; their files are named "000...0N" + 16 zeros + ".mkv".
RenderPlanKey CacheTestKey(std::uint64_t n) { return {n, 0}; }

class TimelinePreviewCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    cache_.Configure(Folder(), 0);
  }

  std::filesystem::path Folder() const { return folder_.path() / "timeline-previews"; }

  // A preview file of `bytes` bytes last written `age` seconds into 2020.
  std::filesystem::path Write(std::uint64_t n, std::size_t bytes, std::int64_t age = 0) {
    const std::filesystem::path path = cache_.PathForKey(CacheTestKey(n));
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    const struct timespec times[2] = {{1577836800 + age, 0}, {1577836800 + age, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path;
  }

  bool Exists(std::uint64_t n) const {
    return std::filesystem::exists(cache_.PathForKey(CacheTestKey(n)));
  }

  static std::int64_t WriteSeconds(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mtim.tv_sec;
  }

  crl::platform::testing::TempFolder folder_;
  TimelinePreviewCache cache_;
};

TEST_F(TimelinePreviewCacheTest, NamesFilesAfterKeysInTheFolderItMade) {
  EXPECT_TRUE(std::filesystem::is_directory(Folder()));
  EXPECT_EQ(cache_.PathForKey({0x1234, 0xab}), Folder() / "000000000000123400000000000000ab.mkv");
}

TEST_F(TimelinePreviewCacheTest, SweepDeletesLeastRecentlyUsedUnprotectedFilesDownToTheLimit) {
  // Oldest first: 1 (current), 2, 3 (pinned), 4 (referenced), 5, 6 (empty file, newest).
  for (std::uint64_t n = 1; n <= 5; ++n) Write(n, 100, static_cast<std::int64_t>(n));
  Write(6, 0, 6);
  cache_.SetCurrent(CacheTestKey(1));
  cache_.SetPinned(CacheTestKey(3), true);
  cache_.SetReferenced({FormatRenderPlanKey(CacheTestKey(4))});

  // No limit, or a folder within it: nothing goes.
  EXPECT_EQ(cache_.Sweep(), 500u);
  cache_.SetByteLimit(500);
  EXPECT_EQ(cache_.Sweep(), 500u);
  for (std::uint64_t n = 1; n <= 6; ++n) EXPECT_TRUE(Exists(n)) << n;

  // Over the limit: the oldest unprotected file goes first.
  cache_.SetByteLimit(450);
  EXPECT_EQ(cache_.Sweep(), 400u);
  EXPECT_FALSE(Exists(2));
  EXPECT_TRUE(Exists(5));

  // Below what the protected files hold: every unprotected file goes, the empty one included,
  // and the total stays above the limit.
  cache_.SetByteLimit(50);
  EXPECT_EQ(cache_.Sweep(), 300u);
  for (std::uint64_t n : {1, 3, 4}) EXPECT_TRUE(Exists(n)) << n;
  for (std::uint64_t n : {5, 6}) EXPECT_FALSE(Exists(n)) << n;

  // Unpinning and playing something else lifts the protection.
  cache_.SetPinned(CacheTestKey(3), false);
  cache_.SetCurrent(std::nullopt);
  EXPECT_EQ(cache_.Sweep(), 100u);
  EXPECT_TRUE(Exists(4));
}

TEST_F(TimelinePreviewCacheTest, AFileStillBeingWrittenSharesItsKeysProtection) {
  // The export of key 3 writes "<key 3>.tmp-<hex>.mkv" first; key 2's leftover has no pin, and
  // a name that only looks temporary is protected by nothing.
  const auto write = [&](std::uint64_t n, const std::string& suffix) {
    const std::filesystem::path path = Folder() / (FormatRenderPlanKey(CacheTestKey(n)) + suffix);
    std::ofstream(path, std::ios::binary) << std::string(100, 'x');
    return path;
  };
  const std::filesystem::path writing = write(3, ".tmp-1f.mkv");
  const std::filesystem::path leftover = write(2, ".tmp-1f.mkv");
  const std::filesystem::path lookalike = write(3, ".tmp-XY.mkv");
  cache_.SetPinned(CacheTestKey(3), true);
  cache_.SetByteLimit(1);
  EXPECT_EQ(cache_.Sweep(), 100u);
  EXPECT_TRUE(std::filesystem::exists(writing));
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_FALSE(std::filesystem::exists(lookalike));
}

TEST_F(TimelinePreviewCacheTest, TouchingAFileMakesTheSweepTakeItLast) {
  Write(1, 100, 1);
  Write(2, 100, 2);
  cache_.Touch(CacheTestKey(1));
  cache_.SetByteLimit(150);
  EXPECT_EQ(cache_.Sweep(), 100u);
  EXPECT_TRUE(Exists(1));
  EXPECT_FALSE(Exists(2));
}

TEST_F(TimelinePreviewCacheTest, OnlyPlainNonEmptyLowerCaseFilesCountAsPreviews) {
  Write(1, 10);
  Write(2, 0);  // empty
  std::filesystem::create_directory(cache_.PathForKey(CacheTestKey(3)));
  const std::filesystem::path target = folder_.path() / "elsewhere.mkv";
  std::ofstream(target) << "outside";
  const struct timespec old[2] = {{1577836800, 0}, {1577836800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
  std::filesystem::create_symlink(target, cache_.PathForKey(CacheTestKey(4)));
  std::string upper = FormatRenderPlanKey(CacheTestKey(0xab));
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  std::ofstream(Folder() / (upper + ".mkv")) << "upper";
  std::ofstream(Folder() / (FormatRenderPlanKey(CacheTestKey(6)) + ".mp4")) << "other";

  const TimelinePreviewInventory inventory = cache_.Inventory();
  EXPECT_EQ(inventory.fileCount, 2u);
  EXPECT_EQ(inventory.totalBytes, 15u);
  EXPECT_EQ(inventory.keys, (std::set<std::string>{FormatRenderPlanKey(CacheTestKey(1)), upper}));
  EXPECT_EQ(inventory.sizes.at(FormatRenderPlanKey(CacheTestKey(1))), 10u);

  PlaybackPreviewIndex plan;
  for (std::uint64_t n : {1, 2, 3, 4, 0xab, 6}) {
    PlaybackPreviewSegment& segment = plan.segments.emplace_back();
    SetSegmentKey(segment, CacheTestKey(n));
    segment.state = static_cast<std::int32_t>(TimelinePreviewSegmentState::Recommended);
  }
  plan.segments[5].state = static_cast<std::int32_t>(TimelinePreviewSegmentState::NotNeeded);
  Write(6, 10);
  plan = cache_.AttachExisting(std::move(plan));
  ASSERT_EQ(plan.segments.size(), 6u);
  EXPECT_EQ(plan.segments[0].state, kPlaybackPreviewReady);
  EXPECT_EQ(plan.segments[0].path, cache_.PathForKey(CacheTestKey(1)).u16string());
  for (std::size_t i = 1; i < 6; ++i) {
    EXPECT_NE(plan.segments[i].state, kPlaybackPreviewReady) << i;
    EXPECT_TRUE(plan.segments[i].path.empty()) << i;
  }

  // Touching the link leaves the file it points to alone.
  cache_.Touch(CacheTestKey(4));
  EXPECT_EQ(WriteSeconds(target), 1577836800);
}

TEST_F(TimelinePreviewCacheTest, CurrentMarkReportsOnlyChanges) {
  EXPECT_FALSE(cache_.SetCurrent(std::nullopt));
  EXPECT_FALSE(cache_.SetCurrent(RenderPlanKey{}));  // the empty key means none
  EXPECT_TRUE(cache_.SetCurrent(CacheTestKey(1)));
  EXPECT_FALSE(cache_.SetCurrent(CacheTestKey(1)));
  EXPECT_TRUE(cache_.SetCurrent(CacheTestKey(2)));
  EXPECT_TRUE(cache_.SetCurrent(RenderPlanKey{}));
  EXPECT_FALSE(cache_.SetCurrent(std::nullopt));
}

TEST_F(TimelinePreviewCacheTest, DiscardSparesProtectedFiles) {
  for (std::uint64_t n = 1; n <= 4; ++n) Write(n, 10);
  cache_.SetCurrent(CacheTestKey(1));
  cache_.SetPinned(CacheTestKey(2), true);
  cache_.SetReferenced({FormatRenderPlanKey(CacheTestKey(3))});
  for (std::uint64_t n = 1; n <= 3; ++n) EXPECT_FALSE(cache_.Discard(CacheTestKey(n))) << n;
  EXPECT_TRUE(cache_.Discard(CacheTestKey(4)));
  EXPECT_FALSE(cache_.Discard(CacheTestKey(4)));  // already gone
  for (std::uint64_t n = 1; n <= 3; ++n) EXPECT_TRUE(Exists(n)) << n;
}

TEST_F(TimelinePreviewCacheTest, ClearDeletesProtectedFilesToo_AndStopsWhenCanceled) {
  for (std::uint64_t n = 1; n <= 4; ++n) Write(n, 10);
  cache_.SetCurrent(CacheTestKey(1));
  cache_.SetPinned(CacheTestKey(2), true);
  int asked = 0;
  // Answers "go on" while listing the four files and for the first two deletions.
  const std::uint64_t deleted = cache_.Clear([&] { return ++asked > 6; });
  EXPECT_GT(deleted, 0u);
  EXPECT_LT(deleted, 40u);
  EXPECT_EQ(deleted % 10, 0u);
  // The marks are forgotten all the same: the rest can now be discarded.
  for (std::uint64_t n = 1; n <= 4; ++n) {
    if (Exists(n)) EXPECT_TRUE(cache_.Discard(CacheTestKey(n))) << n;
  }
  Write(5, 10);
  EXPECT_EQ(cache_.Clear({}), 10u);
}

TEST_F(TimelinePreviewCacheTest, AMissingFolderIsEmpty) {
  cache_.Configure("/proc/no-such-folder/timeline-previews", 10);
  EXPECT_EQ(cache_.Inventory().fileCount, 0u);
  EXPECT_EQ(cache_.Sweep(), 0u);
  EXPECT_EQ(cache_.Clear({}), 0u);
}

}  // namespace
}  // namespace rhv::media
