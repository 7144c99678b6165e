#include "media/import/watch_folder_scan.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::WidenText;
using crl::platform::testing::TempFolder;
using rhv::project::WatchFolders;

class WatchFolderScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "sub");
    for (const char* name : {"a.mp4", "b.wav", "notes.txt", "sub/c.png"}) {
      std::ofstream(folder_ / name) << "x";
    }
    folders_.folders.push_back({7, WidenText(folder_.path().string()), false, true, {}});
    folders_.folders.push_back({8, WidenText((folder_ / "other").string()), true, true, {}});
  }
  std::u16string Path(const char* name) { return WidenText((folder_ / name).string()); }
  std::vector<std::u16string> PathsOf(std::uint64_t folderId) {
    std::vector<std::u16string> paths;
    for (const auto& token : folders_.tokens) {
      if (token.folderId == folderId) paths.push_back(token.path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  TempFolder folder_;
  WatchFolders folders_;
};

TEST_F(WatchFolderScanTest, TopLevelOnlyUnlessRecursive) {
  EXPECT_EQ(IndexWatchFolder(folders_, 7), 2u);
  EXPECT_EQ(PathsOf(7), (std::vector<std::u16string>{Path("a.mp4"), Path("b.wav")}));
  folders_.folders[0].recursive = true;
  EXPECT_EQ(IndexWatchFolder(folders_, 7), 3u);
  EXPECT_EQ(PathsOf(7).size(), 3u);
  for (const auto& token : folders_.tokens) {
    EXPECT_EQ(token.state, WatchFolders::kTokenRegistered);
  }
}

TEST_F(WatchFolderScanTest, UnknownDisabledOrUnlistableFoldersChangeNothing) {
  folders_.AddToken(7, Path("old.mp4"));
  const auto before = folders_.tokens.size();
  EXPECT_FALSE(IndexWatchFolder(folders_, 99));
  EXPECT_FALSE(IndexWatchFolder(folders_, 8));  // its folder does not exist
  folders_.folders[0].enabled = false;
  EXPECT_FALSE(IndexWatchFolder(folders_, 7));
  EXPECT_EQ(folders_.tokens.size(), before);
}

TEST_F(WatchFolderScanTest, RescanReplacesOldRecordsAndMovesFilesFromOtherFolders) {
  folders_.AddToken(7, Path("gone.mp4"));
  const std::uint64_t moved = folders_.AddToken(8, Path("a.mp4"));
  folders_.SetTokenState(moved, WatchFolders::kTokenCreated);
  EXPECT_EQ(IndexWatchFolder(folders_, 7), 2u);
  EXPECT_EQ(PathsOf(7), (std::vector<std::u16string>{Path("a.mp4"), Path("b.wav")}));
  EXPECT_TRUE(PathsOf(8).empty());
  const auto* token = folders_.FindTokenByPath(Path("a.mp4"));
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->token, moved);
  EXPECT_EQ(token->state, WatchFolders::kTokenRegistered);
}

TEST_F(WatchFolderScanTest, EmptyFolderGivesZeroAndClearsRecords) {
  TempFolder empty;
  folders_.folders.push_back({9, WidenText(empty.path().string()), true, true, {}});
  folders_.AddToken(9, WidenText((empty / "x.mp4").string()));
  EXPECT_EQ(IndexWatchFolder(folders_, 9), 0u);
  EXPECT_TRUE(PathsOf(9).empty());
}

}  // namespace
}  // namespace rhv::media
