#include "platform/threads/thread_start.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace crl::platform {
namespace {

struct SeenOnThread {
  std::string name;
  bool hasSignalStack = false;
  bool stackRecorded = false;
  int nice = 0;
};

SeenOnThread RunAndLook(const ThreadOptions& options) {
  SeenOnThread seen;
  // A move-only body: the helper must not need to copy what it runs.
  auto owned = std::make_unique<int>(7);
  std::thread thread = StartThread(options, [&seen, owned = std::move(owned)] {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen.name = name;
    stack_t current{};
    sigaltstack(nullptr, &current);
    seen.hasSignalStack = (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kMinSignalStackBytes;
    seen.stackRecorded = CurrentThreadStackBounds().high != 0;
    seen.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    EXPECT_EQ(*owned, 7);
  });
  thread.join();
  return seen;
}

TEST(StartThreadTest, ThreadGetsItsSignalStackNameAndPriority) {
  const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  struct Case {
    ThreadOptions options;
    std::string expectedName;
    bool lowered;
  };
  const Case cases[] = {
      {{"rhv-worker", ThreadPriority::Normal}, "rhv-worker", false},
      {{"a-name-longer-than-fifteen", ThreadPriority::BelowNormal}, "a-name-longer-t", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedName);
    const SeenOnThread seen = RunAndLook(c.options);
    EXPECT_EQ(seen.name, c.expectedName);
    EXPECT_TRUE(seen.hasSignalStack);
    EXPECT_TRUE(seen.stackRecorded);
    if (c.lowered) {
      EXPECT_GT(seen.nice, processNice);
    } else {
      EXPECT_EQ(seen.nice, processNice);
    }
  }
}

}  // namespace
}  // namespace crl::platform
