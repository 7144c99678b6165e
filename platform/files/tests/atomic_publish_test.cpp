#include "platform/files/atomic_publish.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files/publish_mutex.h"
#include "platform/files/sibling_names.h"
#include "platform/runtime/runtime_folder.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using std::filesystem::path;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;
using Names = std::vector<std::string>;

// Every publish of these tests locks in a private runtime folder.
class AtomicPublishTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRuntimeFolderForTesting(runtime_.path()); }
  void TearDown() override { SetRuntimeFolderForTesting({}); }

  static PublishWriter Writes(const std::string& content) {
    return [content](const path& temporary) {
      WriteText(temporary, content);
      return true;
    };
  }

  // Temporary siblings of `target` in its folder.
  int TemporariesOf(const path& target) const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
      if (IsTemporarySiblingOf(entry.path(), target)) ++count;
    }
    return count;
  }

  TempFolder runtime_;
  TempFolder folder_;
};

TEST_F(AtomicPublishTest, PublishesANewFileThroughATemporarySibling) {
  const path target = folder_ / "peaks.bin";
  path seen;
  const auto result = PublishFileAtomically(target, [&](const path& temporary) {
    seen = temporary;
    WriteText(temporary, "peaks");
    return true;
  });
  EXPECT_EQ(result, PublishResult::Published);
  EXPECT_EQ(ReadText(target), "peaks");
  EXPECT_TRUE(IsTemporarySiblingOf(seen, target)) << seen;
  EXPECT_EQ(folder_.Names(), (Names{"peaks.bin"}));

  EXPECT_TRUE(WriteFileAtomically(target, Writes("again")));
  EXPECT_EQ(ReadText(target), "again");
  EXPECT_EQ(folder_.Names(), (Names{"peaks.bin"})) << "publishing keeps no backup";
}

TEST_F(AtomicPublishTest, RefusesBadTargetsBeforeCallingTheWriter) {
  std::filesystem::create_directories(folder_ / "folder.bin");
  bool called = false;
  const PublishWriter spy = [&](const path&) { return called = true; };
  EXPECT_EQ(PublishFileAtomically("", spy), PublishResult::InvalidTarget);
  EXPECT_EQ(PublishFileAtomically(folder_ / "a.bin", PublishWriter()),
            PublishResult::InvalidTarget);
  EXPECT_EQ(PublishFileAtomically(folder_ / "folder.bin", spy), PublishResult::TargetUnavailable);
  EXPECT_FALSE(called);
  EXPECT_EQ(folder_.Names(), (Names{"folder.bin"}));
}

TEST_F(AtomicPublishTest, AFailingOrThrowingWriterLeavesTheTargetAndNoTemporary) {
  const path target = folder_ / "a.json";
  WriteText(target, "old");
  EXPECT_EQ(PublishFileAtomically(target,
                                  [](const path& temporary) {
                                    WriteText(temporary, "half");
                                    return false;
                                  }),
            PublishResult::WriteFailed);
  EXPECT_EQ(PublishFileAtomically(target,
                                  [](const path& temporary) -> bool {
                                    WriteText(temporary, "half");
                                    throw std::runtime_error("disk full");
                                  }),
            PublishResult::WriteFailed);
  // A writer that makes something that is not a file cannot be moved into place.
  EXPECT_EQ(PublishFileAtomically(
                target,
                [](const path& temporary) { return std::filesystem::create_directory(temporary); }),
            PublishResult::ReplaceFailed);
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(folder_.Names(), (Names{"a.json"}));
}

TEST_F(AtomicPublishTest, NoticesATargetThatChangesWhileTheWriterRuns) {
  struct Case {
    const char* name;
    bool exists_before;
    std::function<void(const path&)> change;
  };
  const Case cases[] = {
      {"created", false, [](const path& t) { WriteText(t, "theirs"); }},
      {"deleted", true, [](const path& t) { std::filesystem::remove(t); }},
      {"rewritten", true, [](const path& t) { WriteText(t, "theirs, longer"); }},
      {"touched", true,
       [](const path& t) {
         const timespec times[2] = {{UTIME_OMIT, UTIME_OMIT}, {1000, 0}};
         utimensat(AT_FDCWD, t.c_str(), times, 0);
       }},
      {"replaced", true,
       [](const path& t) {
         WriteText(path(t).concat(".other"), "mine");
         std::filesystem::rename(path(t).concat(".other"), t);
       }},
  };
  for (const Case& c : cases) {
    const path target = folder_ / (std::string(c.name) + ".json");
    if (c.exists_before) WriteText(target, "mine");
    std::optional<std::string> after;
    const auto result = PublishFileAtomically(target, [&](const path& temporary) {
      WriteText(temporary, "new");
      c.change(target);
      after = ReadText(target);
      return true;
    });
    EXPECT_EQ(result, PublishResult::TargetChanged) << c.name;
    EXPECT_EQ(ReadText(target), after) << c.name << ": the other change stands";
    EXPECT_EQ(TemporariesOf(target), 0) << c.name;
  }
}

TEST_F(AtomicPublishTest, ASecondPublisherOfTheTargetIsBusyWhileTheFirstWrites) {
  const path target = folder_ / "export.mp4";
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool go_on = false;
  PublishResult first = PublishResult::InvalidTarget;
  std::thread publisher([&] {
    first = PublishFileAtomically(target, [&](const path& temporary) {
      WriteText(temporary, "first");
      std::unique_lock<std::mutex> lock(mutex);
      inside = true;
      changed.notify_all();
      return changed.wait_for(lock, std::chrono::seconds(10), [&] { return go_on; });
    });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inside; }));
  }
  bool called = false;
  std::filesystem::create_directories(folder_ / "sub");
  EXPECT_EQ(PublishFileAtomically(folder_ / "sub/../export.mp4",
                                  [&](const path&) { return called = true; }),
            PublishResult::Busy);
  EXPECT_FALSE(called);
  {
    std::lock_guard<std::mutex> lock(mutex);
    go_on = true;
  }
  changed.notify_all();
  publisher.join();
  EXPECT_EQ(first, PublishResult::Published);
  EXPECT_EQ(ReadText(target), "first");
  EXPECT_TRUE(WriteFileAtomically(target, Writes("later"))) << "the key was released";
}

TEST_F(AtomicPublishTest, IsBusyWhileAnotherHolderHasThePublishLock) {
  const path target = folder_ / "cache.bin";
  WriteText(target, "old");
  PublishMutex other = PublishMutex::Take(PublishPathKey(target));
  ASSERT_TRUE(other.IsOwned());
  EXPECT_FALSE(PublishMutex::Take(PublishPathKey(target)).IsOwned());
  EXPECT_EQ(PublishFileAtomically(target, Writes("new")), PublishResult::Busy);
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(TemporariesOf(target), 0);
  // Another target is not held up by this one.
  EXPECT_EQ(PublishFileAtomically(folder_ / "other.bin", Writes("x")), PublishResult::Published);

  other.Release();
  EXPECT_EQ(PublishFileAtomically(target, Writes("new")), PublishResult::Published);
}

TEST_F(AtomicPublishTest, PublishLocksOfAllTargetsShareOneLockFile) {
  for (int i = 0; i < 50; ++i) {
    const path target = folder_ / ("file-" + std::to_string(i) + ".bin");
    ASSERT_EQ(PublishFileAtomically(target, Writes("x")), PublishResult::Published) << i;
  }
  EXPECT_EQ(runtime_.Names(), Names{"Corlane.AtomicPublish.lock"});
}

TEST_F(AtomicPublishTest, PublishLocksAreExactPerKey) {
  // Keys that share low bits, or differ only in the bit a lock offset cannot hold.
  const std::uint64_t keys[] = {0, 1, 0x100, 0x7fff'ffff'ffff'ffffULL, 0x8000'0000'0000'0001ULL};
  for (const std::uint64_t held_key : keys) {
    PublishMutex held = PublishMutex::Take(held_key);
    ASSERT_TRUE(held.IsOwned()) << held_key;
    for (const std::uint64_t key : keys) {
      const bool same_byte =
          (key & 0x7fff'ffff'ffff'ffffULL) == (held_key & 0x7fff'ffff'ffff'ffffULL);
      EXPECT_EQ(PublishMutex::Take(key).IsOwned(), !same_byte) << held_key << " " << key;
    }
  }
}

TEST_F(AtomicPublishTest, PublishKeysFollowTheCanonicalCaseSensitivePath) {
  std::filesystem::create_directories(folder_ / "Data/sub");
  std::filesystem::create_directory_symlink(folder_ / "Data", folder_ / "link");
  const std::uint64_t key = PublishPathKey(folder_ / "Data/A.json");
  for (const path& same :
       {folder_ / "Data/sub/../A.json", folder_ / "Data//A.json", folder_ / "Data/./A.json",
        folder_ / "link/A.json", folder_ / "Data/missing/../A.json"}) {
    EXPECT_EQ(PublishPathKey(same), key) << same;
  }
  EXPECT_NE(PublishPathKey(folder_ / "Data/a.json"), key);
  EXPECT_NE(PublishPathKey(folder_ / "data/A.json"), key);

  // FNV-1a over whole UTF-16 units, not over UTF-8 bytes.
  std::uint64_t expected = 0x14650fb0739d0383ULL;
  for (char16_t unit : std::u16string(u"/\u00E9\u4E2D"))
    expected = (expected ^ unit) * 0x100000001b3ULL;
  EXPECT_EQ(PublishPathKey("/\xC3\xA9\xE4\xB8\xAD"), expected);
}

TEST_F(AtomicPublishTest, CopyFileAtomicallyPublishesAFlushedCopy) {
  WriteText(folder_ / "source", "content");
  WriteText(folder_ / "destination", "old");
  EXPECT_TRUE(CopyFileAtomically(folder_ / "source", folder_ / "destination"));
  EXPECT_EQ(ReadText(folder_ / "destination"), "content");
  EXPECT_FALSE(CopyFileAtomically(folder_ / "missing", folder_ / "destination"));
  EXPECT_EQ(ReadText(folder_ / "destination"), "content");
  EXPECT_EQ(folder_.Names(), (Names{"destination", "source"}));
}

}  // namespace
}  // namespace crl::platform
