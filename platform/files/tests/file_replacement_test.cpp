#include "platform/files/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files/file_identity.h"
#include "platform/files/paths.h"
#include "platform/files/process_token.h"
#include "platform/files/sibling_names.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;
using Names = std::vector<std::string>;

TEST(WriteFileWithBackupTest, KeepsThePreviousContentOnlyWhenItChanges) {
  TempFolder folder;
  const auto target = folder / "settings.json";

  ASSERT_TRUE(WriteFileWithBackup(target, "one"));
  EXPECT_EQ(ReadText(target), "one");
  EXPECT_EQ(folder.Names(), (Names{"settings.json"})) << "a new file needs no backup";

  const timespec old_times[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), old_times, 0), 0);
  const FileIdentity before = QueryFileIdentity(target);
  ASSERT_TRUE(WriteFileWithBackup(target, "one"));
  EXPECT_TRUE(SameUnchangedFile(QueryFileIdentity(target), before)) << "unchanged save";
  EXPECT_EQ(folder.Names(), (Names{"settings.json"}));

  ASSERT_TRUE(WriteFileWithBackup(target, "two"));
  EXPECT_EQ(ReadText(target), "two");
  EXPECT_EQ(ReadText(BackupPathOf(target)), "one");

  ASSERT_TRUE(WriteFileWithBackup(target, "two"));
  EXPECT_EQ(ReadText(BackupPathOf(target)), "one") << "the backup keeps the last real change";

  ASSERT_TRUE(WriteFileWithBackup(target, ""));
  EXPECT_EQ(ReadText(target), "");
  EXPECT_EQ(ReadText(BackupPathOf(target)), "two");
  EXPECT_EQ(folder.Names(), (Names{"settings.json", "settings.json.bak"}));
}

TEST(WriteFileWithBackupTest, FailsWithoutTouchingAFolderOrLeavingATemporary) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "dir.json/inside");
  EXPECT_FALSE(WriteFileWithBackup(folder / "dir.json", "x"));
  EXPECT_EQ(folder.Names(), (Names{"dir.json"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.json/inside"));

  EXPECT_FALSE(WriteFileWithBackup(folder / "missing/a.json", "x"));
  EXPECT_FALSE(WriteFileWithBackup("", "x"));
  EXPECT_EQ(folder.Names(), (Names{"dir.json"}));
}

// The temporary name the next write of `target` will use: the counter of a name made now, plus
// one (the tests run on one thread).
std::filesystem::path NextTemporaryOf(const std::filesystem::path& target) {
  const std::string name = UniqueTemporarySiblingPath(target).filename().string();
  const std::string prefix = target.stem().string() + ".tmp-" + NarrowText(ProcessToken());
  const std::string ext = target.extension().string();
  const auto counter = std::stoull(
      name.substr(prefix.size(), name.size() - prefix.size() - ext.size()), nullptr, 16);
  char hex[32];
  snprintf(hex, sizeof hex, "%llx", counter + 1);
  return InsertBeforeExtension(target, u".tmp-" + ProcessToken() + WidenText(hex));
}

TEST(WriteFileWithBackupTest, ReplacesSymbolicLinksAtTheTemporaryAndBackupNames) {
  TempFolder folder;
  const auto target = folder / "a.json";
  const auto victim = folder / "victim";
  WriteText(victim, "precious");
  WriteText(target, "old");
  std::filesystem::create_symlink(victim, BackupPathOf(target));
  const auto temporary = NextTemporaryOf(target);
  std::filesystem::create_symlink(victim, temporary);

  ASSERT_TRUE(WriteFileWithBackup(target, "new"));
  EXPECT_EQ(ReadText(victim), "precious");
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(BackupPathOf(target)));
  EXPECT_EQ(ReadText(BackupPathOf(target)), "old");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary)));
}

TEST(WriteFileWithBackupTest, ConcurrentWritersOfOneTargetNeverMixTheirBytes) {
  TempFolder folder;
  const auto target = folder / "shared.json";
  constexpr std::size_t kSize = 256 * 1024;
  ASSERT_TRUE(WriteFileWithBackup(target, std::string(kSize, 'A')));

  std::atomic<int> running{2};
  std::atomic<int> failures{0};
  auto writer = [&](char letter) {
    for (int i = 0; i < 25; ++i) {
      if (!WriteFileWithBackup(target, std::string(kSize, i % 2 == 0 ? letter : 'A'))) {
        ++failures;
      }
    }
    --running;
  };
  std::thread first(writer, 'B');
  std::thread second(writer, 'C');
  int reads = 0;
  int torn = 0;
  while (running > 0 || reads == 0) {
    const auto content = ReadText(target);
    ++reads;
    if (!content || content->size() != kSize ||
        content->find_first_not_of(content->front()) != std::string::npos) {
      ++torn;
    }
  }
  first.join();
  second.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  const auto last = ReadText(target);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->size(), kSize);
  EXPECT_EQ(last->find_first_not_of(last->front()), std::string::npos);
  EXPECT_EQ(folder.Names(), (Names{"shared.json", "shared.json.bak"}));
}

TEST(CommitTemporaryFileTest, CommitsACallersOwnTemporaryFile) {
  TempFolder folder;
  const auto target = folder / "p.rhv";
  const auto temporary = folder / "p.rhv.tmp";
  const auto backup = folder / "p.rhv.old";
  WriteText(target, "v1");

  WriteText(temporary, "v1");
  EXPECT_TRUE(CommitTemporaryFile(temporary, target, backup));
  EXPECT_EQ(folder.Names(), (Names{"p.rhv"})) << "same content: temporary dropped, no backup";

  WriteText(temporary, "v2");
  EXPECT_TRUE(CommitTemporaryFile(temporary, target, backup));
  EXPECT_EQ(ReadText(target), "v2");
  EXPECT_EQ(ReadText(backup), "v1");
  EXPECT_EQ(folder.Names(), (Names{"p.rhv", "p.rhv.old"}));

  EXPECT_FALSE(CommitTemporaryFile(temporary, target, backup));
  EXPECT_EQ(ReadText(target), "v2");
}

TEST(ReplaceFileWithCopyTest, RestoresFromACopyAndLeavesNoTemporary) {
  TempFolder folder;
  const auto target = folder / "x.json";
  WriteText(target, "damaged");
  WriteText(BackupPathOf(target), "good");

  EXPECT_TRUE(ReplaceFileWithCopy(BackupPathOf(target), target));
  EXPECT_EQ(ReadText(target), "good");
  EXPECT_EQ(ReadText(BackupPathOf(target)), "good");

  EXPECT_FALSE(ReplaceFileWithCopy(folder / "missing", target));
  EXPECT_EQ(ReadText(target), "good");
  EXPECT_EQ(folder.Names(), (Names{"x.json", "x.json.bak"}));
}

TEST(CopyFileFlushedTest, CopiesRegularFilesWithTheirPermissions) {
  TempFolder folder;
  const auto source = folder / "source";
  WriteText(source, std::string(200000, 's'));
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);

  ASSERT_TRUE(CopyFileFlushed(source, folder / "new/deeper/copy"));
  EXPECT_EQ(ReadText(folder / "new/deeper/copy"), ReadText(source));
  EXPECT_EQ(std::filesystem::status(folder / "new/deeper/copy").permissions(),
            std::filesystem::perms(0640));

  WriteText(folder / "victim", "precious");
  std::filesystem::create_symlink(folder / "victim", folder / "link");
  ASSERT_TRUE(CopyFileFlushed(source, folder / "link"));
  EXPECT_EQ(ReadText(folder / "victim"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "link"));

  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(CopyFileFlushed(folder / "fifo", folder / "from-fifo"));
  EXPECT_FALSE(CopyFileFlushed(folder / "new", folder / "from-folder"));
  EXPECT_FALSE(CopyFileFlushed(folder / "missing", folder / "from-missing"));

  // Onto itself, directly or through a link: refused, and the source survives.
  std::filesystem::create_symlink(source, folder / "to-source");
  EXPECT_FALSE(CopyFileFlushed(source, source));
  EXPECT_FALSE(CopyFileFlushed(source, folder / "to-source"));
  EXPECT_EQ(ReadText(source), std::string(200000, 's'));
}

TEST(CopyFileToFreeNameTest, TakesTheFirstFreeNameAndNeverReplaces) {
  struct Case {
    const char* name;
    std::vector<std::string> taken;  // among "c0", "c1", "c2"
    const char* source;
    const char* expected;  // the name used; empty when none
  };
  const Case cases[] = {
      {"all free", {}, "source", "c0"},
      {"first taken", {"c0"}, "source", "c1"},
      {"two taken", {"c0", "c1"}, "source", "c2"},
      {"all taken", {"c0", "c1", "c2"}, "source", ""},
      {"source missing", {}, "missing", ""},
      {"source is a folder", {"c1"}, "dir", ""},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WriteText(folder / "source", "copy me");
    std::filesystem::create_directory(folder / "dir");
    for (const std::string& name : c.taken)
      WriteText(folder / name, "theirs");
    const std::filesystem::path names[] = {folder / "c0", folder / "c1", folder / "c2"};
    const std::filesystem::path used =
        CopyFileToFreeName(folder / c.source, names, folder / "owner.json");

    EXPECT_EQ(used, *c.expected ? folder / c.expected : std::filesystem::path()) << c.name;
    Names expected_names = {"dir", "source"};
    for (const std::string& name : c.taken) {
      EXPECT_EQ(ReadText(folder / name), "theirs") << c.name;
      expected_names.push_back(name);
    }
    if (*c.expected) {
      EXPECT_EQ(ReadText(used), "copy me") << c.name;
      expected_names.push_back(c.expected);
    }
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(folder.Names(), expected_names) << c.name << ": nothing else, no temporary";
  }
}

TEST(MoveReplaceFileTest, RenamesOverFilesButNotOverFolders) {
  TempFolder folder;
  WriteText(folder / "new", "new");
  WriteText(folder / "old", "old");
  std::filesystem::create_directories(folder / "dir");

  EXPECT_FALSE(MoveReplaceFile(folder / "new", folder / "dir"));
  EXPECT_EQ(ReadText(folder / "new"), "new");
  EXPECT_FALSE(MoveReplaceFile(folder / "missing", folder / "old"));
  EXPECT_TRUE(MoveReplaceFile(folder / "new", folder / "old"));
  EXPECT_EQ(ReadText(folder / "old"), "new");
  EXPECT_EQ(folder.Names(), (Names{"dir", "old"}));
}

}  // namespace
}  // namespace crl::platform
