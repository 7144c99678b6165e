#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace crl::platform::test_sync {

// Long enough never to be reached by a working program, even one moving megabytes under
// ThreadSanitizer on a loaded two-core machine; short enough to end a broken test.
inline constexpr std::chrono::seconds kDeadline{60};

// Blocks waiters until opened. Waits give up at the deadline so a broken test fails instead of
// hanging.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A count that threads raise and tests wait on.
class Counter {
 public:
  void Add() {
    {
      std::lock_guard lock(mutex_);
      ++value_;
    }
    changed_.notify_all();
  }
  int Value() {
    std::lock_guard lock(mutex_);
    return value_;
  }
  // True once the count has reached `target`; false at the deadline.
  bool WaitFor(int target) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return value_ >= target; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int value_ = 0;
};

// Polls a condition that another thread or process makes true, up to the deadline; for state
// that offers nothing to wait on.
template <class Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline int CallingThreadNice() {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// Whether a worker's nice value puts it below the owner (nothing is below nice 19).
inline bool RunsBelow(int workerNice, int ownerNice) {
  return ownerNice >= 19 ? workerNice == 19 : workerNice > ownerNice;
}

}  // namespace crl::platform::test_sync
