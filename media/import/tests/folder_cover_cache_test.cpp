#include "media/import/folder_cover_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

class FolderCoverCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(media_ / "Clips" / "sub");
    // A fixed time, so that a later change is seen whatever the clock's resolution.
    fs::last_write_time(media_ / "Clips", fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  std::u16string Clips() const { return (media_ / "Clips").u16string(); }
  FolderCoverEntry Entry() const {
    FolderCoverEntry entry;
    entry.stamps.push_back({Clips(), DirectoryModifiedTime(Clips())});
    entry.covers = {Clips() + u"/a.mp4", Clips() + u"/b.png"};
    return entry;
  }
  std::size_t CoverFiles() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(cacheFolder_))
      n += e.path().extension() == ".fcover";
    return n;
  }

  crl::platform::testing::TempFolder temp_{"rhv-folder-covers"};
  fs::path media_ = temp_.path() / "media";
  fs::path cacheFolder_ = temp_.path() / "cache" / "media-explorer";
  FolderCoverCache cache_{cacheFolder_.u16string(), 8388608};
};

TEST_F(FolderCoverCacheTest, SavedEntryLoadsUnderEverySpellingOfItsPath) {
  ASSERT_NE(DirectoryModifiedTime(Clips()), 0);
  ASSERT_TRUE(cache_.Save(Clips(), Entry(), cache_.Generation()));
  for (const std::u16string& spelling :
       {Clips(), (media_ / "." / "Clips").u16string(),
        (media_ / "Clips" / "sub" / "..").u16string(), (media_ / "Clips/").u16string()}) {
    const FolderCoverEntry loaded = cache_.Load(spelling);
    ASSERT_TRUE(loaded.valid) << fs::path(spelling);
    EXPECT_EQ(loaded.covers, Entry().covers);
    ASSERT_EQ(loaded.stamps.size(), 1u);
  }
  // Letter case names another folder on this system.
  EXPECT_NE(cache_.CoverFilePath(Clips()), cache_.CoverFilePath((media_ / "clips").u16string()));
  EXPECT_FALSE(cache_.Load((media_ / "clips").u16string()).valid);
}

TEST_F(FolderCoverCacheTest, ChangedDirectoryInvalidatesTheEntry) {
  ASSERT_TRUE(cache_.Save(Clips(), Entry(), cache_.Generation()));
  std::ofstream(media_ / "Clips" / "new.mp4") << "x";
  EXPECT_FALSE(cache_.Load(Clips()).valid);
}

TEST_F(FolderCoverCacheTest, WhatSaveRefuses) {
  FolderCoverEntry noStamps = Entry();
  noStamps.stamps.clear();
  FolderCoverEntry zeroTime = Entry();
  zeroTime.stamps[0].modified = 0;
  FolderCoverEntry noDirectory = Entry();
  noDirectory.stamps[0].directory.clear();
  for (const FolderCoverEntry& entry : {noStamps, zeroTime, noDirectory}) {
    EXPECT_FALSE(cache_.Save(Clips(), entry, cache_.Generation()));
  }
  // A generation from before Suspend stays refused after Resume.
  const std::uint64_t before = cache_.Generation();
  cache_.Suspend();
  EXPECT_FALSE(cache_.Save(Clips(), Entry(), cache_.Generation()));
  cache_.Resume();
  EXPECT_FALSE(cache_.Save(Clips(), Entry(), before));
  EXPECT_TRUE(cache_.Save(Clips(), Entry(), cache_.Generation()));
  FolderCoverCache disabled(u"", 100);
  EXPECT_FALSE(disabled.Save(Clips(), Entry(), 0));
  EXPECT_FALSE(disabled.Load(Clips()).valid);
  // No covers is still an entry.
  FolderCoverEntry empty = Entry();
  empty.covers.clear();
  ASSERT_TRUE(cache_.Save(Clips(), empty, cache_.Generation()));
  const FolderCoverEntry loaded = cache_.Load(Clips());
  EXPECT_TRUE(loaded.valid);
  EXPECT_TRUE(loaded.covers.empty());
}

TEST_F(FolderCoverCacheTest, ForeignOrDamagedFilesAreInvalid) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::string stamp = "[{\"directory\":\"" + fs::path(Clips()).string() +
                            "\",\"modified\":" + std::to_string(DirectoryModifiedTime(Clips())) +
                            "}]";
  const std::string folder = "\"folder\":\"" + fs::path(Clips()).string() + "\"";
  const Case cases[] = {
      {"version 2",
       "{\"kind\":\"rhv-folder-cover\",\"version\":2," + folder + ",\"stamps\":" + stamp + "}"},
      {"other kind",
       "{\"kind\":\"rhv-folder-covers\",\"version\":1," + folder + ",\"stamps\":" + stamp + "}"},
      {"no stamps", "{\"kind\":\"rhv-folder-cover\",\"version\":1," + folder + ",\"stamps\":[]}"},
      {"empty cover", "{\"kind\":\"rhv-folder-cover\",\"version\":1," + folder +
                          ",\"stamps\":" + stamp + ",\"covers\":[\"\"]}"},
      {"another folder",
       "{\"kind\":\"rhv-folder-cover\",\"version\":1,\"folder\":\"/elsewhere\",\"stamps\":" +
           stamp + "}"},
      {"not JSON", "{\"kind\":"},
  };
  for (const Case& c : cases) {
    std::ofstream(fs::path(cache_.CoverFilePath(Clips())), std::ios::trunc) << c.text;
    EXPECT_FALSE(cache_.Load(Clips()).valid) << c.what;
  }
  // The same text with version 1.0 and no covers is a valid entry.
  std::ofstream(fs::path(cache_.CoverFilePath(Clips())), std::ios::trunc)
      << "{\"kind\":\"rhv-folder-cover\",\"version\":1.0," + folder + ",\"stamps\":" + stamp + "}";
  EXPECT_TRUE(cache_.Load(Clips()).valid);
}

TEST_F(FolderCoverCacheTest, EverySixtyFourthSaveTrimsLeastRecentlyUsedFirst) {
  std::vector<std::u16string> folders;
  for (int i = 0; i < 64; ++i) {
    const std::string number = std::to_string(100 + i);  // names of one length: files of one size
    folders.push_back(Clips() + u"/f" + std::u16string(number.begin(), number.end()));
  }
  ASSERT_TRUE(cache_.Save(folders[0], Entry(), 0));
  const std::uintmax_t oneFile = fs::file_size(fs::path(cache_.CoverFilePath(folders[0])));
  FolderCoverCache small(cacheFolder_.u16string(), oneFile * 10 + oneFile / 2);
  for (int i = 0; i < 63; ++i)
    ASSERT_TRUE(small.Save(folders[static_cast<std::size_t>(i)], Entry(), 0));
  EXPECT_EQ(CoverFiles(), 63u);               // no trim before the 64th save
  ASSERT_TRUE(small.Load(folders[0]).valid);  // the oldest file becomes the most recently used
  ASSERT_TRUE(small.Save(folders[63], Entry(), 0));
  EXPECT_EQ(CoverFiles(), 10u);
  EXPECT_TRUE(fs::exists(fs::path(small.CoverFilePath(folders[0]))));
  EXPECT_TRUE(fs::exists(fs::path(small.CoverFilePath(folders[63]))));
  EXPECT_FALSE(fs::exists(fs::path(small.CoverFilePath(folders[1]))));
}

}  // namespace
}  // namespace rhv::media
