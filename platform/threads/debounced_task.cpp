#include "platform/threads/debounced_task.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/threads/thread_start.h"

namespace crl::platform {
namespace {

// The task whose worker is the calling thread, if any: lets Stop and Flush notice that they are
// called from the callback.
thread_local const DebouncedTask* tWorkerOf = nullptr;

std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::steady_clock::time_point from,
                                                    std::int64_t delayMilliseconds) {
  using std::chrono::steady_clock;
  const auto headroom =
      std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::time_point::max() - from);
  if (delayMilliseconds >= headroom.count()) return steady_clock::time_point::max();
  return from + std::chrono::milliseconds(delayMilliseconds);
}

}  // namespace

DebouncedTask::DebouncedTask(std::int64_t delayMilliseconds, std::function<void()> callback)
    : delayMilliseconds_(std::max<std::int64_t>(delayMilliseconds, 0)),
      callback_(std::move(callback)) {
  worker_ = StartThread({"debounced-task", ThreadPriority::BelowNormal}, [this] { WorkerMain(); });
}

DebouncedTask::~DebouncedTask() {
  Stop();
}

void DebouncedTask::Schedule() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    pending_ = true;
    deadline_ = DeadlineAfter(Clock::now(), delayMilliseconds_);
    ++generation_;
  }
  changed_.notify_all();
}

void DebouncedTask::Flush() {
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  if (pending_) {
    deadline_ = Clock::now();
    ++generation_;
    changed_.notify_all();
  }
  if (OnWorkerThread()) return;
  changed_.wait(lock, [this] { return !pending_ && !running_; });
}

void DebouncedTask::Stop() {
  if (OnWorkerThread()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                            "DebouncedTask::Stop called from its own callback");
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  std::lock_guard join(joinMutex_);
  if (worker_.joinable()) worker_.join();
}

bool DebouncedTask::OnWorkerThread() const {
  return tWorkerOf == this;
}

void DebouncedTask::WorkerMain() {
  tWorkerOf = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!pending_) {
      if (stopping_) return;
      changed_.wait(lock);
      continue;
    }
    if (!stopping_) {
      // Wait out the delay; a newer request moves the deadline, so start over with it.
      const std::uint64_t generation = generation_;
      const Clock::time_point deadline = deadline_;
      while (!stopping_ && generation_ == generation && Clock::now() < deadline) {
        changed_.wait_until(lock, deadline);
      }
      if (!stopping_ && generation_ != generation) continue;
    }

    pending_ = false;
    running_ = true;
    lock.unlock();
    if (callback_) {
      // An escaping exception would end the process; the run simply counts as done.
      try {
        callback_();
      } catch (...) {
      }
    }
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace crl::platform
