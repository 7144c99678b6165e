#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace crl::platform {

// Runs one callback on a private below-normal thread once requests have been quiet for a fixed
// delay: every Schedule restarts the delay, so a burst of requests gives one run. A request that
// arrives while the callback runs gives one more run, a full delay after that request.
class DebouncedTask {
 public:
  // A negative delay counts as 0. An empty callback makes every run do nothing. Throws the
  // standard library's std::system_error when the thread cannot be started.
  DebouncedTask(std::int64_t delayMilliseconds, std::function<void()> callback);
  // Stops (see Stop); must not run on the callback's own thread.
  ~DebouncedTask();

  DebouncedTask(const DebouncedTask&) = delete;
  DebouncedTask& operator=(const DebouncedTask&) = delete;

  // Asks for a run after the delay. Ignored once Stop has begun. Safe from any thread, the
  // callback included.
  void Schedule();

  // Runs a pending request now instead of at the end of its delay and returns once no run is
  // pending or executing. From inside the callback it only brings the pending request forward,
  // since waiting there would wait for itself.
  void Flush();

  // Runs a pending request once more without waiting for its delay, then ends and joins the
  // thread. Later calls do nothing. From inside the callback it throws std::system_error with
  // std::errc::resource_deadlock_would_occur and changes nothing.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;

  void WorkerMain();
  bool OnWorkerThread() const;

  const std::int64_t delayMilliseconds_;
  const std::function<void()> callback_;

  std::mutex mutex_;
  std::condition_variable changed_;
  // When the pending request falls due: the stamp of the last request plus the delay, kept as
  // one time point so that a huge delay saturates instead of overflowing.
  Clock::time_point deadline_;
  std::uint64_t generation_ = 0;
  bool pending_ = false;
  bool running_ = false;
  bool stopping_ = false;

  // Serialises joining, so that Stop on two threads at once both return after the thread ended.
  std::mutex joinMutex_;
  std::thread worker_;
};

}  // namespace crl::platform
