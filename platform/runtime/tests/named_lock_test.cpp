#include "platform/runtime/named_lock.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/runtime_folder.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using std::chrono::milliseconds;

class NamedLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    SetRuntimeFolderForTesting(folder_);
  }
  void TearDown() override { SetRuntimeFolderForTesting({}); }
  testing::TempFolder temp_{"crl-lock"};
  std::filesystem::path folder_;
};

TEST_F(NamedLockTest, ExcludesASecondHolderUntilReleasedAndKeepsItsFile) {
  NamedLock first = NamedLock::Acquire(u"Local\\Corlane.Test");
  ASSERT_TRUE(first.IsHeld());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "Corlane.Test.lock"));

  // The "Local\" prefix is only a namespace marker: both spellings name one lock.
  EXPECT_FALSE(NamedLock::Acquire(u"Corlane.Test").IsHeld());
  EXPECT_FALSE(NamedLock::Acquire(u"Local\\Corlane.Test", milliseconds(30)).IsHeld());
  EXPECT_TRUE(NamedLock::Acquire(u"Corlane.Other").IsHeld());

  NamedLock moved = std::move(first);
  EXPECT_FALSE(first.IsHeld());
  EXPECT_TRUE(moved.IsHeld());
  EXPECT_FALSE(NamedLock::Acquire(u"Corlane.Test").IsHeld());

  moved.Release();
  EXPECT_TRUE(NamedLock::Acquire(u"Corlane.Test").IsHeld());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Corlane.Test.lock"));
}

TEST_F(NamedLockTest, RefusesNamesThatAreNotPlainFileNames) {
  const std::u16string cases[] = {
      u"",
      u"Local\\",
      u".",
      u"..",
      u"a/b",
      u"../escape",
      std::u16string(u"a\0b", 3),
      std::u16string(251, u'x'),
  };
  for (const auto& name : cases) {
    EXPECT_TRUE(NamedLockFilePath(name).empty()) << name.size();
    EXPECT_FALSE(NamedLock::Acquire(name).IsHeld()) << name.size();
  }
  EXPECT_FALSE(NamedLockFilePath(std::u16string(250, u'x')).empty());
  // '\' is an ordinary character in a Linux file name.
  EXPECT_EQ(NamedLockFilePath(u"a\\b"), folder_ / "a\\b.lock");
}

TEST_F(NamedLockTest, IsNotTakenWithoutASafeRuntimeFolder) {
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  EXPECT_FALSE(NamedLock::Acquire(u"Corlane.Test").IsHeld());
  ASSERT_EQ(chmod(folder_.c_str(), 0700), 0);
}

bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 10000) == 1;
}

TEST_F(NamedLockTest, KeyedLocksExcludeTheSameKeyOnlyAndShareOneFile) {
  NamedLock first = NamedLock::TryAcquireKey(u"Local\\Corlane.Keys", 42);
  ASSERT_TRUE(first.IsHeld());
  EXPECT_FALSE(NamedLock::TryAcquireKey(u"Corlane.Keys", 42).IsHeld());
  EXPECT_TRUE(NamedLock::TryAcquireKey(u"Corlane.Keys", 43).IsHeld());
  EXPECT_TRUE(NamedLock::TryAcquireKey(u"Corlane.Other", 42).IsHeld());
  // A keyed lock and a whole-file lock of one name are separate locks.
  EXPECT_TRUE(NamedLock::Acquire(u"Corlane.Keys").IsHeld());

  NamedLock moved = std::move(first);
  EXPECT_FALSE(first.IsHeld());
  EXPECT_FALSE(NamedLock::TryAcquireKey(u"Corlane.Keys", 42).IsHeld());
  moved.Release();
  EXPECT_TRUE(NamedLock::TryAcquireKey(u"Corlane.Keys", 42).IsHeld());

  for (std::uint64_t key = 0; key < 100; ++key)
    EXPECT_TRUE(NamedLock::TryAcquireKey(u"Corlane.Keys", key * 7919).IsHeld());
  EXPECT_EQ(temp_.Names(), (std::vector<std::string>{"Corlane.Keys.lock", "Corlane.Other.lock"}));
  EXPECT_FALSE(NamedLock::TryAcquireKey(u"../escape", 1).IsHeld());
}

// Retries one-attempt locks until the deadline, as a caller that waits would.
bool TakenBeforeDeadline(const std::function<NamedLock()>& take) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (take().IsHeld()) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return false;
}

TEST_F(NamedLockTest, ExcludesAnotherProcessAndIsReleasedWhenThatProcessDies) {
  struct Case {
    const char* name;
    std::function<NamedLock()> take;
    std::function<NamedLock()> take_other;
    std::function<bool()> taken_after_death;
  };
  const Case cases[] = {
      {"whole file", [] { return NamedLock::Acquire(u"Local\\Corlane.Shared"); },
       [] { return NamedLock::Acquire(u"Corlane.Unshared"); },
       // The timed wait polls until the lock is free.
       [] { return NamedLock::Acquire(u"Corlane.Shared", milliseconds(10000)).IsHeld(); }},
      {"keyed", [] { return NamedLock::TryAcquireKey(u"Corlane.Shared", 7); },
       [] { return NamedLock::TryAcquireKey(u"Corlane.Shared", 8); },
       [] {
         return TakenBeforeDeadline([] { return NamedLock::TryAcquireKey(u"Corlane.Shared", 7); });
       }},
      {"keyed with a wait",
       [] { return NamedLock::AcquireKey(u"Corlane.Waited", 7, milliseconds(0)); },
       [] { return NamedLock::AcquireKey(u"Corlane.Waited", 8, milliseconds(30)); },
       // The timed wait polls until the byte is free.
       [] { return NamedLock::AcquireKey(u"Corlane.Waited", 7, milliseconds(10000)).IsHeld(); }},
  };
  for (const Case& c : cases) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      NamedLock lock = c.take();
      const char held = lock.IsHeld() ? 'y' : 'n';
      (void)!write(ready[1], &held, 1);
      for (;;)
        pause();  // Holds the lock until killed.
    }
    close(ready[1]);
    char held = 0;
    ASSERT_TRUE(WaitReadable(ready[0])) << c.name;
    ASSERT_EQ(read(ready[0], &held, 1), 1) << c.name;
    close(ready[0]);
    EXPECT_EQ(held, 'y') << c.name;

    EXPECT_FALSE(c.take().IsHeld()) << c.name;
    EXPECT_TRUE(c.take_other().IsHeld()) << c.name;
    ASSERT_EQ(kill(child, SIGKILL), 0);
    // The kernel drops the dead holder's lock.
    EXPECT_TRUE(c.taken_after_death()) << c.name;
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child) << c.name;
  }
}

}  // namespace
}  // namespace crl::platform
