#include "platform/system/deadline_call.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

using namespace std::chrono_literals;

TEST(RunWithDeadlineTest, ReturnsWhatTheWorkGives) {
  EXPECT_EQ(RunWithDeadline<int>([] { return 42; }, 10s), 42);
}

TEST(RunWithDeadlineTest, GivesUpAtTheDeadlineAndHandsTheLateResultOn) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int discarded = 0;
  };
  auto shared = std::make_shared<Shared>();
  const std::optional<int> answer = RunWithDeadline<int>(
      [shared] {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->release; });
        return 7;
      },
      20ms,
      [shared](int& late) {
        std::lock_guard lock(shared->mutex);
        shared->discarded = late;
        shared->changed.notify_all();
      });
  EXPECT_FALSE(answer.has_value());

  std::unique_lock lock(shared->mutex);
  shared->release = true;
  shared->changed.notify_all();
  EXPECT_TRUE(shared->changed.wait_for(lock, 5s, [&] { return shared->discarded == 7; }));
}

}  // namespace
}  // namespace crl::platform
