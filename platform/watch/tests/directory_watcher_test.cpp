#include "platform/watch/directory_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/watch/tests/change_printer.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;
using Kind = DirectoryChangeKind;
using testing::TempFolder;
using testing::WriteText;

constexpr auto kDeadline = std::chrono::seconds(5);

std::u16string U(const fs::path& path) {
  return WidenText(path.native());
}

// Gathers what the watcher reports; the watcher has no callback, so its owner polls, as the
// owners in the program do once per frame.
class ChangeLog {
 public:
  explicit ChangeLog(DirectoryWatcher& watcher) : watcher_(watcher) {}

  // True once a change matching `match` was reported, false at the deadline.
  bool WaitFor(const std::function<bool(const DirectoryChange&)>& match) {
    return WaitUntil([&] { return std::any_of(seen_.begin(), seen_.end(), match); });
  }
  bool WaitFor(Kind kind, const fs::path& path, const fs::path& new_path = {}) {
    return WaitFor([&](const DirectoryChange& change) {
      return change.kind == kind && change.path == U(path) && change.new_path == U(new_path);
    });
  }
  bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
      for (DirectoryChange& change : watcher_.TakeEvents())
        seen_.push_back(std::move(change));
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool Saw(const fs::path& path) const {
    return std::any_of(seen_.begin(), seen_.end(), [&](const DirectoryChange& change) {
      return change.path == U(path) || change.new_path == U(path);
    });
  }
  const std::vector<DirectoryChange>& seen() const { return seen_; }

 private:
  DirectoryWatcher& watcher_;
  std::vector<DirectoryChange> seen_;
};

class DirectoryWatcherTest : public ::testing::Test {
 protected:
  TempFolder temp_;
  fs::path dir_ = temp_ / "watched";
  DirectoryWatcher watcher_;
  ChangeLog log_{watcher_};

  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    fs::create_directory(dir_);
  }
};

TEST_F(DirectoryWatcherTest, ReportsFileLifecycleWithRootAndTag) {
  ASSERT_TRUE(watcher_.Watch(dir_, false, 7));
  EXPECT_TRUE(watcher_.IsWatching(dir_));

  WriteText(dir_ / "a.txt", "one");
  ASSERT_TRUE(log_.WaitFor(Kind::Added, dir_ / "a.txt"));
  const DirectoryChange& added = log_.seen().back();
  EXPECT_EQ(added.root, U(dir_));
  EXPECT_EQ(added.tag, 7u);

  WriteText(dir_ / "a.txt", "two");
  EXPECT_TRUE(log_.WaitFor(Kind::Modified, dir_ / "a.txt"));
  fs::rename(dir_ / "a.txt", dir_ / "b.txt");
  EXPECT_TRUE(log_.WaitFor(Kind::Renamed, dir_ / "a.txt", dir_ / "b.txt"));
  fs::remove(dir_ / "b.txt");
  EXPECT_TRUE(log_.WaitFor(Kind::Removed, dir_ / "b.txt"));
}

TEST_F(DirectoryWatcherTest, ShortLivedFileEndsRemoved) {
  ASSERT_TRUE(watcher_.Watch(dir_, false, 1));
  WriteText(dir_ / "t.tmp", "x");
  WriteText(dir_ / "t.tmp", "xy");
  fs::remove(dir_ / "t.tmp");
  WriteText(dir_ / "marker", "");
  // Notifications of one folder arrive in order: the marker comes after everything above.
  ASSERT_TRUE(log_.WaitFor(Kind::Added, dir_ / "marker"));
  const auto last_of_t =
      std::find_if(log_.seen().rbegin(), log_.seen().rend(),
                   [&](const DirectoryChange& c) { return c.path == U(dir_ / "t.tmp"); });
  ASSERT_NE(last_of_t, log_.seen().rend());
  EXPECT_EQ(last_of_t->kind, Kind::Removed);
}

TEST_F(DirectoryWatcherTest, RenamesAcrossTheTreeBoundary) {
  const fs::path outside = temp_ / "outside";
  fs::create_directory(outside);
  WriteText(dir_ / "leaving", "");
  WriteText(outside / "arriving", "");
  ASSERT_TRUE(watcher_.Watch(dir_, false, 1));

  fs::rename(dir_ / "leaving", outside / "leaving");
  EXPECT_TRUE(log_.WaitFor(Kind::MovedAway, dir_ / "leaving"));

  fs::rename(outside / "arriving", dir_ / "arriving");
  EXPECT_TRUE(log_.WaitFor(Kind::Renamed, dir_ / "arriving", {}));

  // Two old names in a row: the first one is given up on at once.
  WriteText(dir_ / "first", "");
  WriteText(dir_ / "second", "");
  fs::rename(dir_ / "first", outside / "first");
  fs::rename(dir_ / "second", outside / "second");
  EXPECT_TRUE(log_.WaitFor(Kind::MovedAway, dir_ / "first"));
  EXPECT_TRUE(log_.WaitFor(Kind::MovedAway, dir_ / "second"));
}

TEST_F(DirectoryWatcherTest, RecursiveWatchFollowsNewAndRenamedSubfolders) {
  ASSERT_TRUE(watcher_.Watch(dir_, true, 1));
  // Made at once with their content, before any watch on them can exist.
  fs::create_directories(dir_ / "new" / "deeper");
  WriteText(dir_ / "new" / "deeper" / "x.txt", "x");
  EXPECT_TRUE(log_.WaitFor(Kind::Added, dir_ / "new" / "deeper" / "x.txt"));

  fs::rename(dir_ / "new", dir_ / "renamed");
  ASSERT_TRUE(log_.WaitFor(Kind::Renamed, dir_ / "new", dir_ / "renamed"));
  WriteText(dir_ / "renamed" / "deeper" / "y.txt", "y");
  EXPECT_TRUE(log_.WaitFor(Kind::Added, dir_ / "renamed" / "deeper" / "y.txt"));
  EXPECT_FALSE(log_.Saw(dir_ / "new" / "deeper" / "y.txt"));

  // A subfolder moved out is no longer followed.
  fs::rename(dir_ / "renamed", temp_ / "gone");
  ASSERT_TRUE(log_.WaitFor(Kind::MovedAway, dir_ / "renamed"));
  WriteText(temp_ / "gone" / "deeper" / "z.txt", "z");
  WriteText(dir_ / "marker", "");
  ASSERT_TRUE(log_.WaitFor(Kind::Added, dir_ / "marker"));
  EXPECT_FALSE(log_.Saw(dir_ / "renamed" / "deeper" / "z.txt"));
}

TEST_F(DirectoryWatcherTest, FlatWatchIgnoresSubfoldersUntilMadeRecursive) {
  fs::create_directory(dir_ / "sub");
  ASSERT_TRUE(watcher_.Watch(dir_, false, 1));
  WriteText(dir_ / "sub" / "hidden", "");
  WriteText(dir_ / "marker", "");
  ASSERT_TRUE(log_.WaitFor(Kind::Added, dir_ / "marker"));
  EXPECT_FALSE(log_.Saw(dir_ / "sub" / "hidden"));

  EXPECT_TRUE(watcher_.Watch(dir_, true, 2));
  WriteText(dir_ / "sub" / "seen", "");
  ASSERT_TRUE(log_.WaitFor(Kind::Added, dir_ / "sub" / "seen"));
  EXPECT_EQ(log_.seen().back().tag, 2u);
}

TEST_F(DirectoryWatcherTest, OtherWrittenFormsNameOneEntry) {
  fs::create_directory(dir_ / "sub");
  ASSERT_TRUE(watcher_.Watch(dir_, false, 1));
  const fs::path cwd = fs::current_path();
  fs::current_path(temp_.path());
  const bool relative_form = watcher_.Watch("watched/sub/../.", false, 2);
  fs::current_path(cwd);
  EXPECT_TRUE(relative_form);
  EXPECT_TRUE(watcher_.Watch(dir_.native() + "/", false, 3));

  WriteText(dir_ / "a", "");
  ASSERT_TRUE(log_.WaitFor(Kind::Added, dir_ / "a"));
  // One entry: every report comes through it, with the latest tag.
  for (const DirectoryChange& change : log_.seen())
    EXPECT_EQ(change.tag, 3u);

  // Linux names differ by case: the upper-case form is another (missing) folder.
  fs::path upper = temp_ / "WATCHED";
  EXPECT_FALSE(watcher_.Watch(upper, false, 4));
  EXPECT_FALSE(watcher_.IsWatching(upper));
}

TEST_F(DirectoryWatcherTest, FolderWatchedTwiceReportsThroughEach) {
  fs::create_directory(dir_ / "sub");
  ASSERT_TRUE(watcher_.Watch(dir_, true, 1));
  ASSERT_TRUE(watcher_.Watch(dir_ / "sub", false, 2));
  WriteText(dir_ / "sub" / "f", "");
  EXPECT_TRUE(log_.WaitUntil([&] {
    bool by_parent = false;
    bool by_sub = false;
    for (const DirectoryChange& c : log_.seen()) {
      if (c.path != U(dir_ / "sub" / "f")) continue;
      by_parent |= c.tag == 1 && c.root == U(dir_);
      by_sub |= c.tag == 2 && c.root == U(dir_ / "sub");
    }
    return by_parent && by_sub;
  }));
}

TEST_F(DirectoryWatcherTest, RefusesWhatCannotBeWatched) {
  WriteText(dir_ / "file", "");
  EXPECT_FALSE(watcher_.Watch("", false, 1));
  EXPECT_FALSE(watcher_.Watch(temp_ / "missing", false, 1));
  EXPECT_FALSE(watcher_.Watch(dir_ / "file", false, 1));
  EXPECT_FALSE(watcher_.IsWatching(temp_ / "missing"));
  EXPECT_FALSE(watcher_.IsWatching(dir_ / "file"));
}

TEST_F(DirectoryWatcherTest, UnwatchEndsReports) {
  const fs::path other = temp_ / "other";
  fs::create_directory(other);
  ASSERT_TRUE(watcher_.Watch(dir_, false, 1));
  ASSERT_TRUE(watcher_.Watch(other, false, 2));
  watcher_.Unwatch(dir_ / ".");
  EXPECT_FALSE(watcher_.IsWatching(dir_));
  WriteText(dir_ / "unseen", "");
  WriteText(other / "marker", "");
  ASSERT_TRUE(log_.WaitFor(Kind::Added, other / "marker"));
  EXPECT_FALSE(log_.Saw(dir_ / "unseen"));
}

TEST_F(DirectoryWatcherTest, DeletedFolderIsReopenedWithRescan) {
  ASSERT_TRUE(watcher_.Watch(dir_, false, 5));
  fs::remove_all(dir_);
  ASSERT_TRUE(log_.WaitUntil([&] { return !watcher_.IsWatching(dir_); }));

  fs::create_directory(dir_);
  ASSERT_TRUE(log_.WaitFor(Kind::Rescan, dir_));
  EXPECT_EQ(log_.seen().back().tag, 5u);
  EXPECT_TRUE(watcher_.IsWatching(dir_));
  WriteText(dir_ / "again", "");
  EXPECT_TRUE(log_.WaitFor(Kind::Added, dir_ / "again"));
}

TEST_F(DirectoryWatcherTest, MovedFolderIsReopenedUnderItsName) {
  ASSERT_TRUE(watcher_.Watch(dir_, true, 1));
  fs::rename(dir_, temp_ / "elsewhere");
  ASSERT_TRUE(log_.WaitUntil([&] { return !watcher_.IsWatching(dir_); }));
  WriteText(temp_ / "elsewhere" / "not-here", "");
  fs::create_directory(dir_);
  ASSERT_TRUE(log_.WaitFor(Kind::Rescan, dir_));
  EXPECT_FALSE(log_.Saw(dir_ / "not-here"));
}

TEST_F(DirectoryWatcherTest, OverflowAsksForRescanAndWatchingGoesOn) {
  ASSERT_TRUE(watcher_.Watch(dir_, true, 3));
  watcher_.InjectOverflowForTesting(dir_);
  ASSERT_TRUE(log_.WaitFor(Kind::Rescan, dir_));
  EXPECT_EQ(log_.seen().back().tag, 3u);
  EXPECT_TRUE(watcher_.IsWatching(dir_));
  fs::create_directory(dir_ / "sub");
  WriteText(dir_ / "sub" / "after", "");
  EXPECT_TRUE(log_.WaitFor(Kind::Added, dir_ / "sub" / "after"));
}

TEST_F(DirectoryWatcherTest, NamesThatAreNotUtf8AreLeftOut) {
  ASSERT_TRUE(watcher_.Watch(dir_, false, 1));
  WriteText(dir_ / std::string("bad\xff"), "");
  WriteText(dir_ / "marker", "");
  ASSERT_TRUE(log_.WaitFor(Kind::Added, dir_ / "marker"));
  for (const DirectoryChange& change : log_.seen())
    EXPECT_EQ(change.path, U(dir_ / "marker"));
}

TEST_F(DirectoryWatcherTest, StopWithPendingChangesThenWatchAgain) {
  ASSERT_TRUE(watcher_.Watch(dir_, true, 1));
  for (int i = 0; i < 200; ++i)
    WriteText(dir_ / ("f" + std::to_string(i)), "x");
  watcher_.Stop();
  EXPECT_FALSE(watcher_.IsWatching(dir_));
  (void)watcher_.TakeEvents();  // what was collected before the stop stays takeable

  ASSERT_TRUE(watcher_.Watch(dir_, false, 2));
  WriteText(dir_ / "after-restart", "");
  ASSERT_TRUE(log_.WaitFor(Kind::Added, dir_ / "after-restart"));
  EXPECT_EQ(log_.seen().back().tag, 2u);
}

TEST(DirectoryWatcherLifetimeTest, DestroyedWhileBusy) {
  TempFolder temp;
  {
    DirectoryWatcher watcher;
    ASSERT_TRUE(watcher.Watch(temp.path(), true, 1));
    for (int i = 0; i < 50; ++i)
      fs::create_directory(temp / ("d" + std::to_string(i)));
  }
  SUCCEED();
}

}  // namespace
}  // namespace crl::platform
