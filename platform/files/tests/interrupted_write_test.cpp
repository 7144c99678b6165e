// A writer killed at any moment leaves the old or the new content at the target, never a mix,
// and at most one stray temporary sibling, which the cleanup of a later write removes.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/atomic_publish.h"
#include "platform/files/file_checks.h"
#include "platform/files/file_replacement.h"
#include "platform/files/sibling_names.h"
#include "platform/runtime/runtime_folder.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using std::filesystem::path;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

constexpr std::size_t kSize = 512 * 1024;
constexpr int kRounds = 24;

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

// A child process writes the target over and over, reporting each finished write through a
// pipe; it is killed after a few writes plus a varying amount of busy work, so the kill lands
// at different points of a write.
void KillWritersRepeatedly(const ContentWriter& write_content) {
  TempFolder runtime;
  SetRuntimeFolderForTesting(runtime.path());
  TempFolder folder;
  const path target = folder / "document.json";
  WriteText(target, std::string(kSize, 'a'));

  for (int round = 0; round < kRounds; ++round) {
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(done[0]);
      for (int n = 0; n < 10000; ++n) {
        if (!write_content(target, n)) _exit(2);
        const char tick = 1;
        if (write(done[1], &tick, 1) != 1) _exit(3);
      }
      _exit(0);
    }
    close(done[1]);

    const int writes_before_kill = 1 + round % 3;
    for (int i = 0; i < writes_before_kill; ++i) {
      pollfd p{done[0], POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 20000), 1) << "the writer stalled";
      char tick = 0;
      ASSERT_EQ(read(done[0], &tick, 1), 1) << "the writer failed";
    }
    volatile unsigned spin = 0;
    for (unsigned i = 0; i < static_cast<unsigned>(round) * 40000u; ++i)
      spin = spin + i;
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(done[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " exit " << WEXITSTATUS(status);

    EXPECT_TRUE(WholeContent(ReadText(target))) << "round " << round;
    const int strays = TemporariesOf(target);
    EXPECT_LE(strays, 1) << "round " << round;
    EXPECT_EQ(RemoveStaleTemporaries(target), static_cast<std::size_t>(strays));
    EXPECT_EQ(TemporariesOf(target), 0);
  }
  SetRuntimeFolderForTesting({});
}

TEST(InterruptedWriteTest, WriteFileWithBackupNeverLeavesAHalfWrittenTarget) {
  KillWritersRepeatedly(
      [](const path& target, int n) { return WriteFileWithBackup(target, Content(n)); });
}

TEST(InterruptedWriteTest, PublishFileAtomicallyNeverLeavesAHalfWrittenTarget) {
  KillWritersRepeatedly([](const path& target, int n) {
    return WriteFileAtomically(target, [n](const path& temporary) {
      WriteText(temporary, Content(n));
      return true;
    });
  });
}

}  // namespace
}  // namespace crl::platform
