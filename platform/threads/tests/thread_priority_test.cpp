#include "platform/threads/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/test_sync.h"

namespace crl::platform {
namespace {

using test_sync::CallingThreadNice;

enum class Privilege { kKept, kDropped };

// Runs `steps` on a fresh thread and returns that thread's nice value afterwards. kDropped gives
// up root on that thread alone: the raw system call changes the calling thread's credentials,
// where the C library's setresuid would change every thread of the test.
int NiceAfter(const std::vector<void (*)()>& steps, Privilege privilege) {
  int nice = 0;
  std::thread([&] {
    if (privilege == Privilege::kDropped) {
      const long nobody = 65534;
      ASSERT_EQ(syscall(SYS_setresuid, nobody, nobody, nobody), 0);
    }
    for (auto step : steps)
      step();
    nice = CallingThreadNice();
  }).join();
  return nice;
}

struct PriorityCase {
  const char* name;
  std::vector<void (*)()> steps;
  int offsetWhenPermitted;  // nice steps from the process's own priority
  int offsetWhenRefused;    // an unprivileged thread cannot raise itself again
};

TEST(ThreadPriorityTest, SetsOnlyTheCallingThreadAndIgnoresRefusedRaises) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to compare privileged and unprivileged threads";
  rlimit niceLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_NICE, &niceLimit), 0);
  if (niceLimit.rlim_cur != 0) {
    GTEST_SKIP() << "RLIMIT_NICE lets unprivileged threads raise their priority here";
  }

  const int base = CallingThreadNice();
  const auto expected = [base](int offset) { return std::clamp(base + offset, -20, 19); };
  const PriorityCase cases[] = {
      {"lower", {LowerThreadPriority}, 5, 5},
      {"raise", {RaiseThreadPriority}, -5, 0},
      {"normal", {NormalThreadPriority}, 0, 0},
      {"lower then normal", {LowerThreadPriority, NormalThreadPriority}, 0, 5},
      {"lower then raise", {LowerThreadPriority, RaiseThreadPriority}, -5, 5},
      {"raise then lower", {RaiseThreadPriority, LowerThreadPriority}, 5, 5},
  };
  for (const PriorityCase& c : cases) {
    EXPECT_EQ(NiceAfter(c.steps, Privilege::kKept), expected(c.offsetWhenPermitted)) << c.name;
    EXPECT_EQ(NiceAfter(c.steps, Privilege::kDropped), expected(c.offsetWhenRefused)) << c.name;
  }
  EXPECT_EQ(CallingThreadNice(), base);
}

}  // namespace
}  // namespace crl::platform
