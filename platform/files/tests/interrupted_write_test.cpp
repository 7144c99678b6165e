// A writer killed at any moment leaves the old or the new content at the target, never a mix;
// its backup, when it keeps one, is just as whole; and every stray file it leaves is one of the
// target's temporary files, which the cleanup of a later write removes.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/atomic_publish.h"
#include "platform/files/file_checks.h"
#include "platform/files/file_replacement.h"
#include "platform/files/paths.h"
#include "platform/files/sibling_names.h"
#include "platform/runtime/runtime_folder.h"
#include "platform/testing/killed_writer.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using std::filesystem::path;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;
using Names = std::vector<std::string>;

constexpr std::size_t kSize = 128 * 1024;
constexpr int kRounds = 16;

// Writes content number `n` (a run of one letter) to the target; true on success.
using ContentWriter = std::function<bool(const path& target, int n)>;

std::string Content(int n) {
  return std::string(kSize, static_cast<char>('b' + n % 24));
}

bool WholeContent(const std::optional<std::string>& content) {
  return content && content->size() == kSize &&
         content->find_first_not_of(content->front()) == std::string::npos;
}

int TemporariesOf(const path& target) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
    if (IsTemporarySiblingOf(entry.path(), target)) ++count;
  }
  return count;
}

struct Expectations {
  bool keeps_backup = false;  // the writer keeps a ".bak", which must be whole at every moment
  int max_strays = 1;         // temporary files one interrupted write may leave
};

// A child process writes the target over and over; each round kills it at another point of a
// write, spread evenly from its start to its end.
void KillWritersRepeatedly(const ContentWriter& write_content, const Expectations& expected) {
  TempFolder runtime;
  SetRuntimeFolderForTesting(runtime.path());
  TempFolder folder;
  const path target = folder / "document.json";
  WriteText(target, std::string(kSize, 'a'));
  Names names_left = {"document.json"};
  if (expected.keeps_backup) names_left.push_back("document.json.bak");

  for (int round = 0; round < kRounds; ++round) {
    const std::string failure = testing::KillPartWayThroughAStep(
        [&](int n) { return write_content(target, n); }, (round + 0.5) / kRounds);
    ASSERT_EQ(failure, "") << "round " << round;

    EXPECT_TRUE(WholeContent(ReadText(target))) << "round " << round;
    // The first write changed the content, so from then on there is always a backup.
    if (expected.keeps_backup) {
      EXPECT_TRUE(WholeContent(ReadText(BackupPathOf(target)))) << "round " << round;
    }
    const int strays = TemporariesOf(target);
    EXPECT_LE(strays, expected.max_strays) << "round " << round;
    EXPECT_EQ(RemoveStaleTemporaries(target), static_cast<std::size_t>(strays));
    EXPECT_EQ(folder.Names(), names_left) << "round " << round << ": an unrecognised leftover";
  }
  SetRuntimeFolderForTesting({});
}

TEST(InterruptedWriteTest, WriteFileWithBackupNeverLeavesAHalfWrittenTargetOrBackup) {
  // The new content's temporary file and the backup's.
  KillWritersRepeatedly(
      [](const path& target, int n) { return WriteFileWithBackup(target, Content(n)); },
      {.keeps_backup = true, .max_strays = 2});
}

TEST(InterruptedWriteTest, PublishFileAtomicallyNeverLeavesAHalfWrittenTarget) {
  KillWritersRepeatedly(
      [](const path& target, int n) {
        return WriteFileAtomically(target, [n](const path& temporary) {
          WriteText(temporary, Content(n));
          return true;
        });
      },
      {});
}

TEST(InterruptedWriteTest, ReplaceFileWithCopyNeverLeavesAHalfWrittenTarget) {
  TempFolder sources;
  const path copies[] = {sources / "first", sources / "second"};
  WriteText(copies[0], Content(0));
  WriteText(copies[1], Content(1));
  KillWritersRepeatedly(
      [&](const path& target, int n) { return ReplaceFileWithCopy(copies[n % 2], target); }, {});
}

}  // namespace
}  // namespace crl::platform
